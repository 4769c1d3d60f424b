/*
 * Turns a TOML model file into a runnable model whose formulas become short instruction programs.
 * Reader walks the sections in a fixed order, building constants, variables and blocks and noting
 * the addresses formulas may read, and only then compiles the formulas. Once the TOML itself
 * parses, errors are gathered with their places, and a model is returned only when there are none.
 * In the run, StateEquations retunes blocks whose constants changed, runs the equations, times the
 * clock delays, then runs derivatives and block inputs. Programs and parsers hold raw addresses,
 * so what they point to must stay in place.
 */
#include "modelfile/ZvModelFile.h"

#include "blocks/Zv2JMech.h"
#include "blocks/ZvContinuous.h"
#include "blocks/ZvSampled.h"
#include "blocks/ZvWave.h"
#include "core/ZvConst.h"
#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "instruments/meter/MeterMeasurement.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/wavegen/WaveSource.h"
#include "instruments/xfer/XferMeasurement.h"
#include "models/ZvModelParts.h"

#include <muParser.h>
#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace {

// One step of a stage's formulas: an operation on the values at X, Y (and Z) into Out, the
// interpreter's value of a formula, or a skip past the next Skip steps when a clock takes no
// sample or a held input still waits.
struct Instruction {
    enum Kind : std::uint8_t {
        Copy,
        Neg,
        Add,
        Sub,
        Mul,
        Div,
        Lt,
        Le,
        Gt,
        Ge,
        Eq,
        Ne,
        If,
        Interpret,
        UnlessSample,
        UnlessHeld
    };
    Kind What;
    // Out and the operands are raw addresses of variables, constants or a formula's own slots. The
    // program owns none of them, so they must outlive it.
    double* Out = nullptr;
    const double* X = nullptr;
    const double* Y = nullptr;
    const double* Z = nullptr;
    // The parser of an Interpret step or the clock of an UnlessSample step; the step's kind
    // decides which type it is cast back to.
    const void* With = nullptr;
    // Counted from the step after this one, not an absolute index, so a gate stays right wherever
    // in the program it is placed.
    std::size_t Skip = 0;
};

// One loop and one dispatch a step: the formulas' operations in their order, no calls but
// the interpreter's. Both sides of a cond ? a : b are computed, which costs less than a
// branch and cannot differ, as a plain formula has no side effects.
void RunProgram(const std::vector<Instruction>& program, double t) {
    const std::size_t n = program.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Instruction& s = program[k];
        switch (s.What) {
        case Instruction::Copy:
            *s.Out = *s.X;
            break;
        case Instruction::Neg:
            *s.Out = -*s.X;
            break;
        case Instruction::Add:
            *s.Out = *s.X + *s.Y;
            break;
        case Instruction::Sub:
            *s.Out = *s.X - *s.Y;
            break;
        case Instruction::Mul:
            *s.Out = *s.X * *s.Y;
            break;
        case Instruction::Div:
            *s.Out = *s.X / *s.Y;
            break;
        case Instruction::Lt:
            *s.Out = *s.X < *s.Y ? 1.0 : 0.0;
            break;
        case Instruction::Le:
            *s.Out = *s.X <= *s.Y ? 1.0 : 0.0;
            break;
        case Instruction::Gt:
            *s.Out = *s.X > *s.Y ? 1.0 : 0.0;
            break;
        case Instruction::Ge:
            *s.Out = *s.X >= *s.Y ? 1.0 : 0.0;
            break;
        case Instruction::Eq:
            *s.Out = *s.X == *s.Y ? 1.0 : 0.0;
            break;
        case Instruction::Ne:
            *s.Out = *s.X != *s.Y ? 1.0 : 0.0;
            break;
        case Instruction::If:
            *s.Out = *s.X != 0 ? *s.Y : *s.Z;
            break;
        // Eval may call sampled controllers and filters, so this step can change state, which the
        // arithmetic steps cannot do beyond their Out.
        case Instruction::Interpret:
            *s.Out = static_cast<const mu::Parser*>(s.With)->Eval();
            break;
        case Instruction::UnlessSample:
            // The loop's own ++k then moves past the last skipped step: at k = 5 with Skip 3,
            // steps 6, 7 and 8 are passed over and 9 runs next.
            if (!static_cast<const ZvDController*>(s.With)->IsSampleTime()) k += s.Skip;
            break;
        case Instruction::UnlessHeld:
            // The negated test makes a NaN limit count as still waiting; a plain t < *s.X would
            // let the input through.
            if (!(t >= *s.X)) k += s.Skip;
            break;
        }
    }
}

// A formula of names, numbers, + - * /, comparisons and cond ? a : b, evaluated without the
// interpreter: the stage's common formulas are of this shape. The operations are the ones the
// formula writes, in its order, so the value is the interpreter's to the last bit.
class PlainFormula {
public:
    // Null when the text uses anything else (a function call, ^, &&, a name not in names).
    static std::unique_ptr<PlainFormula> Compile(const std::string& text,
                                                 const std::map<std::string, double*>& names) {
        // Created on the heap because the steps will hold addresses inside this object; handing on
        // the unique_ptr does not move it.
        auto f = std::make_unique<PlainFormula>();
        Parse p{text, 0, names, *f};
        const int root = p.Ternary();
        p.Blanks();
        // Text left over means the grammar stopped early, as at the ^ of x^2, so the whole formula
        // goes to the interpreter and not just a part of it.
        if (root < 0 || p.At != text.size()) return nullptr;
        f->Root = root;
        // From here on neither Nodes nor Slots may grow: Emit puts addresses into both in the
        // steps, and a reallocation would leave them dangling.
        f->Slots.resize(f->Nodes.size());
        f->Result = f->Emit(root);
        return f;
    }

    enum Op : std::uint8_t { Load, Number, Neg, Add, Sub, Mul, Div, Lt, Le, Gt, Ge, Eq, Ne, If };

    // Appends the formula's steps, the last of them writing to target.
    void AppendTo(std::vector<Instruction>& program, double* target) const {
        // A formula that is a single name or number emits no steps; Result is then the address of
        // that value, and one Copy does the work.
        if (Code.empty()) {
            program.push_back({Instruction::Copy, target, Result});
            return;
        }
        program.insert(program.end(), Code.begin(), Code.end());
        // The root is emitted last, so only the final step needs redirecting. Earlier steps write
        // to Slots, so a target the formula also reads keeps its old value until the end.
        program.back().Out = target;
    }

private:
    // A node of the parse tree. Operands are indexes, not pointers, because Nodes still grows
    // while parsing. Value serves Load, K serves Number, and -1 marks an operand the operation
    // does not have.
    struct Node {
        Op Operation;
        const double* Value = nullptr;
        double K = 0;
        int A = -1, B = -1, C = -1;
    };

    // Recursive descent in the interpreter's precedence; -1 for what it does not take.
    struct Parse {
        const std::string& Text;
        std::size_t At;
        const std::map<std::string, double*>& Names;
        PlainFormula& F;

        void Blanks() {
            while (At < Text.size() && std::isspace(static_cast<unsigned char>(Text[At])))
                ++At;
        }
        // Consumes op if it stands next after any blanks. On a mismatch only the blanks are
        // consumed, so the caller can go on to try another operator at the same place.
        bool Take(const char* op) {
            Blanks();
            const std::size_t n = std::strlen(op);
            // At may equal the length of the text; compare then sees an empty rest and reports a
            // mismatch instead of throwing.
            if (Text.compare(At, n, op) != 0) return false;
            At += n;
            return true;
        }
        static double Fold(Op op, double x, double y) {
            switch (op) {
            case Add:
                return x + y;
            case Sub:
                return x - y;
            case Mul:
                return x * y;
            case Div:
                return x / y;
            case Lt:
                return x < y ? 1.0 : 0.0;
            case Le:
                return x <= y ? 1.0 : 0.0;
            case Gt:
                return x > y ? 1.0 : 0.0;
            case Ge:
                return x >= y ? 1.0 : 0.0;
            case Eq:
                return x == y ? 1.0 : 0.0;
            case Ne:
                return x != y ? 1.0 : 0.0;
            default:
                return 0;
            }
        }
        // A node of two operands; numbers on both sides fold to their value now.
        int Node2(Op op, int a, int b) {
            // A failed operand makes the whole node fail, so callers can nest parse calls in the
            // arguments and test only the result.
            if (a < 0 || b < 0) return -1;
            auto& nodes = F.Nodes;
            nodes.push_back({op, nullptr, 0, a, b});
            const int i = static_cast<int>(nodes.size()) - 1;
            if (nodes[static_cast<std::size_t>(a)].Operation == Number &&
                nodes[static_cast<std::size_t>(b)].Operation == Number) {
                const double v = Fold(op, nodes[static_cast<std::size_t>(a)].K,
                                      nodes[static_cast<std::size_t>(b)].K);
                // A constant operand is a single node by now, so both stand at the end beside the
                // new one: for 2*3 nodes 0, 1 and 2 are cut away and replaced by one node holding
                // 6.
                nodes.resize(static_cast<std::size_t>(std::min(a, b)));
                nodes.push_back({Number, nullptr, v});
                return static_cast<int>(nodes.size()) - 1;
            }
            return i;
        }
        int Ternary() {
            // Without a ? the comparison is the whole value. Both branches parse a full Ternary,
            // so a ? b : c ? d : e groups as a ? b : (c ? d : e).
            const int c = Compare();
            if (c < 0 || !Take("?")) return c;
            const int a = Ternary();
            if (a < 0 || !Take(":")) return -1;
            const int b = Ternary();
            if (b < 0) return -1;
            F.Nodes.push_back({If, nullptr, 0, c, a, b});
            return static_cast<int>(F.Nodes.size()) - 1;
        }
        int Compare() {
            int a = Sum();
            // The two-character operators come first: if < were tried before <=, the text a <= b
            // would match < and then fail at the = sign.
            static const std::pair<const char*, Op> ops[] = {{"<=", Le}, {">=", Ge}, {"==", Eq},
                                                             {"!=", Ne}, {"<", Lt},  {">", Gt}};
            // Goes on while operators follow and groups from the left: 3 > 2 > 1 is (3 > 2) > 1,
            // that is 1 > 1, which gives 0.
            for (bool more = true; more && a >= 0;) {
                more = false;
                for (const auto& [text, op] : ops)
                    if (Take(text)) {
                        a = Node2(op, a, Sum());
                        more = true;
                        break;
                    }
            }
            return a;
        }
        int Sum() {
            int a = Product();
            // Grouping from the left fixes both the value and the order of rounding: 10 - 4 - 3 is
            // (10 - 4) - 3 = 3, where grouping from the right would give 9.
            while (a >= 0) {
                if (Take("+"))
                    a = Node2(Add, a, Product());
                else if (Take("-"))
                    a = Node2(Sub, a, Product());
                else
                    break;
            }
            return a;
        }
        int Product() {
            int a = Sign();
            while (a >= 0) {
                if (Take("*"))
                    a = Node2(Mul, a, Sign());
                else if (Take("/"))
                    a = Node2(Div, a, Sign());
                else
                    break;
            }
            return a;
        }
        int Sign() {
            if (Take("-")) {
                const int a = Sign();
                if (a < 0) return -1;
                Node& n = F.Nodes[static_cast<std::size_t>(a)];
                // Negating a constant in place saves a step in the run and leaves a Number node,
                // so Node2 can fold -2*3 to -6.
                if (n.Operation == Number) {
                    n.K = -n.K;
                    return a;
                }
                F.Nodes.push_back({Neg, nullptr, 0, a});
                return static_cast<int>(F.Nodes.size()) - 1;
            }
            if (Take("+")) return Sign();
            return Primary();
        }
        int Primary() {
            Blanks();
            // A formula that ends where an operand is due, such as "a +", fails here.
            if (At >= Text.size()) return -1;
            const auto c = static_cast<unsigned char>(Text[At]);
            if (c == '(') {
                ++At;
                const int a = Ternary();
                return a >= 0 && Take(")") ? a : -1;
            }
            if (std::isdigit(c) || c == '.') {
                const char* begin = Text.c_str() + At;
                char* end = nullptr;
                // strtod takes as much text as forms a number: from 2e-3*x it reads 0.002 and
                // leaves end at the * sign.
                const double v = std::strtod(begin, &end);
                // Hexadecimal, infinities and the like are the interpreter's.
                if (end == begin || std::any_of(begin, static_cast<const char*>(end), [](char d) {
                        return !(std::isdigit(static_cast<unsigned char>(d)) || d == '.' ||
                                 d == 'e' || d == 'E' || d == '+' || d == '-');
                    }))
                    return -1;
                At += static_cast<std::size_t>(end - begin);
                F.Nodes.push_back({Number, nullptr, v});
                return static_cast<int>(F.Nodes.size()) - 1;
            }
            // Dots belong to the name, so speed.last or arm.vm is looked up as one word.
            std::size_t end = At;
            while (end < Text.size() && (std::isalnum(static_cast<unsigned char>(Text[end])) ||
                                         Text[end] == '_' || Text[end] == '.'))
                ++end;
            // The node keeps the address found here, so the map is not consulted again in the run.
            const auto found = Names.find(Text.substr(At, end - At));
            if (found == Names.end()) return -1;
            At = end;
            // A call is the interpreter's.
            Blanks();
            if (At < Text.size() && Text[At] == '(') return -1;
            F.Nodes.push_back({Load, found->second});
            return static_cast<int>(F.Nodes.size()) - 1;
        }
    };

    // The address of node i's value, after the steps that compute it.
    const double* Emit(int i) {
        const Node& n = Nodes[static_cast<std::size_t>(i)];
        // Loads and numbers need no step of their own: the variable's address, or that of the
        // node's constant, serves directly as an operand.
        if (n.Operation == Load) return n.Value;
        if (n.Operation == Number) return &n.K;
        static const std::map<Op, Instruction::Kind> kinds = {
            {Neg, Instruction::Neg}, {Add, Instruction::Add}, {Sub, Instruction::Sub},
            {Mul, Instruction::Mul}, {Div, Instruction::Div}, {Lt, Instruction::Lt},
            {Le, Instruction::Le},   {Gt, Instruction::Gt},   {Ge, Instruction::Ge},
            {Eq, Instruction::Eq},   {Ne, Instruction::Ne},   {If, Instruction::If}};
        // Emitting the operands pushes their steps before this one: a + b*c gives first the Mul
        // into its slot, then the Add that reads that slot.
        Instruction s{kinds.at(n.Operation), &Slots[static_cast<std::size_t>(i)], Emit(n.A)};
        if (n.B >= 0) s.Y = Emit(n.B);
        if (n.C >= 0) s.Z = Emit(n.C);
        Code.push_back(s);
        return s.Out;
    }

    std::vector<Node> Nodes;
    int Root = 0;
    std::vector<Instruction> Code;
    // The intermediate values, one per node; sized before the steps point into it.
    std::vector<double> Slots;
    const double* Result = nullptr;
};

// One compiled expression and where its value goes: at every stage, or with a clock only at
// the stages it samples, or (a held block input) once its calculation delay has passed.
struct Assignment {
    Assignment(double* target, std::unique_ptr<mu::Parser> e)
        : Target(target), Expression(std::move(e)) {}
    double* Target;
    std::unique_ptr<mu::Parser> Expression;
    const ZvDController* Clock = nullptr;
    const double* HeldUntil = nullptr;
    // A formula of plain arithmetic needs no interpreter.
    std::unique_ptr<PlainFormula> Plain;

    void AppendTo(std::vector<Instruction>& program) const {
        if (Plain)
            Plain->AppendTo(program, Target);
        else
            program.push_back(
                {Instruction::Interpret, Target, nullptr, nullptr, nullptr, Expression.get()});
    }
};

// A sample clock and the time its calculation delay ends after each sample.
struct Clock {
    ZvDController* Block;
    std::unique_ptr<mu::Parser> Delay;
    // Starts at 0, so before the first sample, and for a clock without a delay, a held input
    // passes at any time from 0 on.
    double HeldUntil = 0;
};

// A block a formula calls as a function: the reader keeps it alive for the run.
struct FunctionBlock {
    // The virtual destructor lets the model own wrappers of different types in one list and delete
    // them correctly through this base.
    virtual ~FunctionBlock() = default;
};

// A sampled filter steps once at each sample of its clock and holds its output between.
struct SampledFilter final : FunctionBlock {
    ZvDLibraryClass* Block;
    double Output;
    // The initial value is what formulas read until the clock takes its first sample.
    SampledFilter(ZvDLibraryClass* block, double initial) : Block(block), Output(initial) {}
    static double Call(void* data, double x) {
        // The pointer must have become void* from a SampledFilter*, as the cast undoes exactly
        // that conversion; a pointer to the base class would not do.
        auto* f = static_cast<SampledFilter*>(data);
        // Calc advances the filter, so it runs only at a sample. Between samples x is ignored and
        // the stored output is returned.
        if (f->Block->Clock->IsSampleTime()) f->Output = f->Block->Calc(x);
        return f->Output;
    }
};

// The same for a sampled controller: command, feedback and an addend in, limited output out.
template <class Controller> struct SampledController final : FunctionBlock {
    Controller* Block;
    // Formulas read 0 until the first sample.
    double Output = 0;
    explicit SampledController(Controller* block) : Block(block) {}
    static double Call(void* data, double command, double feedback, double addend) {
        auto* pi = static_cast<SampledController*>(data);
        if (pi->Block->Clock->IsSampleTime())
            pi->Output = pi->Block->Calc(command, feedback, addend);
        return pi->Output;
    }
};

// An analog PI on an integrator state the file declares: (ki * integral + error) * kp, held
// to +-limit; past windup percent of the limit the integrator is clamped, only toward it.
struct AnalogPi final : FunctionBlock {
    ZvStateVar* Integral = nullptr;
    double Kp = 0, Ki = 0, Sat = 0, Windup = 0, Limit = 0;
    // Must run after a change of Sat or Windup. With Sat 10 and Windup 120 the clamp begins at 12,
    // so between 10 and 12 the output is held at 10 while the integral still moves freely.
    void Relimit() { Limit = 0.01 * Sat * Windup; }
    static double Call(void* data, double error) {
        auto* b = static_cast<AnalogPi*>(data);
        double control = (b->Ki * b->Integral->Value + error) * b->Kp;
        if (control > b->Sat) {
            // The clamp divides by Ki, so it needs Ki above zero; with Ki at 0 the integral has no
            // part in the output and there is nothing to clamp.
            if (b->Ki > 0 && control > b->Limit) {
                // Solves (Ki * I + error) * Kp = Limit for I. With Kp 2, Ki 10, Limit 5 and no
                // error, e is (5 / 2 - 0) / 10 = 0.25, so an integral of 1 is to be brought back
                // to 0.25.
                const double e = (b->Limit / b->Kp - error) / b->Ki;
                if (b->Integral->Value > e) b->Integral->SetPending(e);
            }
            control = b->Sat;
        } else if (control < -b->Sat) {
            if (b->Ki > 0 && control < -b->Limit) {
                // The mirror case: e is now the lowest integral allowed, so a value below it is
                // raised and one above it is left alone.
                const double e = (-b->Limit / b->Kp - error) / b->Ki;
                if (b->Integral->Value < e) b->Integral->SetPending(e);
            }
            control = -b->Sat;
        }
        return control;
    }
};

// A block parameter follows the constants it reads: evaluated again whenever one changes.
struct Retune {
    // Evaluated only when a watched constant it reads has moved; Apply then takes the result into
    // the block.
    std::unique_ptr<mu::Parser> Expression;
    std::function<void(double)> Apply;
    // Indexes into the bench's constants.
    std::vector<std::size_t> Reads;
};

class FileModel final : public ZvModel {
public:
    explicit FileModel(std::string title) : ZvModel(std::move(title)) {}

    void StateEquations(double t) override {
        // Formulas read t through the address of this field, so it must be set before anything
        // below is evaluated.
        Now = t;
        // Changes are seen by value: the constants' flags stay for the blocks that take them
        // (a sampled PI resets its integral when its KVI changes).
        // A list constant's value is its index.
        // Constants change only between steps, so the first stage of a step (at the bench's
        // own time) is the one to look.
        bool changed = false;
        if (t == Bench->Time)
            for (std::size_t k = 0; k < Seen.size(); ++k)
                changed |= *Watched[k] != Seen[k];
        if (changed) {
            for (std::size_t k = 0; k < Seen.size(); ++k) {
                // Moved is settled for the whole list before any retune runs, so a constant that
                // feeds several parameters reaches them at the same stage.
                Moved[k] = *Watched[k] != Seen[k];
                Seen[k] = *Watched[k];
            }
            // The mirrors must hold the new indexes before the retunes run, as a parameter's
            // formula may read a list constant.
            for (auto& [c, index] : ListIndexes)
                *index = c->Index;
            for (Retune& r : Retunes)
                if (std::any_of(r.Reads.begin(), r.Reads.end(),
                                [&](std::size_t k) { return Moved[k] != 0; }))
                    r.Apply(r.Expression->Eval());
        }
        Exciting = Xfer && Xfer->IsExciting() ? 1.0 : 0.0;
        // The analyzer is asked for a value only while it excites; otherwise formulas read 0 for
        // both names, as they do in a model without an analyzer.
        Excitation = Exciting != 0 ? Xfer->GetExcitation() : 0.0;
        // The equations come first because a delay's formula may read what they set at this stage.
        RunProgram(BeforeDelays, t);
        // A sample at 0.001 with a delay of 0.0002 moves HeldUntil to 0.0012. This must happen
        // before AfterDelays runs, since its gates compare t with HeldUntil and would otherwise
        // let an input through at the very stage of the sample.
        for (auto& c : Clocks)
            if (c->Delay && c->Block->IsSampleTime()) c->HeldUntil = t + c->Delay->Eval();
        RunProgram(AfterDelays, t);
    }

    // The equations, then (once the clocks have timed their delays) the derivatives and the
    // block inputs, as programs; a clocked run of equations or a held input is skipped as a
    // whole.
    void Link() {
        for (std::size_t k = 0; k < Equations.size();) {
            // Neighbouring equations on the same clock share one gate: for the clocks A, A, none,
            // B the program holds a gate, two equations, one ungated equation, another gate and
            // one equation.
            const ZvDController* clock = Equations[k].Clock;
            // Kept as an index, not a pointer, because the pushes that follow can move the
            // program's storage.
            const std::size_t gate = BeforeDelays.size();
            if (clock)
                BeforeDelays.push_back(
                    {Instruction::UnlessSample, nullptr, nullptr, nullptr, nullptr, clock});
            for (; k < Equations.size() && Equations[k].Clock == clock; ++k)
                Equations[k].AppendTo(BeforeDelays);
            // The gate itself is not counted: with the gate at index 4 and the program grown to 9
            // steps, Skip is 4, for steps 5 to 8.
            if (clock) BeforeDelays[gate].Skip = BeforeDelays.size() - gate - 1;
        }
        for (const Assignment& a : Derivatives)
            a.AppendTo(AfterDelays);
        for (const Assignment& a : BlockInputs) {
            const std::size_t gate = AfterDelays.size();
            // An input without a hold gets no gate and is written at every stage.
            if (a.HeldUntil) AfterDelays.push_back({Instruction::UnlessHeld, nullptr, a.HeldUntil});
            a.AppendTo(AfterDelays);
            if (a.HeldUntil) AfterDelays[gate].Skip = AfterDelays.size() - gate - 1;
        }
    }

    std::vector<Assignment> Equations;
    // Filled by Link. The steps point to parsers and slots owned by the assignments beside them,
    // so those lists must live as long as the programs.
    std::vector<Instruction> BeforeDelays, AfterDelays;
    std::vector<Assignment> Derivatives;
    std::vector<Assignment> BlockInputs;
    std::vector<Retune> Retunes;
    // Stable addresses: formulas and held inputs point into them.
    std::vector<std::unique_ptr<Clock>> Clocks;
    std::vector<std::unique_ptr<FunctionBlock>> Functions;
    // The constants' values (and list indexes) last seen, and which moved at this stage.
    std::vector<const double*> Watched;
    std::vector<double> Seen;
    std::vector<char> Moved;
    // A list constant reads as its index.
    std::vector<std::pair<ZvConst*, std::unique_ptr<double>>> ListIndexes;
    // The items of the list constants, which keep pointers to them.
    std::vector<std::unique_ptr<std::vector<std::string>>> ItemTexts;
    std::vector<std::unique_ptr<std::vector<const char*>>> ItemPointers;
    XferMeasurement* Xfer = nullptr;
    // The time of the current stage, which can differ from the bench's time within a step;
    // formulas read it as t.
    double Now = 0;
    double Exciting = 0;
    double Excitation = 0;
};

// The records of one variable at this order take a few megabytes with its memories.
constexpr int MaxAnalyzerOrder = 16;

double Floor(double x) {
    return std::floor(x);
}
double Ceil(double x) {
    return std::ceil(x);
}
// Held to +-l, as the catalogue's limited outputs are.
double Limit(double x, double l) {
    // A NaN fails both comparisons and comes out unchanged, here and in Clamp.
    if (x > l) return l;
    if (x < -l) return -l;
    return x;
}
double Clamp(double x, double low, double high) {
    // The upper limit is tested first, so with limits the wrong way round a value above high gives
    // high: clamp(5, 10, 3) is 3.
    if (x > high) return high;
    if (x < low) return low;
    return x;
}

// Reads a model file into a FileModel, collecting every error with its place in the file.
class Reader {
public:
    // Only a reference to errors is kept, so the caller's list must outlive the reader; messages
    // reach it through Report alone.
    Reader(std::string source, std::vector<std::string>& errors)
        : source(std::move(source)), errors(errors) {}

    std::unique_ptr<ZvModel> Read(const std::string& text) {
        toml::table root;
        try {
            root = toml::parse(text, source);
        } catch (const toml::parse_error& e) {
            // Without a parsed table there is nothing to go on with, so a syntax error is reported
            // by itself and further mistakes show only once it is gone.
            Error(e.source(), std::string(e.description()));
            Report();
            return nullptr;
        }
        KnownKeys(root, {"title", "description", "picture", "step", "time", "constant", "variable",
                         "equation", "block", "generator", "analyzer", "scope"});
        const std::string title = RecordText(root, "title", "");
        if (title.empty()) Error(root.source(), "the model has no title");
        if (FindModel(title) >= 0)
            Error(root["title"].node()->source(),
                  "the title \"" + title + "\" is a catalogue model's; give the file its own");
        auto model = std::make_unique<FileModel>(title);
        // A plain pointer for the methods below, while the unique_ptr stays the owner; an early
        // return therefore frees the half-built model.
        m = model.get();
        m->Description = Text(root, "description", "");
        ReadPicture(root);
        const double step = Number(root, "step", 1e-5);
        // A step the clock cannot add to the time, or one no loop of this workbench needs,
        // would only stall the run.
        if (!(step >= 1e-8 && step <= 0.01))
            Error(Place(root, "step"), "step must lie from 1e-8 to 0.01 seconds");
        m->Solver = new RK(m->Bench, step, m, 50);

        // The order of these calls matters. Block parameters are evaluated as they are read and
        // may use constants, an analog_pi looks up its state among the variables, and the analyzer
        // and the scope check their names against the same list.
        ReadConstants(root);
        ReadTime(root);
        ReadVariables(root);
        ReadBlocks(root);
        ReadAnalyzer(root);
        ReadGenerators(root);
        ReadScope(root);
        // Expressions can read blocks, generators and the analyzer, so they compile last.
        CompileVariables();
        ReadEquations(root);
        CompileBlocks();
        // Past this point the formulas have compiled, so WatchConstants and FillDiagram can work
        // on complete lists without checks of their own.
        if (!found.empty()) {
            Report();
            return nullptr;
        }
        WatchConstants();
        FillDiagram();
        // "Meter" records of a workbench file add meters, as to a catalogue model.
        m->Bench->CreateMeter = MeterRecordFactory();
        return model;
    }

private:
    using Source = toml::source_region;

    // The count in columns is added to the column of where, which lets a message point inside a
    // formula's text and not just at its start.
    void Error(const Source& where, const std::string& what, int columns = 0) {
        found.push_back({static_cast<int>(where.begin.line),
                         static_cast<int>(where.begin.column) + columns, what});
    }

    // The messages in the order of the file.
    void Report() {
        // A stable sort keeps messages on the same spot in the order they were found.
        std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
            return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
        });
        // Gives lines of the form source:line:column: message, such as motor.zvm:12:8: followed by
        // the text.
        for (const Found& f : found)
            errors.push_back(source + ":" + std::to_string(f.Line) + ":" +
                             std::to_string(f.Column) + ": " + f.What);
    }

    static Source Place(const toml::table& t, const char* key) {
        // An absent key has no place of its own, so the message falls on the table that lacks it.
        const toml::node* n = t.get(key);
        return n ? n->source() : t.source();
    }

    void KnownKeys(const toml::table& t, std::initializer_list<const char*> keys) {
        // An unknown key does not end the reading, so one pass reports several misspelt keys
        // together with the other mistakes.
        for (const auto& entry : t) {
            const std::string_view key = entry.first.str();
            if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; }))
                Error(entry.second.source(), "unknown key \"" + std::string(key) + "\"");
        }
    }

    // A text that goes into workbench records and CSV headers, which separate fields by
    // commas and records by line ends, and cut a field at 511 characters.
    std::string RecordText(const toml::table& t, const char* key, const std::string& fallback) {
        std::string text = Text(t, key, fallback);
        // The text is returned even after the error, so reading goes on and can find further
        // mistakes.
        if (text.size() > 100 || text.find_first_of(",\r\n") != std::string::npos) {
            Error(Place(t, key), std::string(key) +
                                     " must be at most 100 characters, without commas or line "
                                     "breaks");
        }
        return text;
    }

    // Two constants or two variables of one name would be one to the file and the scope.
    bool Unique(std::set<std::string>& used, const toml::table& t, const std::string& name) {
        // Constants, variables and generators each have a set of their own, so a constant and a
        // variable may share a shown name as long as their ids differ; Declare checks those.
        if (used.insert(name).second) return true;
        Error(Place(t, "name"), "two entries are named \"" + name + "\"");
        return false;
    }

    // The value of key, of type T; fallback when it is absent, and after the error when it is
    // of another type (what says which).
    template <class T>
    T Value(const toml::table& t, const char* key, T fallback, const char* what) {
        const toml::node* n = t.get(key);
        if (!n) return fallback;
        // toml++ converts where nothing is lost, so freq = 50, written as an integer, is accepted
        // as a number.
        if (auto v = n->value<T>()) return *v;
        Error(n->source(), std::string(key) + " must be " + what);
        return fallback;
    }
    std::string Text(const toml::table& t, const char* key, const std::string& fallback) {
        return Value<std::string>(t, key, fallback, "text");
    }
    double Number(const toml::table& t, const char* key, double fallback) {
        return Value<double>(t, key, fallback, "a number");
    }
    bool Flag(const toml::table& t, const char* key, bool fallback) {
        return Value<bool>(t, key, fallback, "true or false");
    }

    // A [table] of the file; an empty one when it is absent, so its defaults apply.
    static const toml::table& Section(const toml::table& root, const char* key) {
        // Static because a reference to it is returned and has to outlive the call.
        static const toml::table none;
        const toml::table* t = root[key].as_table();
        return t ? *t : none;
    }

    // Every table of an array of tables, or none with an error when key is something else.
    std::vector<const toml::table*> Tables(const toml::table& root, const char* key) {
        std::vector<const toml::table*> out;
        const toml::node* n = root.get(key);
        if (!n) return out;
        const toml::array* a = n->as_array();
        if (!a) {
            Error(n->source(), std::string("[[") + key + "]] must be a list of tables");
            return out;
        }
        // Every entry costs memory for the run (an analyzer keeps records of every variable):
        // a file cannot ask for more than a model of this workbench needs.
        static const std::map<std::string, std::size_t> most = {
            {"constant", 64}, {"variable", 64}, {"equation", 256},
            {"block", 64},    {"generator", 8}, {"pair", XferMeasurement::PairCount}};
        const auto limit = most.find(key);
        // An oversized list yields no tables at all, so nothing is built from it. The message
        // points to the first entry too many, the one at index 64 for a limit of 64.
        if (limit != most.end() && a->size() > limit->second) {
            Error((*a)[limit->second].source(),
                  "at most " + std::to_string(limit->second) + " " + key + " entries");
            return out;
        }
        for (const toml::node& e : *a) {
            if (const toml::table* t = e.as_table())
                out.push_back(t);
            else
                Error(e.source(), std::string("each ") + key + " must be a table");
        }
        return out;
    }

    // A name a formula may use: a letter or underscore first, then letters, digits and
    // underscores.
    static bool Identifier(const std::string& s) {
        // The cast matters: a char above 127 can be negative, and passing that to isalpha is
        // undefined.
        if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
            return false;
        return std::all_of(s.begin(), s.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        });
    }

    // Declares a name formulas read; the name (its id where the shown name is no identifier)
    // must be new.
    void Declare(const toml::table& t, const std::string& shown, double* value) {
        // The id defaults to the shown name, so a constant named Kp needs none, while one named
        // Motor speed has to give one.
        const std::string id = Text(t, "id", shown);
        if (!Identifier(id)) {
            Error(Place(t, t.contains("id") ? "id" : "name"),
                  "\"" + id +
                      "\" cannot be read by a formula: give it an id of letters, digits "
                      "and underscores");
            return;
        }
        // emplace leaves the first holder of a name in place, so formulas that read it still
        // compile and add no messages of their own.
        if (!names.emplace(id, value).second)
            Error(Place(t, t.contains("id") ? "id" : "name"),
                  "the name \"" + id + "\" is used twice");
    }

    // A formula compiled against every declared name; null after the error.
    std::unique_ptr<mu::Parser> Compile(const toml::node& n, const std::string& what) {
        auto text = n.value<std::string>();
        // A bare number goes through a parser as well, so callers handle to = 5 and to = "a + b"
        // in the same way.
        auto number = n.value<double>();
        if (!text && !number) {
            Error(n.source(), what + " must be a number or a formula in quotes");
            return nullptr;
        }
        // Each formula gets a parser of its own with the names declared so far. muParser keeps the
        // variables' addresses, so one compiled formula sees the current values at each
        // evaluation.
        auto p = std::make_unique<mu::Parser>();
        try {
            // A block's second output reads as Block.name.
            p->DefineNameChars("0123456789_.abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
            p->DefineFun("floor", Floor);
            p->DefineFun("ceil", Ceil);
            for (auto& [name, value] : names)
                p->DefineVar(name, value);
            // Stepping a controller is no pure function: the optimizer must never fold it.
            p->DefineFun("floor_step", FloorToStep);
            p->DefineFun("round_step", RoundToStep);
            p->DefineFun("limit", Limit);
            p->DefineFun("clamp", Clamp);
            // The stored callbacks add the blocks that formulas call by name, each bound to that
            // block's own data.
            for (auto& [name, define] : functions)
                define(*p);
            if (text) {
                p->SetExpr(*text);
            } else {
                std::ostringstream exact;
                // 17 significant digits are enough to read the same double back: 0.1 is written as
                // 0.10000000000000001. The stream's default of 6 would lose digits.
                exact.precision(17);
                exact << *number;
                p->SetExpr(exact.str());
            }
            // muParser parses at the first evaluation, not in SetExpr, so this call makes a
            // mistake in the text show while the file is read and not in the run.
            p->Eval();
        } catch (const mu::Parser::exception_type& e) {
            // The column of the formula's own text, past the opening quote.
            const int at = text ? 1 + static_cast<int>(e.GetPos()) : 0;
            if (e.GetCode() == mu::ecUNASSIGNABLE_TOKEN)
                Error(n.source(), what + " reads \"" + e.GetToken() + "\", which is not defined",
                      at);
            else
                Error(n.source(), what + ": " + e.GetMsg(), at);
            return nullptr;
        }
        return p;
    }

    Assignment Assign(double* target, std::unique_ptr<mu::Parser> e) {
        // The text must be taken before e is moved on the next line. The parser has accepted it
        // already, so a null result here is no error: the formula simply stays with the
        // interpreter.
        std::unique_ptr<PlainFormula> plain = PlainFormula::Compile(e->GetExpr(), names);
        Assignment a{target, std::move(e)};
        a.Plain = std::move(plain);
        return a;
    }

    std::unique_ptr<mu::Parser> Compile(const toml::table& t, const char* key,
                                        const std::string& what) {
        const toml::node* n = t.get(key);
        if (!n) {
            Error(t.source(), what + " has no " + key);
            return nullptr;
        }
        return Compile(*n, what);
    }

    // The value of a parameter now, for building a block before the run starts. A wrong
    // formula is reported once, when the parameter is compiled for the run.
    double ValueNow(const toml::table& t, const char* key, double fallback) {
        if (!t.get(key)) return fallback;
        const std::size_t before = found.size();
        // Only names declared so far are known at this moment, so a formula that reads something
        // declared later gives the fallback.
        std::unique_ptr<mu::Parser> p = Compile(t, key, key);
        // Cuts off just the messages added by the call above; earlier ones stay.
        found.resize(before);
        return p ? p->Eval() : fallback;
    }

    void ReadConstants(const toml::table& root) {
        for (const toml::table* t : Tables(root, "constant")) {
            KnownKeys(*t, {"name", "id", "units", "default", "min", "max", "items"});
            const std::string name = RecordText(*t, "name", "");
            if (name.empty()) {
                Error(t->source(), "a constant has no name");
                continue;
            }
            if (!Unique(constantNames, *t, name)) continue;
            const std::string units = RecordText(*t, "units", "");
            if (const toml::node* items = t->get("items")) {
                const toml::array* a = items->as_array();
                // Held through a pointer because the constant refers to these strings for the
                // whole run, while ownership passes to the model below.
                auto texts = std::make_unique<std::vector<std::string>>();
                if (a)
                    for (const toml::node& e : *a)
                        if (auto s = e.value<std::string>()) texts->push_back(*s);
                const bool fit = std::all_of(texts->begin(), texts->end(), [](const auto& i) {
                    return !i.empty() && i.size() <= 100 && i.find_first_of(",\r\n") == i.npos;
                });
                // texts holds only the entries that were texts, so a count below the array's means
                // that some entry was of another type.
                if (!a || texts->empty() || texts->size() != a->size() || !fit) {
                    Error(items->source(), "items must be a list of texts of at most 100 "
                                           "characters, without commas or line breaks");
                    continue;
                }
                int index = 0;
                if (const toml::node* d = t->get("default")) {
                    auto s = d->value<std::string>();
                    const auto found =
                        s ? std::find(texts->begin(), texts->end(), *s) : texts->end();
                    if (found == texts->end()) {
                        Error(d->source(),
                              "the default of \"" + name + "\" is not one of its items");
                        continue;
                    }
                    // With the items open, closed and half, a default of closed gives index 1;
                    // without a default the index stays 0, the first item.
                    index = static_cast<int>(found - texts->begin());
                }
                // Built only once texts is complete: a growing vector moves its strings, and a
                // short string's characters can move with it, which would leave these pointers
                // dangling.
                auto pointers = std::make_unique<std::vector<const char*>>();
                for (const std::string& s : *texts)
                    pointers->push_back(s.c_str());
                auto* c = new ZvConst(m->Bench, name, units, pointers->data(),
                                      static_cast<int>(pointers->size()), index);
                // Formulas need the address of a double, so this one mirrors the index;
                // StateEquations copies c->Index into it when a watched constant changes.
                auto mirror = std::make_unique<double>(index);
                Declare(*t, name, mirror.get());
                // Count() - 1 takes the new constant to be the last in the bench's list, so this
                // must run before another constant is created. The key is the id, the word that
                // formulas use.
                constantIndex[Text(*t, "id", name)] =
                    static_cast<std::size_t>(m->Bench->Consts.Count() - 1);
                m->ListIndexes.emplace_back(c, std::move(mirror));
                m->ItemTexts.push_back(std::move(texts));
                m->ItemPointers.push_back(std::move(pointers));
                continue;
            }
            const double value = Number(*t, "default", 0);
            // Without min and max both limits equal the default, which leaves the constant a range
            // of one value.
            const double min = Number(*t, "min", value);
            const double max = Number(*t, "max", value);
            // Both tests are negated, so NaN as a limit or as the default is refused as well.
            if (!(min <= max))
                Error(Place(*t, "max"), "the limits of \"" + name + "\" are the wrong way round");
            else if (!(value >= min && value <= max))
                Error(Place(*t, "default"),
                      "the default of \"" + name + "\" lies outside " + "its limits");
            // Built even after an error in its limits, so that formulas reading it do not add
            // messages about an undefined name.
            auto* c = new ZvConst(m->Bench, name, units, value, min, max);
            Declare(*t, name, &c->Value);
            constantIndex[Text(*t, "id", name)] =
                static_cast<std::size_t>(m->Bench->Consts.Count() - 1);
        }
    }

    void ReadTime(const toml::table& root) {
        const toml::table* t = &Section(root, "time");
        KnownKeys(*t, {"name", "units", "scale"});
        new ZvTimeVar(m->Bench, RecordText(*t, "name", "Time"), RecordText(*t, "units", "sec"),
                      Number(*t, "scale", 0.01), 1.0);
        // Formulas read the stage's time from Now. The time variable made above is not declared to
        // them.
        names.emplace("t", &m->Now);
    }

    // Keeps the table beside its variable, because the derivative is compiled only when the other
    // names are known. The table belongs to the parsed root, which lives until Read returns.
    struct PendingVariable {
        const toml::table* Table;
        ZvVar* Var;
    };

    void ReadVariables(const toml::table& root) {
        for (const toml::table* t : Tables(root, "variable")) {
            KnownKeys(*t, {"name", "id", "units", "scale", "offset", "factor", "shown",
                           "derivative", "initial", "internal"});
            const std::string name = RecordText(*t, "name", "");
            if (name.empty()) {
                Error(t->source(), "a variable has no name");
                continue;
            }
            if (!Unique(variableNames, *t, name)) continue;
            const std::string units = RecordText(*t, "units", "");
            const double scale = Number(*t, "scale", 1), offset = Number(*t, "offset", 0);
            const double factor = Number(*t, "factor", 1);
            const bool shown = Flag(*t, "shown", false);
            // An internal variable is the model's own memory: no instrument offers it.
            const bool internal = Flag(*t, "internal", false);
            ZvVar* v = nullptr;
            if (t->contains("derivative"))
                v = new ZvStateVar(m->Bench, name, units, scale, offset, factor, shown,
                                   Number(*t, "initial", 0), internal);
            else
                v = new ZvVar(m->Bench, name, units, scale, offset, factor, shown, internal);
            Declare(*t, name, &v->Value);
            // What the variable held when this stage began, for an equation that reads it
            // before the equation that sets it (a loop closed through the last stage).
            const std::string id = Text(*t, "id", name);
            // The same address as the plain name, with nothing copied: the older value is there
            // only until the variable's equation runs, which is why ReadEquations refuses a later
            // read of it.
            names.emplace(id + ".last", &v->Value);
            // Maps both spellings to the shown name, under which the diagram lists the variable.
            partOf[id] = partOf[id + ".last"] = name;
            variables.push_back({t, v});
        }
    }

    void CompileVariables() {
        // Variables without a derivative are not of class ZvStateVar, so the cast passes them
        // over. The formula's value goes to Derivative, never straight to the state's value.
        for (const PendingVariable& p : variables)
            if (auto* s = dynamic_cast<ZvStateVar*>(p.Var))
                if (auto e = Compile(*p.Table, "derivative", "the derivative of " + p.Var->Name)) {
                    // Must come before Assign, which takes the parser away and leaves e empty.
                    Part(p.Table->source(), p.Var->Name, "state", e->GetExpr(), e->GetExpr());
                    m->Derivatives.push_back(Assign(&s->Derivative, std::move(e)));
                }
    }

    void ReadEquations(const toml::table& root) {
        // The work takes two passes: the first settles which equation sets which variable and at
        // what position, so that the second can check a formula against equations that come after
        // it too.
        std::map<std::string, std::size_t> assigned;
        std::vector<std::pair<const toml::table*, ZvVar*>> order;
        // Runs parallel to order: entry k is the clock of equation k, or null when it runs at
        // every stage.
        std::vector<const ZvDController*> clocked;
        for (const toml::table* t : Tables(root, "equation")) {
            KnownKeys(*t, {"set", "to", "clock"});
            const ZvDController* clock = nullptr;
            if (t->contains("clock") && !(clock = ClockNamed(Text(*t, "clock", "")))) {
                Error(Place(*t, "clock"), "\"" + Text(*t, "clock", "") + "\" is no clock block");
                continue;
            }
            const std::string name = Text(*t, "set", "");
            ZvVar* target = nullptr;
            // The target may be given by its shown name or by its id.
            for (const PendingVariable& p : variables)
                if (p.Var->Name == name || Text(*p.Table, "id", p.Var->Name) == name)
                    target = p.Var;
            if (!target || target->IsState) {
                Error(Place(*t, "set"),
                      target ? "\"" + name + "\" is a state: its equation is its derivative"
                             : "an equation sets \"" + name + "\", which is no variable");
                continue;
            }
            // order.size() is the position this equation is about to take. A refused equation
            // enters neither order nor clocked, so the two stay in step.
            if (!assigned.emplace(target->Name, order.size()).second) {
                Error(Place(*t, "set"), "\"" + name + "\" is set by two equations");
                continue;
            }
            order.emplace_back(t, target);
            clocked.push_back(clock);
        }
        for (std::size_t k = 0; k < order.size(); ++k) {
            auto e = Compile(*order[k].first, "to", "the formula of " + order[k].second->Name);
            if (!e) continue;
            // A variable another equation sets must be set before it is read: otherwise the
            // equations read a value of the stage before, or each other in a loop. What a
            // sampled equation reads, or a sampled equation sets, is the value held since the
            // last sample, as a difference equation means it.
            for (const auto& [name, value] : e->GetUsedVar()) {
                (void)value;
                const std::size_t dot = name.rfind(".last");
                // 5 is the length of .last, so the test asks that the suffix ends the name.
                if (dot != std::string::npos && dot + 5 == name.size()) {
                    const std::string base = name.substr(0, dot);
                    // For equations 0 setting speed and 1 reading speed.last, position 0 is below
                    // 1 and the read is refused: the value is already the new one.
                    for (const auto& [var, position] : assigned)
                        if (position < k && (var == base || IdOf(var) == base))
                            Error(Place(*order[k].first, "to"),
                                  "the formula of " + order[k].second->Name + " reads " + name +
                                      ", but an equation before it sets " + base + ": read " +
                                      base);
                    continue;
                }
                // If equation 0 sets a from b and equation 1 sets b, then b has position 1, not
                // below 0, and is reported; a reading itself has position == k. A clock on either
                // of the two equations lifts the check.
                for (const auto& [var, position] : assigned)
                    if (position >= k && !clocked[k] && !clocked[position] &&
                        (var == name || IdOf(var) == name))
                        Error(Place(*order[k].first, "to"),
                              "the formula of " + order[k].second->Name + " reads " + name +
                                  (position == k ? ", itself (an algebraic loop)"
                                                 : ", which an equation after it sets"));
            }
            // The clock's name is appended to the formulas only so that the diagram links the
            // equation to its clock. It is not part of what is compiled.
            Part(order[k].first->source(), order[k].second->Name, "equation", e->GetExpr(),
                 e->GetExpr() + " " + Text(*order[k].first, "clock", ""));
            Assignment a = Assign(&order[k].second->Value, std::move(e));
            a.Clock = clocked[k];
            m->Equations.push_back(std::move(a));
        }
    }

    // Falls back to the name itself, both for a variable without an id and for a name that is no
    // variable.
    std::string IdOf(const std::string& name) {
        for (const PendingVariable& p : variables)
            if (p.Var->Name == name) return Text(*p.Table, "id", name);
        return name;
    }

    // What CompileBlocks needs once the names are known: the addresses the inputs are written to
    // and, for the parameters, the calls that take a new value into the block.
    struct PendingBlock {
        const toml::table* Table;
        std::string Name;
        std::string Kind;
        // The block's inputs by key ("input", or the mechanism's torques).
        std::vector<std::pair<const char*, double*>> Inputs;
        std::vector<std::pair<const char*, std::function<void(double)>>> Parameters;
    };

    // Clocks are entered as their blocks are read, so a sampled block finds only a clock that
    // stands before it in the file. Equations, read after the blocks, find a clock at any place.
    ZvDController* ClockNamed(const std::string& name) {
        const auto found = clocks.find(name);
        return found == clocks.end() ? nullptr : found->second->Block;
    }

    ZvConst* ConstantNamed(const toml::table& t, const char* key) {
        // Matches the shown name and not the id. The constant itself is returned, not its value,
        // because a controller is built on the object.
        const std::string name = Text(t, key, "");
        for (ZvConst* c : m->Bench->Consts)
            if (c->Name == name) return c;
        Error(Place(t, key), std::string(key) + " must name a constant (\"" + name + "\" is none)");
        return nullptr;
    }

    // A block formulas call by its name; false after the error when the name cannot be one.
    bool AddFunction(const toml::table& t, const std::string& name,
                     std::unique_ptr<FunctionBlock> block,
                     std::function<void(mu::Parser&)> define) {
        // functions.emplace stands last, so a name refused by the first two tests leaves no entry
        // behind. After a refusal the block is not handed to the model and is freed on return.
        if (!Identifier(name) || names.count(name) || !functions.emplace(name, define).second) {
            Error(Place(t, "name"), "\"" + name + "\" cannot name a block a formula calls");
            return false;
        }
        m->Functions.push_back(std::move(block));
        return true;
    }

    // A block output formulas read as name or name.what.
    void Output(const toml::table& t, const std::string& block, const std::string& what,
                double* value) {
        // The id replaces the name as prefix when there is one: a mechanism named Arm with the id
        // arm is read as arm.vm, while the diagram still shows Arm.
        const std::string id = Text(t, "id", block);
        const std::string shown = what.empty() ? id : id + "." + what;
        partOf[shown] = block;
        if (what.empty()) {
            Declare(t, block, value);
            return;
        }
        if (!Identifier(id) || !names.emplace(shown, value).second)
            Error(Place(t, t.contains("id") ? "id" : "name"),
                  "\"" + shown + "\" cannot name a block's output (used twice, or no identifier)");
    }

    ZvDController* ClockOf(const toml::table& t, const std::string& kind) {
        ZvDController* clock = ClockNamed(Text(t, "clock", ""));
        if (!clock)
            Error(Place(t, "clock"), "a " + kind + " block needs the name of its clock block");
        return clock;
    }

    // A parameter its block must have above zero (or at least zero) to be a block at all.
    void Positive(const toml::table& t, const char* key, double v, bool zeroToo = false) {
        if (!(zeroToo ? v >= 0 : v > 0))
            Error(Place(t, key),
                  std::string(key) + (zeroToo ? " must not be negative" : " must be positive"));
    }

    void ReadBlocks(const toml::table& root) {
        for (const toml::table* t : Tables(root, "block")) {
            const std::string kind = Text(*t, "kind", "");
            const std::string name = Text(*t, "name", "");
            if (name.empty()) {
                Error(t->source(), "a block has no name");
                continue;
            }
            // A branch that fails leaves by continue, so CompileBlocks sees only blocks that were
            // built.
            PendingBlock pending{t, name, kind, {}, {}};
            if (kind == "lowpass1") {
                KnownKeys(*t, {"kind", "name", "id", "input", "hold", "freq", "initial"});
                // ValueNow supplies the starting values. initial is used here only, while freq is
                // compiled again later and follows its constants.
                auto* b =
                    new ZvLowPass1(m->Bench, ValueNow(*t, "freq", 100), ValueNow(*t, "initial", 0));
                Output(*t, name, "", &b->Out);
                pending.Inputs = {{"input", &b->In}};
                pending.Parameters = {{"freq", [b](double f) { b->SetFreq(f); }}};
            } else if (kind == "lowpass2") {
                KnownKeys(*t, {"kind", "name", "id", "input", "hold", "freq", "zeta", "initial"});
                auto* b = new ZvLowPass2(m->Bench, ValueNow(*t, "freq", 100),
                                         ValueNow(*t, "zeta", 0.707), ValueNow(*t, "initial", 0));
                Output(*t, name, "", &b->Out);
                pending.Inputs = {{"input", &b->In}};
                pending.Parameters = {{"freq", [b](double f) { b->SetFreq(f); }},
                                      {"zeta", [b](double z) { b->SetZeta(z); }}};
            } else if (kind == "notch") {
                KnownKeys(*t, {"kind", "name", "id", "input", "hold", "freq", "zeta", "zero_freq",
                               "zero_zeta"});
                // zero_freq and zero_zeta are read only at this point; in the run just freq and
                // zeta follow their constants.
                auto* b =
                    new ZvNotch(m->Bench, ValueNow(*t, "freq", 100), ValueNow(*t, "zeta", 0.2),
                                ValueNow(*t, "zero_freq", -1), ValueNow(*t, "zero_zeta", 0));
                Output(*t, name, "", &b->Out);
                pending.Inputs = {{"input", &b->In}};
                pending.Parameters = {{"freq", [b](double f) { b->SetFreq(f); }},
                                      {"zeta", [b](double z) { b->SetZeta(z); }}};
            } else if (kind == "clock") {
                KnownKeys(*t, {"kind", "name", "period", "delay"});
                auto* b = new ZvDController(m->Bench, ValueNow(*t, "period", 0.001));
                auto clock = std::make_unique<Clock>();
                clock->Block = b;
                // The map holds a plain pointer to the Clock. It stays valid when the unique_ptr
                // moves into the model below, because the object itself does not move.
                if (!clocks.emplace(name, clock.get()).second)
                    Error(Place(*t, "name"), "the name \"" + name + "\" is used twice");
                pending.Parameters = {{"period", [b](double p) { b->SetTSample(p); }}};
                m->Clocks.push_back(std::move(clock));
            } else if (kind == "pi" || kind == "pi_plus" || kind == "pid") {
                // The controller gets its gains as constant objects, so nothing is put into
                // pending and no retunes arise for it.
                if (!ReadController(*t, name, kind)) continue;
            } else if (kind == "dlowpass1" || kind == "dlowpass2" || kind == "dnotch") {
                if (!ReadSampledFilter(*t, name, kind, pending)) continue;
            } else if (kind == "analog_pi") {
                if (!ReadAnalogPi(*t, name, pending)) continue;
            } else if (kind == "mech2j") {
                if (!ReadMechanism(*t, name, pending)) continue;
            } else if (kind == "wave") {
                if (!ReadWave(*t, name, pending)) continue;
            } else {
                Error(Place(*t, "kind"),
                      "unknown block kind \"" + kind +
                          "\" (lowpass1, lowpass2, notch, clock, pi, pi_plus, pid, dlowpass1, "
                          "dlowpass2, dnotch, analog_pi, mech2j, wave)");
                continue;
            }
            blocks.push_back(std::move(pending));
        }
    }

    // The sampled PI (plain or with its command pre-filter) and PID: gains are constants the
    // controller reads at every sample.
    bool ReadController(const toml::table& t, const std::string& name, const std::string& kind) {
        if (kind == "pi")
            KnownKeys(t, {"kind", "name", "clock", "ki", "kp", "limit", "windup"});
        else if (kind == "pi_plus")
            KnownKeys(t, {"kind", "name", "clock", "ki", "kp", "kfr", "limit", "windup"});
        else
            KnownKeys(t,
                      {"kind", "name", "clock", "ki", "kp", "kd", "kfr", "fd", "limit", "windup"});
        // The lookups are made before any of them is tested, so one pass reports the block's
        // missing names together.
        ZvDController* clock = ClockOf(t, kind);
        ZvConst* ki = ConstantNamed(t, "ki");
        ZvConst* kp = ConstantNamed(t, "kp");
        ZvConst* kfr = kind != "pi" ? ConstantNamed(t, "kfr") : nullptr;
        ZvConst* kd = kind == "pid" ? ConstantNamed(t, "kd") : nullptr;
        ZvConst* fd = kind == "pid" ? ConstantNamed(t, "fd") : nullptr;
        if (!clock || !ki || !kp || (kind != "pi" && !kfr) || (kind == "pid" && (!kd || !fd)))
            return false;
        // Read as plain numbers, not as formulas, so neither follows a constant. The default limit
        // of 1e300 amounts to no limit in practice.
        const double limit = Number(t, "limit", 1e300), windup = Number(t, "windup", 1);
        double* error = nullptr;
        double* integral = nullptr;
        if (kind == "pid") {
            auto* pid = new ZvDPid(clock, ki, kp, kd, kfr, fd, limit, windup);
            auto f = std::make_unique<SampledController<ZvDPid>>(pid);
            // Taken before f is moved into AddFunction. The object keeps its address there, and
            // muParser hands this pointer back as data at each call.
            auto* data = f.get();
            if (!AddFunction(t, name, std::move(f), [data, name](mu::Parser& p) {
                    p.DefineFunUserData(name, &SampledController<ZvDPid>::Call, data, false);
                }))
                return false;
            error = &pid->Error;
            integral = &pid->Integral;
        } else {
            // Both kinds are held as ZvDPiPlus, so a single wrapper type and one piece of code
            // below serve them.
            ZvDPiPlus* pi = kind == "pi" ? new ZvDPi(clock, ki, kp, limit, windup)
                                         : new ZvDPiPlus(clock, ki, kp, kfr, limit, windup);
            auto f = std::make_unique<SampledController<ZvDPiPlus>>(pi);
            auto* data = f.get();
            // Stepping a controller is no pure function: the optimizer must never fold it.
            if (!AddFunction(t, name, std::move(f), [data, name](mu::Parser& p) {
                    p.DefineFunUserData(name, &SampledController<ZvDPiPlus>::Call, data, false);
                }))
                return false;
            error = &pi->Error;
            integral = &pi->Integral;
        }
        // Entered only after AddFunction has accepted the name, so a refused controller leaves no
        // such names behind. The name alone is the function, while the dotted names are variables.
        names.emplace(name + ".error", error);
        names.emplace(name + ".integral", integral);
        partOf[name + ".error"] = partOf[name + ".integral"] = name;
        return true;
    }

    bool ReadSampledFilter(const toml::table& t, const std::string& name, const std::string& kind,
                           PendingBlock& pending) {
        if (kind == "dnotch")
            KnownKeys(
                t, {"kind", "name", "clock", "freq", "zeta", "zero_freq", "zero_zeta", "initial"});
        else
            KnownKeys(t, {"kind", "name", "clock", "freq", "zeta", "initial"});
        // The key list above is shared with dlowpass2, so zeta passes KnownKeys for a dlowpass1
        // and has to be refused here.
        if (kind == "dlowpass1" && t.contains("zeta"))
            Error(Place(t, "zeta"), "a dlowpass1 block has no zeta");
        ZvDController* clock = ClockOf(t, kind);
        if (!clock) return false;
        const double freq = ValueNow(t, "freq", 100), initial = ValueNow(t, "initial", 0);
        ZvDLibraryClass* block = nullptr;
        if (kind == "dlowpass1") {
            auto* b = new ZvDLowPass1(clock, freq, initial);
            pending.Parameters = {{"freq", [b](double f) { b->SetFreq(f); }}};
            block = b;
        } else if (kind == "dlowpass2") {
            auto* b = new ZvDLowPass2(clock, freq, ValueNow(t, "zeta", 0.707), initial);
            pending.Parameters = {{"freq", [b](double f) { b->SetFreq(f); }},
                                  {"zeta", [b](double z) { b->SetZeta(z); }}};
            block = b;
        } else {
            const bool ownZero = t.contains("zero_freq");
            // Without zero_freq the zeros start at the pole frequency, freq.
            auto* b =
                new ZvDNotch(clock, freq, ValueNow(t, "zeta", 0.2), ValueNow(t, "zero_freq", freq),
                             ValueNow(t, "zero_zeta", 0), initial);
            // Shared by two callbacks: the one for zero_freq stores the value the file last gave,
            // and the one for freq puts the zeros back there.
            auto zero = std::make_shared<double>(ValueNow(t, "zero_freq", freq));
            // Moving the poles moves the zeros with them, unless the file places the zeros.
            pending.Parameters = {{"freq",
                                   [b, zero, ownZero](double f) {
                                       // With zero_freq = 60 in the file and freq moving from 60
                                       // to 55, the zeros return to 60. If one constant feeds
                                       // both, this runs first with the old zero and the zero_freq
                                       // callback then sets the new one, as retunes keep the order
                                       // of this list.
                                       b->SetFreq(f);
                                       if (ownZero) b->SetZeroFreq(*zero);
                                   }},
                                  {"zeta",
                                   [b](double z) {
                                       // The zeros' damping is kept across SetZeta and the
                                       // coefficients are computed again with it, so the file's
                                       // zeta acts on the poles alone.
                                       const double zeroZeta = b->ZetaZ;
                                       b->SetZeta(z);
                                       b->ZetaZ = zeroZeta;
                                       b->UpdateCoefficients();
                                   }},
                                  {"zero_freq",
                                   [b, zero](double f) {
                                       *zero = f;
                                       b->SetZeroFreq(f);
                                   }},
                                  {"zero_zeta", [b](double z) {
                                       b->ZetaZ = z;
                                       b->UpdateCoefficients();
                                   }}};
            block = b;
        }
        // The wrapper gets the initial value too, since before the first sample formulas read the
        // wrapper's output and not the block's.
        auto f = std::make_unique<SampledFilter>(block, initial);
        auto* data = f.get();
        // The final false forbids muParser to optimize the call: with a constant argument, as in
        // lag(1), it could fold the call into one number and the filter would not step.
        return AddFunction(t, name, std::move(f), [data, name](mu::Parser& p) {
            p.DefineFunUserData(name, &SampledFilter::Call, data, false);
        });
    }

    bool ReadAnalogPi(const toml::table& t, const std::string& name, PendingBlock& pending) {
        KnownKeys(t, {"kind", "name", "integral", "kp", "ki", "limit", "windup"});
        const std::string state = Text(t, "integral", "");
        ZvStateVar* integral = nullptr;
        // Only a variable declared with a derivative can be cast to ZvStateVar; for another kind
        // the cast gives null and the block is refused below.
        for (const PendingVariable& p : variables)
            if (p.Var->Name == state || Text(*p.Table, "id", p.Var->Name) == state)
                integral = dynamic_cast<ZvStateVar*>(p.Var);
        if (!integral) {
            Error(Place(t, "integral"),
                  "integral must name a state variable (\"" + state + "\" is none)");
            return false;
        }
        auto b = std::make_unique<AnalogPi>();
        AnalogPi* pi = b.get();
        pi->Integral = integral;
        pi->Kp = ValueNow(t, "kp", 1);
        pi->Ki = ValueNow(t, "ki", 0);
        pi->Sat = ValueNow(t, "limit", 1e300);
        pi->Windup = ValueNow(t, "windup", 100);
        // The clamp level depends on both values just set, so it is computed after them, and again
        // in the callbacks that change either.
        pi->Relimit();
        pending.Parameters = {{"kp", [pi](double v) { pi->Kp = v; }},
                              {"ki", [pi](double v) { pi->Ki = v; }},
                              {"limit",
                               [pi](double v) {
                                   pi->Sat = v;
                                   pi->Relimit();
                               }},
                              {"windup", [pi](double v) {
                                   pi->Windup = v;
                                   pi->Relimit();
                               }}};
        return AddFunction(t, name, std::move(b), [pi, name](mu::Parser& p) {
            p.DefineFunUserData(name, &AnalogPi::Call, pi, false);
        });
    }

    bool ReadMechanism(const toml::table& t, const std::string& name, PendingBlock& pending) {
        KnownKeys(t, {"kind", "name", "id", "torque", "load_torque", "hold", "jm", "jl", "ks",
                      "kcv", "gear", "kvm", "tcm", "tsm", "psm", "kvl", "tcl", "tsl", "psl"});
        struct Parameter {
            const char* Key;
            double Fallback;
            bool ZeroToo;
        };
        // The rows stand in the order of the constructor's arguments, which are passed by index
        // below, so a row can be moved only together with its argument.
        static const Parameter parameters[] = {{"jm", 0.001, false},
                                               {"jl", 0.001, false},
                                               {"ks", 1000, false},
                                               {"kcv", 1, false},
                                               {"gear", 1, false},
                                               {"kvm", 0, true},
                                               {"tcm", 0, true},
                                               {"tsm", 0, true},
                                               {"psm", 0.0017453292222222223, false},
                                               {"kvl", 0, true},
                                               {"tcl", 0, true},
                                               {"tsl", 0, true},
                                               {"psl", 0.0017453292222222223, false}};
        double v[std::size(parameters)];
        // ValueNow removes the messages it causes, so a higher count after the loop can come only
        // from Positive.
        const std::size_t before = found.size();
        for (std::size_t k = 0; k < std::size(parameters); ++k) {
            v[k] = ValueNow(t, parameters[k].Key, parameters[k].Fallback);
            // The row's last field decides about zero: jm = 0 is refused, kvm = 0 is accepted, and
            // a negative value is refused for both.
            Positive(t, parameters[k].Key, v[k], parameters[k].ZeroToo);
        }
        // The mechanism would put up a box of its own for a value it cannot take.
        if (found.size() != before) return false;
        auto* b = new Zv2JMech(m->Bench, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
                               v[10], v[11], v[12]);
        Output(t, name, "vm", &b->VM);
        Output(t, name, "pm", &b->PM);
        Output(t, name, "vl", &b->VL);
        Output(t, name, "pl", &b->PL);
        Output(t, name, "shaft", &b->TShaft);
        pending.Inputs = {{"torque", &b->TorqueM}, {"load_torque", &b->TorqueL}};
        pending.Parameters = {{"jm", [b](double x) { b->jM = x; }},
                              {"jl", [b](double x) { b->jL = x; }},
                              {"ks", [b](double x) { b->kS = x; }},
                              {"kcv", [b](double x) { b->kCV = x; }},
                              {"gear", [b](double x) { b->Gear = x; }},
                              {"kvm", [b](double x) { b->kVM = x; }},
                              {"tcm", [b](double x) { b->FricM->tC = x; }},
                              {"tsm", [b](double x) { b->FricM->tS = x; }},
                              {"psm", [b](double x) { b->FricM->pS = x; }},
                              {"kvl", [b](double x) { b->kVL = x; }},
                              {"tcl", [b](double x) { b->FricL->tC = x; }},
                              {"tsl", [b](double x) { b->FricL->tS = x; }},
                              {"psl", [b](double x) { b->FricL->pS = x; }}};
        return true;
    }

    bool ReadWave(const toml::table& t, const std::string& name, PendingBlock& pending) {
        KnownKeys(
            t, {"kind", "name", "id", "waveform", "freq", "amplitude", "offset", "phase", "duty"});
        const std::string shape = Text(t, "waveform", "sine");
        const auto found = Waveforms().find(shape);
        if (found == Waveforms().end()) {
            Error(Place(t, "waveform"), "unknown waveform \"" + shape + "\"");
            return false;
        }
        auto* w = new ZvWave(m->Bench, found->second, 0, 0, 0, 0, 50);
        // The generator's own setters, which clamp as its window's edits do.
        w->SetFreqHz(ValueNow(t, "freq", 1));
        w->SetAmplitude(ValueNow(t, "amplitude", 1));
        w->SetOffset(ValueNow(t, "offset", 0));
        w->SetPhaseDeg(ValueNow(t, "phase", 0));
        w->SetDutyCycle(ValueNow(t, "duty", 50));
        Output(t, name, "", &w->Out);
        pending.Parameters = {{"freq", [w](double x) { w->SetFreqHz(x); }},
                              {"amplitude", [w](double x) { w->SetAmplitude(x); }},
                              {"offset", [w](double x) { w->SetOffset(x); }},
                              {"phase", [w](double x) { w->SetPhaseDeg(x); }},
                              {"duty", [w](double x) { w->SetDutyCycle(x); }}};
        return true;
    }

    static const std::map<std::string, int>& Waveforms() {
        // One table serves both wave blocks and generators, so the two accept the same names.
        static const std::map<std::string, int> waveforms = {
            {"sine", ZvWave::Sine},
            {"square", ZvWave::Square},
            {"triangle", ZvWave::Triangle},
            {"sawtooth", ZvWave::Sawtooth},
            {"pulse", ZvWave::Pulse},
            {"bipolar_pulse", ZvWave::BipolarPulse},
            {"trapezoid", ZvWave::Trapezoid},
            {"s_curve", ZvWave::SCurve},
            {"dc", ZvWave::DC}};
        return waveforms;
    }

    void CompileBlocks() {
        for (PendingBlock& b : blocks) {
            const std::string what = "the block " + b.Name + "'s ";
            std::string formulas;
            // Null without a hold, so the input is written at every stage. Otherwise it is the
            // address of the clock's HeldUntil, which moves on at its samples. As the blocks have
            // all been read, the clock may stand after the block that names it.
            const double* held = nullptr;
            if (b.Table->contains("hold")) {
                const auto found = clocks.find(Text(*b.Table, "hold", ""));
                if (found == clocks.end())
                    Error(Place(*b.Table, "hold"), "hold must name a clock block");
                else
                    held = &found->second->HeldUntil;
            }
            for (auto& [key, target] : b.Inputs) {
                // An input the file leaves out gets no assignment, so the programs do not write it
                // and the block keeps what it started with.
                if (!b.Table->contains(key)) continue;
                if (auto e = Compile(*b.Table, key, what + key)) {
                    formulas += e->GetExpr() + " ";
                    Assignment a = Assign(target, std::move(e));
                    a.HeldUntil = held;
                    m->BlockInputs.push_back(std::move(a));
                }
            }
            // Compiled here and not when the clock was read, because the formula may use variables
            // and outputs of blocks that stand after it.
            if (b.Table->contains("delay"))
                if (Clock* c = clocks[b.Name]; c && !c->Delay) {
                    c->Delay = Compile(*b.Table, "delay", what + "delay");
                    if (c->Delay) formulas += c->Delay->GetExpr() + " ";
                }
            for (auto& [key, apply] : b.Parameters) {
                // A parameter left out keeps the fallback the block was built with and needs no
                // retune.
                if (!b.Table->contains(key)) continue;
                if (auto e = Compile(*b.Table, key, what + key)) {
                    formulas += e->GetExpr() + " ";
                    // Expression is filled afterwards on purpose: a braced list is evaluated from
                    // left to right, so moving e into the first member would leave ConstantsRead
                    // with a null pointer.
                    m->Retunes.push_back({nullptr, std::move(apply), ConstantsRead(*e)});
                    m->Retunes.back().Expression = std::move(e);
                }
            }
            // These keys name other parts and hold no formula. Added to the text, they become
            // inputs of the block in the diagram.
            for (const char* key : {"clock", "hold", "integral"})
                formulas += " " + Text(*b.Table, key, "");
            Part(b.Table->source(), b.Name, b.Kind, Parameters(*b.Table), formulas);
        }
    }

    // The bench's constants a formula reads, by their index.
    std::vector<std::size_t> ConstantsRead(const mu::Parser& e) {
        std::vector<std::size_t> out;
        for (const auto& used : e.GetUsedVar()) {
            const auto found = constantIndex.find(used.first);
            // Names that are no constants are passed over. A parameter that reads no constant gets
            // an empty list, so StateEquations does not apply it again and the value from building
            // stays.
            if (found != constantIndex.end()) out.push_back(found->second);
        }
        return out;
    }

    void ReadAnalyzer(const toml::table& root) {
        // Declared even when the file has no analyzer section, so formulas may use both names in
        // any file; they then read 0.
        names.emplace("exciting", &m->Exciting);
        names.emplace("excitation", &m->Excitation);
        const toml::table* t = root["analyzer"].as_table();
        if (!t) return;
        KnownKeys(*t, {"max_order", "order", "sample_time", "amplitude", "pair"});
        const int maxOrder = TruncateToInt(Number(*t, "max_order", 13), 0, 99, 0);
        const int order = TruncateToInt(Number(*t, "order", 10), 0, 99, 0);
        if (maxOrder < 3 || maxOrder > MaxAnalyzerOrder || order < 3 || order > maxOrder)
            Error(Place(*t, "order"),
                  "the analyzer's order must lie from 3 to max_order (at most " +
                      std::to_string(MaxAnalyzerOrder) + ")");
        std::vector<ZvMeasurement> pairs;
        std::vector<std::string> texts;
        const std::vector<const toml::table*> tables = Tables(*t, "pair");
        // pairs holds c_str pointers into texts. The reserve covers the three texts of each pair,
        // so the vector does not reallocate and move the strings while the pointers are in use.
        texts.reserve(tables.size() * 3);
        for (const toml::table* p : tables) {
            KnownKeys(*p, {"caption", "input", "output", "loop"});
            const std::string loop = Text(*p, "loop", "none");
            if (loop != "open" && loop != "closed" && loop != "none")
                Error(Place(*p, "loop"), "loop must be \"open\", \"closed\" or \"none\"");
            texts.push_back(Text(*p, "caption", ""));
            texts.push_back(Text(*p, "input", ""));
            texts.push_back(Text(*p, "output", ""));
            // Both ends are looked up by shown name among the recorded variables; an id does not
            // serve here.
            for (const char* key : {"input", "output"})
                if (!Known(Text(*p, key, "")))
                    Error(Place(*p, key), "the pair's " + std::string(key) + " \"" +
                                              Text(*p, key, "") + "\" is no variable");
            // The three texts just pushed are this pair's: caption at size - 3, input at size - 2,
            // output at the back.
            pairs.push_back({texts[texts.size() - 3].c_str(), texts[texts.size() - 2].c_str(),
                             texts.back().c_str(),
                             loop == "open"     ? ZvLoopKind::Open
                             : loop == "closed" ? ZvLoopKind::Closed
                                                : ZvLoopKind::None});
        }
        const double sampleTime = Number(*t, "sample_time", 0.0005);
        if (!(sampleTime >= 1e-7 && sampleTime <= 1))
            Error(Place(*t, "sample_time"), "sample_time must lie from 1e-7 to 1 second");
        const auto recorded =
            std::count_if(variables.begin(), variables.end(),
                          [](const PendingVariable& p) { return !p.Var->Internal; });
        if (recorded < 2)
            Error(t->source(), "an analyzer needs at least two variables it can record");
        // The analyzer is created from checked values only. With any message so far the model will
        // be dropped anyway, so nothing is lost by leaving.
        if (!found.empty()) return;
        m->Xfer = CreateAnalyzer(m->Bench, maxOrder, order, sampleTime, pairs);
        // As a workbench file's load checks it: some of the record must lie before the end zero
        // time the analyzer starts with.
        const XferMeasurement& x = *m->Xfer;
        // The default order of 10 and sample time of 0.0005 s give 1024 points and a record of
        // 0.512 s to compare with the end delay. This can be tested only now, as the delay comes
        // from the analyzer just made.
        if (!(x.Points * x.tSample > x.tEndDelay))
            Error(Place(*t, "order"), "the analyzer's record (2^order x sample_time) must be "
                                      "longer than its end zero time, " +
                                          FormatRecordNumber(x.tEndDelay) + " s");
        if (t->contains("amplitude")) m->Xfer->SetExAmplitude(Number(*t, "amplitude", 1));
    }

    // A variable the instruments record: not internal.
    bool Known(const std::string& name) {
        return std::any_of(variables.begin(), variables.end(), [&](const PendingVariable& p) {
            return p.Var->Name == name && !p.Var->Internal;
        });
    }

    void ReadGenerators(const toml::table& root) {
        const std::map<std::string, int>& waveforms = Waveforms();
        for (const toml::table* t : Tables(root, "generator")) {
            KnownKeys(*t,
                      {"name", "id", "waveform", "freq", "amplitude", "offset", "phase", "duty"});
            const std::string name = RecordText(*t, "name", "");
            // The records of a generator are told apart by its name.
            if (name.empty() && unnamedGenerator) {
                Error(t->source(), "only one generator may go without a name");
                continue;
            }
            if (!name.empty() && !Unique(generatorNames, *t, name)) continue;
            unnamedGenerator = unnamedGenerator || name.empty();
            const std::string shape = Text(*t, "waveform", "square");
            const auto found = waveforms.find(shape);
            if (found == waveforms.end()) {
                Error(Place(*t, "waveform"), "unknown waveform \"" + shape + "\"");
                continue;
            }
            ZvWave* w = CreateGenerator(m->Bench, name.empty() ? nullptr : name.c_str());
            // The generator's own setters, which clamp as its window's edits do.
            w->SetFreqHz(Number(*t, "freq", 50));
            w->SetAmplitude(Number(*t, "amplitude", 1));
            w->SetOffset(Number(*t, "offset", 0));
            w->SetPhaseDeg(Number(*t, "phase", 0));
            w->SetDutyCycle(Number(*t, "duty", 50));
            w->SetWaveform(found->second);
            const std::string shown = name.empty() ? "generator" : name;
            // A generator with neither name nor id is read as generator. One with an id goes
            // through Declare, which takes the id even when the name is empty.
            if (!t->contains("id") && name.empty())
                names.emplace("generator", &w->Out);
            else
                Declare(*t, name, &w->Out);
            partOf[Text(*t, "id", shown)] = shown;
            Part(t->source(), shown, "generator", Parameters(*t), "");
        }
    }

    void ReadScope(const toml::table& root) {
        const toml::table* t = &Section(root, "scope");
        KnownKeys(*t, {"trigger", "channel", "position"});
        const std::string mode = Text(*t, "trigger", "normal");
        if (mode != "normal" && mode != "auto")
            Error(Place(*t, "trigger"), "trigger must be \"normal\" or \"auto\"");
        const std::string channel = Text(*t, "channel", "");
        if (!channel.empty() && !Known(channel))
            Error(Place(*t, "channel"), "the trigger channel \"" + channel + "\" is no variable");
        // The scope is created only when no message was found, so at that point channel is either
        // empty or a recorded variable.
        if (!found.empty()) return;
        ScopeAcquisition* scope =
            CreateMainScope(m->Bench, mode == "auto" ? TriggerMode::Auto : TriggerMode::Normal,
                            channel.empty() ? nullptr : channel.c_str());
        if (t->contains("position")) scope->SetTriggerPosition(Number(*t, "position", 20));
    }

    // Only the constants a parameter reads, or a list constant's index, are watched at every
    // stage; the retunes then name them by their place among the watched.
    void WatchConstants() {
        // Bench indexes to watch. If one parameter reads constant 4, another reads 2 and 4, and
        // constant 0 is a list, this ends up as 0, 2, 4 after sorting and removing the duplicate.
        std::vector<std::size_t> watched;
        for (const Retune& r : m->Retunes)
            watched.insert(watched.end(), r.Reads.begin(), r.Reads.end());
        std::size_t k = 0;
        for (ZvConst* c : m->Bench->Consts) {
            // A list constant is watched even when no parameter reads it, because its mirror has
            // to follow its index.
            if (std::any_of(m->ListIndexes.begin(), m->ListIndexes.end(),
                            [c](const auto& list) { return list.first == c; }))
                watched.push_back(k);
            ++k;
        }
        std::sort(watched.begin(), watched.end());
        watched.erase(std::unique(watched.begin(), watched.end()), watched.end());
        // Watched and Seen are filled side by side, so one position means the same constant in
        // both, and in Moved as well.
        for (std::size_t i : watched) {
            const ZvConst* c = m->Bench->Consts.ConstAt(static_cast<int>(i));
            m->Watched.push_back(&c->Value);
            m->Seen.push_back(c->Value);
        }
        // Linking waits until the lists of assignments are complete. It appends to the programs,
        // so a second call would run the steps twice.
        m->Link();
        m->Moved.assign(m->Seen.size(), 0);
        // Until here Reads held bench indexes; afterwards it holds places in Watched, the
        // numbering Moved uses. In the example, constant 4 becomes place 2. lower_bound finds an
        // exact match, as the entries of Reads were put into watched above.
        for (Retune& r : m->Retunes)
            for (std::size_t& read : r.Reads)
                read = static_cast<std::size_t>(
                    std::lower_bound(watched.begin(), watched.end(), read) - watched.begin());
    }

    // A picture beside the file, which the desktop shows instead of the drawn diagram.
    void ReadPicture(const toml::table& root) {
        if (!root.contains("picture")) return;
        const std::string picture = Text(root, "picture", "");
        namespace fs = std::filesystem;
        std::error_code ec;
        // A relative picture is looked for beside the model file: models/motor.zvm with motor.png
        // gives models/motor.png, made absolute and with any .. steps resolved by text.
        const fs::path path =
            fs::absolute(fs::path(source).parent_path() / fs::path(picture), ec).lexically_normal();
        if (picture.empty() || ec || !fs::is_regular_file(path, ec))
            Error(Place(root, "picture"), "the picture \"" + picture + "\" is no file");
        else
            m->BitmapFile = path.string();
    }

    // A block's or generator's parameters as the file writes them, in the file's order.
    static std::string Parameters(const toml::table& t) {
        // toml++ walks a table in the order of its keys, not of the text, so the position of each
        // value is kept to sort by.
        std::vector<std::pair<toml::source_position, std::string>> entries;
        for (const auto& [key, value] : t) {
            if (key.str() == "kind" || key.str() == "name" || key.str() == "id") continue;
            std::ostringstream text;
            text << key.str() << " = ";
            if (auto s = value.value<std::string>())
                text << *s;
            else if (auto n = value.value<double>())
                text << *n;
            else if (auto b = value.value<bool>())
                text << (*b ? "true" : "false");
            entries.emplace_back(value.source().begin, text.str());
        }
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.first.line != b.first.line ? a.first.line < b.first.line
                                                : a.first.column < b.first.column;
        });
        std::string out;
        for (const auto& e : entries)
            out += (out.empty() ? "" : ", ") + e.second;
        return out;
    }

    void Part(const Source& where, const std::string& name, const std::string& kind,
              const std::string& text, const std::string& formulas) {
        // Blanks at both ends are trimmed for display. For a text that is empty or all blanks,
        // first is npos and the part gets an empty text.
        const auto first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
        // Parts arrive in the order of compiling, not of the file, so their position is stored for
        // FillDiagram to sort by.
        parts.push_back(
            {where.begin,
             {name, kind, first == text.npos ? "" : text.substr(first, last - first + 1), {}},
             formulas});
    }

    // The parts in the order of the file, each with the parts its formulas read or call.
    void FillDiagram() {
        std::stable_sort(
            parts.begin(), parts.end(), [](const PendingPart& a, const PendingPart& b) {
                return a.At.line != b.At.line ? a.At.line < b.At.line : a.At.column < b.At.column;
            });
        bool excited = false;
        for (PendingPart& p : parts) {
            const std::string& f = p.Formulas;
            // Splits the text into words without parsing it. A word that belongs to no part, such
            // as floor or a constant's name, is simply dropped.
            for (std::size_t k = 0; k < f.size();) {
                const auto c = static_cast<unsigned char>(f[k]);
                if (!std::isalpha(c) && c != '_') {
                    // Skips a number whole, its exponent's letter included.
                    const bool number = std::isdigit(c) || c == '.';
                    ++k;
                    // In 2e-3*speed this takes 2, e, - and 3 and stops at the * sign, so the e is
                    // not looked up as a name. A sign counts as part of the number only right
                    // after an e.
                    while (number && k < f.size() &&
                           (std::isalnum(static_cast<unsigned char>(f[k])) || f[k] == '.' ||
                            ((f[k] == '+' || f[k] == '-') && (f[k - 1] == 'e' || f[k - 1] == 'E'))))
                        ++k;
                    continue;
                }
                std::size_t end = k;
                while (end < f.size() && (std::isalnum(static_cast<unsigned char>(f[end])) ||
                                          f[end] == '_' || f[end] == '.'))
                    ++end;
                const std::string word = f.substr(k, end - k);
                k = end;
                std::string part;
                if (word == "exciting" || word == "excitation") {
                    part = "excitation";
                    excited = true;
                } else if (const auto found = partOf.find(word); found != partOf.end()) {
                    part = found->second;
                } else if (functions.count(word) || clocks.count(word)) {
                    part = word;
                }
                // A part is listed once however often it is read, and a part that reads itself,
                // say through .last, does not become its own input.
                auto& inputs = p.Part.Inputs;
                if (!part.empty() && part != p.Part.Name &&
                    std::find(inputs.begin(), inputs.end(), part) == inputs.end())
                    inputs.push_back(part);
            }
        }
        // The excitation has no table in the file, so its part is made here, and only when some
        // formula reads it.
        if (excited) m->Diagram.push_back({"excitation", "excitation", "", {}});
        for (PendingPart& p : parts)
            m->Diagram.push_back(std::move(p.Part));
        // A variable nothing sets (a block's input read back, say) is no part to draw from.
        for (ZvDiagramPart& d : m->Diagram)
            std::erase_if(d.Inputs, [&](const std::string& input) {
                return std::none_of(m->Diagram.begin(), m->Diagram.end(),
                                    [&](const ZvDiagramPart& p) { return p.Name == input; });
            });
    }

    struct Found {
        int Line;
        int Column;
        std::string What;
    };
    std::string source;
    std::vector<std::string>& errors;
    // Messages not yet reported. Read hands out a model only while this is empty, and ValueNow
    // cuts it back to its former length.
    std::vector<Found> found;
    FileModel* m = nullptr;
    // The address behind each name formulas read. The addresses lie in the model, its bench or its
    // blocks, never in the reader, which is gone when the run starts.
    std::map<std::string, double*> names;
    std::set<std::string> constantNames, variableNames, generatorNames;
    bool unnamedGenerator = false;
    // Pointers into the model's own list of clocks, by block name.
    std::map<std::string, Clock*> clocks;
    // One callback for each callable block; Compile applies them to each new parser.
    std::map<std::string, std::function<void(mu::Parser&)>> functions;
    // A constant's id and its index among the bench's constants.
    std::map<std::string, std::size_t> constantIndex;
    // The part of the diagram a name formulas read belongs to.
    std::map<std::string, std::string> partOf;
    struct PendingPart {
        toml::source_position At;
        ZvDiagramPart Part;
        std::string Formulas;
    };
    std::vector<PendingPart> parts;
    // Accepted entries in the order of the file, waiting for their formulas to be compiled.
    std::vector<PendingVariable> variables;
    std::vector<PendingBlock> blocks;
};

} // namespace

bool IsModelFilePath(const std::string& text) {
    // Something must stand before the ending, so ".zvm" alone does not count, and the comparison
    // is case-sensitive.
    return text.size() > 4 && text.compare(text.size() - 4, 4, ".zvm") == 0;
}

std::unique_ptr<ZvModel> ReadModelText(const std::string& text, const std::string& source,
                                       std::vector<std::string>& errors) {
    // A reader serves a single text, as its names and messages are not reset between uses.
    return Reader(source, errors).Read(text);
}

std::unique_ptr<ZvModel> ReadModelFile(const std::string& path, std::vector<std::string>& errors) {
    // Binary mode leaves line ends as they are, so the limit below counts the bytes of the file
    // itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors.push_back("Cannot open " + path);
        return nullptr;
    }
    std::string text;
    // One byte more than allowed is asked for: receiving it proves the file too long without
    // reading the rest.
    text.resize(MaxModelFileBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read early, which is the normal case; gcount tells
    // how many bytes are real.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > MaxModelFileBytes) {
        errors.push_back(path + ": a model file is at most " +
                         std::to_string(MaxModelFileBytes / 1024) + " KiB");
        return nullptr;
    }
    std::unique_ptr<ZvModel> model = ReadModelText(text, path, errors);
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // When no absolute path can be formed, the path is kept as it was given.
    if (model) model->SourceFile = ec ? path : absolute.string();
    return model;
}
