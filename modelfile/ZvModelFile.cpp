#include "modelfile/ZvModelFile.h"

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
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace {

// One compiled expression and where its value goes: at every stage, or with a clock only at
// the stages it samples, or (a held block input) once its calculation delay has passed.
struct Assignment {
    double* Target;
    std::unique_ptr<mu::Parser> Expression;
    const ZvDController* Clock = nullptr;
    const double* HeldUntil = nullptr;
    // A formula that is one name is a copy: the interpreter is spared.
    const double* Copy = nullptr;
    double Value() const { return Copy ? *Copy : Expression->Eval(); }
};

// A sample clock and the time its calculation delay ends after each sample.
struct Clock {
    ZvDController* Block;
    std::unique_ptr<mu::Parser> Delay;
    double HeldUntil = 0;
};

// A sampled controller steps once at each sample of its clock and holds its output between.
struct SampledPi {
    ZvDPi* Block;
    double Output = 0;
    static double Call(void* data, double command, double feedback, double addend) {
        auto* pi = static_cast<SampledPi*>(data);
        if (pi->Block->Clock->IsSampleTime())
            pi->Output = pi->Block->Calc(command, feedback, addend);
        return pi->Output;
    }
};

// A block parameter follows the constants it reads: evaluated again whenever one changes.
struct Retune {
    std::unique_ptr<mu::Parser> Expression;
    std::function<void(double)> Apply;
};

class FileModel final : public ZvModel {
public:
    explicit FileModel(std::string title) : ZvModel(std::move(title)) {}

    void StateEquations(double t) override {
        Now = t;
        bool changed = false;
        for (ZvConst* c : Bench->Consts)
            changed = c->TakeChanged() || changed;
        if (changed) {
            for (auto& [c, index] : ListIndexes)
                *index = c->Index;
            for (Retune& r : Retunes)
                r.Apply(r.Expression->Eval());
        }
        Exciting = Xfer && Xfer->IsExciting() ? 1.0 : 0.0;
        Excitation = Exciting != 0 ? Xfer->GetExcitation() : 0.0;
        for (Assignment& a : Equations)
            if (!a.Clock || a.Clock->IsSampleTime()) *a.Target = a.Value();
        for (auto& c : Clocks)
            if (c->Delay && c->Block->IsSampleTime()) c->HeldUntil = t + c->Delay->Eval();
        for (Assignment& a : Derivatives)
            *a.Target = a.Value();
        for (Assignment& a : BlockInputs)
            if (!a.HeldUntil || t >= *a.HeldUntil) *a.Target = a.Value();
    }

    std::vector<Assignment> Equations;
    std::vector<Assignment> Derivatives;
    std::vector<Assignment> BlockInputs;
    std::vector<Retune> Retunes;
    // Stable addresses: formulas and held inputs point into them.
    std::vector<std::unique_ptr<Clock>> Clocks;
    std::vector<std::unique_ptr<SampledPi>> Controllers;
    // A list constant reads as its index.
    std::vector<std::pair<ZvConst*, std::unique_ptr<double>>> ListIndexes;
    // The items of the list constants, which keep pointers to them.
    std::vector<std::unique_ptr<std::vector<std::string>>> ItemTexts;
    std::vector<std::unique_ptr<std::vector<const char*>>> ItemPointers;
    XferMeasurement* Xfer = nullptr;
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

// Reads a model file into a FileModel, collecting every error with its place in the file.
class Reader {
public:
    Reader(std::string source, std::vector<std::string>& errors)
        : source(std::move(source)), errors(errors) {}

    std::unique_ptr<ZvModel> Read(const std::string& text) {
        toml::table root;
        try {
            root = toml::parse(text, source);
        } catch (const toml::parse_error& e) {
            Error(e.source(), std::string(e.description()));
            Report();
            return nullptr;
        }
        KnownKeys(root, {"title", "description", "step", "time", "constant", "variable", "equation",
                         "block", "generator", "analyzer", "scope"});
        const std::string title = RecordText(root, "title", "");
        if (title.empty()) Error(root.source(), "the model has no title");
        if (FindModel(title) >= 0)
            Error(root["title"].node()->source(),
                  "the title \"" + title + "\" is a catalogue model's; give the file its own");
        auto model = std::make_unique<FileModel>(title);
        m = model.get();
        m->Description = Text(root, "description", "");
        const double step = Number(root, "step", 1e-5);
        // A step the clock cannot add to the time, or one no loop of this workbench needs,
        // would only stall the run.
        if (!(step >= 1e-8 && step <= 0.01))
            Error(Place(root, "step"), "step must lie from 1e-8 to 0.01 seconds");
        m->Solver = new RK(m->Bench, step, m, 50);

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
        if (!found.empty()) {
            Report();
            return nullptr;
        }
        // "Meter" records of a workbench file add meters, as to a catalogue model.
        m->Bench->CreateMeter = MeterRecordFactory();
        return model;
    }

private:
    using Source = toml::source_region;

    void Error(const Source& where, const std::string& what, int columns = 0) {
        found.push_back({static_cast<int>(where.begin.line),
                         static_cast<int>(where.begin.column) + columns, what});
    }

    // The messages in the order of the file.
    void Report() {
        std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
            return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
        });
        for (const Found& f : found)
            errors.push_back(source + ":" + std::to_string(f.Line) + ":" +
                             std::to_string(f.Column) + ": " + f.What);
    }

    static Source Place(const toml::table& t, const char* key) {
        const toml::node* n = t.get(key);
        return n ? n->source() : t.source();
    }

    void KnownKeys(const toml::table& t, std::initializer_list<const char*> keys) {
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
        if (text.size() > 100 || text.find_first_of(",\r\n") != std::string::npos) {
            Error(Place(t, key), std::string(key) +
                                     " must be at most 100 characters, without commas or line "
                                     "breaks");
        }
        return text;
    }

    // Two constants or two variables of one name would be one to the file and the scope.
    bool Unique(std::set<std::string>& used, const toml::table& t, const std::string& name) {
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
        if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
            return false;
        return std::all_of(s.begin(), s.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        });
    }

    // Declares a name formulas read; the name (its id where the shown name is no identifier)
    // must be new.
    void Declare(const toml::table& t, const std::string& shown, double* value) {
        const std::string id = Text(t, "id", shown);
        if (!Identifier(id)) {
            Error(Place(t, t.contains("id") ? "id" : "name"),
                  "\"" + id +
                      "\" cannot be read by a formula: give it an id of letters, digits "
                      "and underscores");
            return;
        }
        if (!names.emplace(id, value).second)
            Error(Place(t, t.contains("id") ? "id" : "name"),
                  "the name \"" + id + "\" is used twice");
    }

    // A formula compiled against every declared name; null after the error.
    std::unique_ptr<mu::Parser> Compile(const toml::node& n, const std::string& what) {
        auto text = n.value<std::string>();
        auto number = n.value<double>();
        if (!text && !number) {
            Error(n.source(), what + " must be a number or a formula in quotes");
            return nullptr;
        }
        auto p = std::make_unique<mu::Parser>();
        try {
            // A block's second output reads as Block.name.
            p->DefineNameChars("0123456789_.abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
            p->DefineFun("floor", Floor);
            p->DefineFun("ceil", Ceil);
            for (auto& [name, value] : names)
                p->DefineVar(name, value);
            // Stepping a controller is no pure function: the optimizer must never fold it.
            for (auto& [name, pi] : controllers)
                p->DefineFunUserData(name, &SampledPi::Call, pi, false);
            if (text) {
                p->SetExpr(*text);
            } else {
                std::ostringstream exact;
                exact.precision(17);
                exact << *number;
                p->SetExpr(exact.str());
            }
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
        std::string text = e->GetExpr();
        text.erase(0, text.find_first_not_of(" \t\r\n"));
        text.erase(text.find_last_not_of(" \t\r\n") + 1);
        const auto found = names.find(text);
        Assignment a{target, std::move(e)};
        if (found != names.end()) a.Copy = found->second;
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
        std::unique_ptr<mu::Parser> p = Compile(t, key, key);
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
                auto texts = std::make_unique<std::vector<std::string>>();
                if (a)
                    for (const toml::node& e : *a)
                        if (auto s = e.value<std::string>()) texts->push_back(*s);
                const bool fit = std::all_of(texts->begin(), texts->end(), [](const auto& i) {
                    return !i.empty() && i.size() <= 100 && i.find_first_of(",\r\n") == i.npos;
                });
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
                    index = static_cast<int>(found - texts->begin());
                }
                auto pointers = std::make_unique<std::vector<const char*>>();
                for (const std::string& s : *texts)
                    pointers->push_back(s.c_str());
                auto* c = new ZvConst(m->Bench, name, units, pointers->data(),
                                      static_cast<int>(pointers->size()), index);
                auto mirror = std::make_unique<double>(index);
                Declare(*t, name, mirror.get());
                m->ListIndexes.emplace_back(c, std::move(mirror));
                m->ItemTexts.push_back(std::move(texts));
                m->ItemPointers.push_back(std::move(pointers));
                continue;
            }
            const double value = Number(*t, "default", 0);
            const double min = Number(*t, "min", value);
            const double max = Number(*t, "max", value);
            if (!(min <= max))
                Error(Place(*t, "max"), "the limits of \"" + name + "\" are the wrong way round");
            else if (!(value >= min && value <= max))
                Error(Place(*t, "default"),
                      "the default of \"" + name + "\" lies outside " + "its limits");
            auto* c = new ZvConst(m->Bench, name, units, value, min, max);
            Declare(*t, name, &c->Value);
        }
    }

    void ReadTime(const toml::table& root) {
        const toml::table* t = &Section(root, "time");
        KnownKeys(*t, {"name", "units", "scale"});
        new ZvTimeVar(m->Bench, RecordText(*t, "name", "Time"), RecordText(*t, "units", "sec"),
                      Number(*t, "scale", 0.01), 1.0);
        names.emplace("t", &m->Now);
    }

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
            variables.push_back({t, v});
        }
    }

    void CompileVariables() {
        for (const PendingVariable& p : variables)
            if (auto* s = dynamic_cast<ZvStateVar*>(p.Var))
                if (auto e = Compile(*p.Table, "derivative", "the derivative of " + p.Var->Name))
                    m->Derivatives.push_back(Assign(&s->Derivative, std::move(e)));
    }

    void ReadEquations(const toml::table& root) {
        std::map<std::string, std::size_t> assigned;
        std::vector<std::pair<const toml::table*, ZvVar*>> order;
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
            for (const PendingVariable& p : variables)
                if (p.Var->Name == name || Text(*p.Table, "id", p.Var->Name) == name)
                    target = p.Var;
            if (!target || target->IsState) {
                Error(Place(*t, "set"),
                      target ? "\"" + name + "\" is a state: its equation is its derivative"
                             : "an equation sets \"" + name + "\", which is no variable");
                continue;
            }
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
                for (const auto& [var, position] : assigned)
                    if (position >= k && !clocked[k] && !clocked[position] &&
                        (var == name || IdOf(var) == name))
                        Error(Place(*order[k].first, "to"),
                              "the formula of " + order[k].second->Name + " reads " + name +
                                  (position == k ? ", itself (an algebraic loop)"
                                                 : ", which an equation after it sets"));
            }
            Assignment a = Assign(&order[k].second->Value, std::move(e));
            a.Clock = clocked[k];
            m->Equations.push_back(std::move(a));
        }
    }

    std::string IdOf(const std::string& name) {
        for (const PendingVariable& p : variables)
            if (p.Var->Name == name) return Text(*p.Table, "id", name);
        return name;
    }

    struct PendingBlock {
        const toml::table* Table;
        std::string Name;
        double* In;
        std::vector<std::pair<const char*, std::function<void(double)>>> Parameters;
    };

    ZvDController* ClockNamed(const std::string& name) {
        const auto found = clocks.find(name);
        return found == clocks.end() ? nullptr : found->second->Block;
    }

    ZvConst* ConstantNamed(const toml::table& t, const char* key) {
        const std::string name = Text(t, key, "");
        for (ZvConst* c : m->Bench->Consts)
            if (c->Name == name) return c;
        Error(Place(t, key), std::string(key) + " must name a constant (\"" + name + "\" is none)");
        return nullptr;
    }

    void ReadBlocks(const toml::table& root) {
        for (const toml::table* t : Tables(root, "block")) {
            const std::string kind = Text(*t, "kind", "");
            const std::string name = Text(*t, "name", "");
            if (name.empty()) {
                Error(t->source(), "a block has no name");
                continue;
            }
            if (kind == "lowpass1") {
                KnownKeys(*t, {"kind", "name", "id", "input", "hold", "freq", "initial"});
                auto* b =
                    new ZvLowPass1(m->Bench, ValueNow(*t, "freq", 100), ValueNow(*t, "initial", 0));
                Declare(*t, name, &b->Out);
                blocks.push_back({t, name, &b->In, {{"freq", [b](double f) { b->SetFreq(f); }}}});
            } else if (kind == "lowpass2") {
                KnownKeys(*t, {"kind", "name", "id", "input", "hold", "freq", "zeta", "initial"});
                auto* b = new ZvLowPass2(m->Bench, ValueNow(*t, "freq", 100),
                                         ValueNow(*t, "zeta", 0.707), ValueNow(*t, "initial", 0));
                Declare(*t, name, &b->Out);
                blocks.push_back({t,
                                  name,
                                  &b->In,
                                  {{"freq", [b](double f) { b->SetFreq(f); }},
                                   {"zeta", [b](double z) { b->SetZeta(z); }}}});
            } else if (kind == "notch") {
                KnownKeys(*t, {"kind", "name", "id", "input", "hold", "freq", "zeta", "zero_freq",
                               "zero_zeta"});
                auto* b =
                    new ZvNotch(m->Bench, ValueNow(*t, "freq", 100), ValueNow(*t, "zeta", 0.2),
                                ValueNow(*t, "zero_freq", -1), ValueNow(*t, "zero_zeta", 0));
                Declare(*t, name, &b->Out);
                blocks.push_back({t,
                                  name,
                                  &b->In,
                                  {{"freq", [b](double f) { b->SetFreq(f); }},
                                   {"zeta", [b](double z) { b->SetZeta(z); }}}});
            } else if (kind == "clock") {
                KnownKeys(*t, {"kind", "name", "period", "delay"});
                auto* b = new ZvDController(m->Bench, ValueNow(*t, "period", 0.001));
                auto clock = std::make_unique<Clock>();
                clock->Block = b;
                if (!clocks.emplace(name, clock.get()).second)
                    Error(Place(*t, "name"), "the name \"" + name + "\" is used twice");
                blocks.push_back(
                    {t, name, nullptr, {{"period", [b](double p) { b->SetTSample(p); }}}});
                m->Clocks.push_back(std::move(clock));
            } else if (kind == "pi") {
                KnownKeys(*t, {"kind", "name", "clock", "ki", "kp", "limit", "windup"});
                ZvDController* clock = ClockNamed(Text(*t, "clock", ""));
                if (!clock)
                    Error(Place(*t, "clock"), "a pi block needs the name of its clock block");
                ZvConst* ki = ConstantNamed(*t, "ki");
                ZvConst* kp = ConstantNamed(*t, "kp");
                if (!clock || !ki || !kp) continue;
                auto pi = std::make_unique<SampledPi>();
                pi->Block =
                    new ZvDPi(clock, ki, kp, Number(*t, "limit", 1e300), Number(*t, "windup", 1));
                if (!Identifier(name) || !controllers.emplace(name, pi.get()).second)
                    Error(Place(*t, "name"), "\"" + name + "\" cannot name a controller");
                names.emplace(name + ".error", &pi->Block->Error);
                m->Controllers.push_back(std::move(pi));
            } else {
                Error(Place(*t, "kind"),
                      "unknown block kind \"" + kind + "\" (lowpass1, lowpass2, notch, clock, pi)");
            }
        }
    }

    void CompileBlocks() {
        for (PendingBlock& b : blocks) {
            const std::string what = "the block " + b.Name + "'s ";
            if (b.In) {
                const double* held = nullptr;
                if (b.Table->contains("hold")) {
                    const auto found = clocks.find(Text(*b.Table, "hold", ""));
                    if (found == clocks.end())
                        Error(Place(*b.Table, "hold"), "hold must name a clock block");
                    else
                        held = &found->second->HeldUntil;
                }
                if (auto e = Compile(*b.Table, "input", what + "input")) {
                    Assignment a = Assign(b.In, std::move(e));
                    a.HeldUntil = held;
                    m->BlockInputs.push_back(std::move(a));
                }
            }
            if (b.Table->contains("delay"))
                if (Clock* c = clocks[b.Name]; c && !c->Delay)
                    c->Delay = Compile(*b.Table, "delay", what + "delay");
            for (auto& [key, apply] : b.Parameters)
                if (b.Table->contains(key))
                    if (auto e = Compile(*b.Table, key, what + key))
                        m->Retunes.push_back({std::move(e), std::move(apply)});
        }
    }

    void ReadAnalyzer(const toml::table& root) {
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
        texts.reserve(tables.size() * 3);
        for (const toml::table* p : tables) {
            KnownKeys(*p, {"caption", "input", "output", "loop"});
            const std::string loop = Text(*p, "loop", "none");
            if (loop != "open" && loop != "closed" && loop != "none")
                Error(Place(*p, "loop"), "loop must be \"open\", \"closed\" or \"none\"");
            texts.push_back(Text(*p, "caption", ""));
            texts.push_back(Text(*p, "input", ""));
            texts.push_back(Text(*p, "output", ""));
            for (const char* key : {"input", "output"})
                if (!Known(Text(*p, key, "")))
                    Error(Place(*p, key), "the pair's " + std::string(key) + " \"" +
                                              Text(*p, key, "") + "\" is no variable");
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
        if (!found.empty()) return;
        m->Xfer = CreateAnalyzer(m->Bench, maxOrder, order, sampleTime, pairs);
        // As a workbench file's load checks it: some of the record must lie before the end zero
        // time the analyzer starts with.
        const XferMeasurement& x = *m->Xfer;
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
            if (!t->contains("id") && name.empty())
                names.emplace("generator", &w->Out);
            else
                Declare(*t, name, &w->Out);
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
        if (!found.empty()) return;
        ScopeAcquisition* scope =
            CreateMainScope(m->Bench, mode == "auto" ? TriggerMode::Auto : TriggerMode::Normal,
                            channel.empty() ? nullptr : channel.c_str());
        if (t->contains("position")) scope->SetTriggerPosition(Number(*t, "position", 20));
    }

    struct Found {
        int Line;
        int Column;
        std::string What;
    };
    std::string source;
    std::vector<std::string>& errors;
    std::vector<Found> found;
    FileModel* m = nullptr;
    std::map<std::string, double*> names;
    std::set<std::string> constantNames, variableNames, generatorNames;
    bool unnamedGenerator = false;
    std::map<std::string, Clock*> clocks;
    std::map<std::string, SampledPi*> controllers;
    std::vector<PendingVariable> variables;
    std::vector<PendingBlock> blocks;
};

} // namespace

bool IsModelFilePath(const std::string& text) {
    return text.size() > 4 && text.compare(text.size() - 4, 4, ".zvm") == 0;
}

std::unique_ptr<ZvModel> ReadModelText(const std::string& text, const std::string& source,
                                       std::vector<std::string>& errors) {
    return Reader(source, errors).Read(text);
}

std::unique_ptr<ZvModel> ReadModelFile(const std::string& path, std::vector<std::string>& errors) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors.push_back("Cannot open " + path);
        return nullptr;
    }
    std::string text;
    text.resize(MaxModelFileBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > MaxModelFileBytes) {
        errors.push_back(path + ": a model file is at most " +
                         std::to_string(MaxModelFileBytes / 1024) + " KiB");
        return nullptr;
    }
    std::unique_ptr<ZvModel> model = ReadModelText(text, path, errors);
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (model) model->SourceFile = ec ? path : absolute.string();
    return model;
}
