// Model files: a catalogue model written as a file runs and measures as the catalogue's does,
// and a wrong file is refused with every problem at its line and column.

#include "blocks/Zv2JMech.h"
#include "blocks/ZvSampled.h"
#include "blocks/ZvWave.h"
#include "core/ZvConst.h"
#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "modelfile/ZvModelFile.h"
#include "support/CliRun.h"
#include "support/TestModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
const std::string AnalogFilters = std::string(ZELVO_EXAMPLE_MODELS) + "/9-1-analog-filters.zvm";

// Expects the text to be refused and returns the messages. "m.zvm" is merely the name they start
// with; no such file is opened.
std::vector<std::string> Problems(const std::string& text) {
    std::vector<std::string> errors;
    EXPECT_EQ(ReadModelText(text, "m.zvm", errors), nullptr) << text;
    return errors;
}

// A small valid file that the cases below spoil one line at a time.
const std::string Valid = R"(title = "Lag"
step = 1e-4
[[constant]]
name = "Gain"
default = 2
min = 0
max = 10
[[variable]]
name = "u"
[[variable]]
name = "y"
derivative = "Gain * u - y"
[[equation]]
set = "u"
to = "generator"
[[generator]]
freq = 5
)";
} // namespace

// The examples written after catalogue models give that model's numbers exactly: the same
// blocks, fed the same values in the same order.
TEST(ModelFile, ExamplesRunAndMeasureAsTheirCatalogueModels) {
    RecordingSink sink;
    // Command[1] is left empty in the table and filled in twice below, once with the model file
    // and once with the catalogue title, so both runs get otherwise identical arguments.
    struct Case {
        std::string File, Title;
        std::vector<std::string> Command;
    };
    const std::string digitalPi =
        std::string(ZELVO_EXAMPLE_MODELS) + "/4-1-digital-pi-controller.zvm";
    const std::string analogPi = std::string(ZELVO_EXAMPLE_MODELS) + "/3-1-pi-controller.zvm";
    const Case cases[] = {
        {analogPi, "3-1 PI Controller", {"run", "", "--until", "0.5"}},
        // Saturated, so the integrator is clamped; both filters retuned.
        {analogPi,
         "3-1 PI Controller",
         {"run", "", "--until", "0.3", "--set", "Sat=5", "--set", "Wind-up=150", "--set",
          "Power=300", "--set", "Feedback=600"}},
        {analogPi, "3-1 PI Controller", {"margins", "", "--csv", "-"}},
        {analogPi, "3-1 PI Controller", {"bode", "", "--input", "Error", "--output", "Feedback"}},
        {AnalogFilters, "9-1 Analog Filters", {"run", "", "--until", "0.5"}},
        {AnalogFilters,
         "9-1 Analog Filters",
         {"run", "", "--until", "0.2", "--set", "Notch Zeta=0.1"}},
        {AnalogFilters, "9-1 Analog Filters", {"bode", "", "--input", "vC", "--output", "vNotch"}},
        {digitalPi, "4-1 Digital PI Controller", {"run", "", "--until", "0.3"}},
        {digitalPi,
         "4-1 Digital PI Controller",
         {"run", "", "--until", "0.3", "--set", "Feedback=Tach", "--set", "TCalc=20"}},
        {digitalPi,
         "4-1 Digital PI Controller",
         {"run", "", "--until", "0.3", "--set", "Use Res?=Yes", "--set", "Res=250", "--set",
          "a (Inv Trap)=0.5"}},
        {digitalPi, "4-1 Digital PI Controller", {"margins", "", "--csv", "-"}},
        {digitalPi, "4-1 Digital PI Controller", {"bode", "", "--order", "11"}},
    };
    // Both runs go through the command line, so the comparison covers the reading of constants by
    // --set and the printed results, not just the solver.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Title + " " + c.Command[0]);
        std::vector<std::string> file = c.Command, catalogue = c.Command;
        file[1] = c.File;
        catalogue[1] = c.Title;
        const CliResult fromFile = Cli(file);
        const CliResult fromCatalogue = Cli(catalogue);
        ASSERT_EQ(fromFile.Status, 0) << sink.Last();
        // Without a least size, two runs that both printed nothing would count as equal.
        EXPECT_GT(fromFile.Out.size(), 60u);
        // Compares the output as text, without tolerance: a block fed in another order, or a
        // constant off by a rounding, can change a printed digit.
        EXPECT_EQ(fromFile.Out, fromCatalogue.Out);
    }
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
}

TEST(ModelFile, CheckSaysWhatAFileHoldsOrWhatIsWrong) {
    RecordingSink sink;
    const CliResult ok = Cli({"check", AnalogFilters});
    EXPECT_EQ(ok.Status, 0);
    // Kinds with a single entry are named in the singular, as in "1 generator".
    EXPECT_EQ(ok.Out, "\"Analog Filters (model file)\": 5 constants, 4 variables, 3 blocks, 1 "
                      "generator, 1 analyzer, 1 scope\n");
    TestFolder folder;
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the command reads it.
    std::ofstream(folder.Path("bad.zvm")) << "title = \"x\"\nstep = -1\n";
    const CliResult bad = Cli({"check", folder.Path("bad.zvm")});
    EXPECT_EQ(bad.Status, 1);
    // Column 8 is where the value starts: "step = " takes seven characters, and the minus sign is
    // the eighth.
    EXPECT_EQ(sink.Last(),
              folder.Path("bad.zvm") + ":2:8: step must lie from 1e-8 to 0.01 seconds");
    // A title in place of a file ends with status 2, apart from the 1 that a faulty file gives.
    EXPECT_EQ(Cli({"check", "9-1 Analog Filters"}).Status, 2) << "a title is no model file";
}

TEST(ModelFile, AValidFileRunsItsEquations) {
    std::vector<std::string> errors;
    std::unique_ptr<ZvModel> model = ReadModelText(Valid, "m.zvm", errors);
    ASSERT_NE(model, nullptr) << (errors.empty() ? "" : errors[0]);
    EXPECT_TRUE(errors.empty());
    // The model has to run before y can be judged. Its derivative is Gain * u - y with Gain at 2,
    // so for a constant u it climbs towards 2 * u and approaches that value without a jump.
    for (int k = 0; k < 2000; ++k)
        model->Advance();
    const ZvVar* y = model->Bench->Vars.FindByName("y");
    ASSERT_NE(y, nullptr);
    // The lower bound shows that the equation and the derivative are in fact being evaluated; y
    // would stay near zero if the generator did not reach u.
    EXPECT_GT(y->Value, 0.1) << "the lag follows the square wave up";
    EXPECT_LT(y->Value, 2.0);
}

TEST(ModelFile, WrongFilesNameTheProblemAtItsPlace) {
    struct Case {
        std::string from, to, problem;
    };
    const Case cases[] = {
        {"title = \"Lag\"", "title = \"4-1 Digital PI Controller\"",
         "m.zvm:1:9: the title \"4-1 Digital PI Controller\" is a catalogue model's; give the "
         "file its own"},
        {"default = 2", "default = 20",
         "m.zvm:5:11: the default of \"Gain\" lies outside its limits"},
        {"to = \"generator\"", "to = \"generator + v\"",
         "m.zvm:15:19: the formula of u reads \"v\", which is not defined"},
        {"to = \"generator\"", "to = \"u + 1\"",
         "m.zvm:15:6: the formula of u reads u, itself (an algebraic loop)"},
        {"derivative = \"Gain * u - y\"", "derivative = \"Gain * \"",
         "m.zvm:12:23: the derivative of y: Unexpected end of expression at position 8"},
        {"[[generator]]", "[[block]]\nkind = \"lowpass7\"\nname = \"F\"\n[[generator]]",
         "m.zvm:17:8: unknown block kind \"lowpass7\" (lowpass1, lowpass2, notch, clock, pi, "
         "pi_plus, pid, dlowpass1, dlowpass2, dnotch, analog_pi, mech2j, wave)"},
        {"freq = 5", "freq = 5\ncolour = 1", "m.zvm:18:10: unknown key \"colour\""},
        {"name = \"u\"", "name = \"y\"", "m.zvm:11:8: two entries are named \"y\""},
        {"name = \"u\"", "name = \"u,v\"",
         "m.zvm:9:8: name must be at most 100 characters, without commas or line breaks"},
        {"[[generator]]", "[[generator]]\n[[generator]]",
         "m.zvm:17:1: only one generator may go without a name"},
        {"step = 1e-4", "step = [1", "m.zvm:3:1: Error while parsing array: expected"},
        {"[[generator]]", "[[block]]\nkind = \"dlowpass1\"\nname = \"F\"\n[[generator]]",
         "m.zvm:16:1: a dlowpass1 block needs the name of its clock block"},
        {"[[generator]]",
         "[[block]]\nkind = \"mech2j\"\nname = \"M\"\njm = \"Gain - 5\"\n[[generator]]",
         "m.zvm:19:6: jm must be positive"},
        {"[[generator]]",
         "[[block]]\nkind = \"analog_pi\"\nname = \"P\"\nintegral = \"u\"\n[[generator]]",
         "m.zvm:19:12: integral must name a state variable (\"u\" is none)"},
        {"[[generator]]", "[[block]]\nkind = \"wave\"\nname = \"W\"\nfrequency = 3\n[[generator]]",
         "m.zvm:19:13: unknown key \"frequency\""},
        {"[[generator]]",
         "[[block]]\nkind = \"clock\"\nname = \"C\"\n[[block]]\nkind = \"pid\"\n"
         "name = \"D\"\nclock = \"C\"\nki = \"Gain\"\nkp = \"Gain\"\nkd = \"Gain\"\nkfr = \"u\"\n"
         "fd = \"Gain\"\n[[generator]]",
         "m.zvm:26:7: kfr must name a constant (\"u\" is none)"},
        {"[[generator]]",
         "[[variable]]\nname = \"w\"\n[[equation]]\nset = \"w\"\nto = \"u.last\"\n"
         "[[generator]]",
         "m.zvm:20:6: the formula of w reads u.last, but an equation before it sets u: read u"},
        {"step = 1e-4", "step = 1e-4\npicture = \"none.png\"",
         "m.zvm:3:11: the picture \"none.png\" is no file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = Valid;
        // A search text that is no longer in Valid fails here with a clear message; replace would
        // throw on npos.
        ASSERT_NE(text.find(c.from), std::string::npos);
        text.replace(text.find(c.from), c.from.size(), c.to);
        const std::vector<std::string> problems = Problems(text);
        // Stops this test before problems[0] is read from an empty list.
        ASSERT_FALSE(problems.empty());
        // Just the first problem is compared, and only as far as the expected text goes. One wrong
        // line can cause further messages, and the text after "expected" in the array case is left
        // open.
        EXPECT_EQ(problems[0].substr(0, c.problem.size()), c.problem) << problems[0];
    }
}

TEST(ModelFile, AFileTooLongOrMissingIsRefusedBeforeReading) {
    TestFolder folder;
    {
        // The inner scope closes the stream, and so writes out the rest of the text, before the
        // file is read. The x's alone reach the limit, and the title line takes the file over it.
        // They stand in a comment line, so size is the one thing wrong with the file.
        std::ofstream big(folder.Path("big.zvm"));
        big << "title = \"Big\"\n# " << std::string(MaxModelFileBytes, 'x') << "\n";
    }
    std::vector<std::string> errors;
    EXPECT_EQ(ReadModelFile(folder.Path("big.zvm"), errors), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    // The message has no line or column, unlike those for faulty contents, because the size is
    // judged for the file as a whole.
    EXPECT_EQ(errors[0], folder.Path("big.zvm") + ": a model file is at most 1024 KiB");
    // Emptied so that the comparison below sees the message of the second call alone.
    errors.clear();
    EXPECT_EQ(ReadModelFile(folder.Path("none.zvm"), errors), nullptr);
    EXPECT_EQ(errors, std::vector<std::string>{"Cannot open " + folder.Path("none.zvm")});
}

// The examples of their own teach what their descriptions say: the lead buys phase margin,
// the notch buys gain margin at the resonance.
TEST(ModelFile, TheTeachingExamplesShowWhatTheirDescriptionsSay) {
    RecordingSink sink;
    // Runs the margins command on an example with the given constants and returns one column of
    // its first result row: 0 is the gain margin in dB, 2 the phase margin in degrees.
    auto margin = [](const std::string& file, std::vector<std::string> sets, int column) {
        std::vector<std::string> args = {"margins", std::string(ZELVO_EXAMPLE_MODELS) + "/" + file,
                                         "--csv", "-"};
        // Each entry becomes a pair of arguments, so "Zero=80" is passed as --set Zero=80.
        for (const std::string& s : sets)
            args.insert(args.end(), {"--set", s});
        const CliResult r = Cli(args);
        EXPECT_EQ(r.Status, 0);
        // "Gain margin dB,Phase crossover Hz,Phase margin deg,Gain crossover Hz"
        std::vector<std::string> fields(4);
        std::istringstream row(Lines(r.Out).at(1));
        for (std::string& f : fields)
            std::getline(row, f, ',');
        // An empty field makes stod throw, so a margin that was not found fails the test and
        // cannot pass as zero.
        return std::stod(fields.at(column));
    };
    // Column 2, the phase margin: above 40 degrees as the file stands, below 5 with the zero moved
    // to 80.
    EXPECT_GT(margin("lead-lag-position-loop.zvm", {}, 2), 40);
    EXPECT_LT(margin("lead-lag-position-loop.zvm", {"Zero=80"}, 2), 5);
    // Column 0, the gain margin: below 8 dB without the notch and above 15 dB with it. With the
    // notch on and KVP at 0.5 it still stays above the 8 dB that the plain loop does not reach.
    EXPECT_LT(margin("notch-against-resonance.zvm", {}, 0), 8);
    EXPECT_GT(margin("notch-against-resonance.zvm", {"Notch?=On"}, 0), 15);
    EXPECT_GT(margin("notch-against-resonance.zvm", {"Notch?=On", "KVP=0.5"}, 0), 8);
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
}

// Each block of the library in a file gives what the block itself gives, driven by hand in the
// same order: the formulas call the sampled blocks at their clock's samples, block inputs are
// written after the equations, and a retuned parameter follows its constant.
TEST(ModelFile, BlocksRunAsTheLibraryBlocksDrivenByHand) {
    // The text names no step and leaves out several minimums, so the model built by hand below has
    // to match what the reader fills in. Some parameters are plain numbers and others formulas of
    // Fc, such as "2 * Fc"; only the latter may change when Fc is set during the run. The sampled
    // equations name the clock C, while the others run at each evaluation.
    const std::string text = R"zvm(title = "Blocks"
[[constant]]
name = "Fc"
default = 40
min = 1
max = 1000
[[constant]]
name = "KVI"
default = 50
max = 1000
[[constant]]
name = "KVP"
default = 0.8
max = 10
[[constant]]
name = "KVD"
default = 0.002
max = 1
[[constant]]
name = "KVFR"
default = 0.6
max = 1
[[constant]]
name = "FD"
default = 300
max = 1000
[[variable]]
name = "u"
[[variable]]
name = "lp1"
[[variable]]
name = "lp2"
[[variable]]
name = "nt"
[[variable]]
name = "piplus"
[[variable]]
name = "pid"
[[variable]]
name = "vm"
[[variable]]
name = "vl"
[[variable]]
name = "w"
[[variable]]
name = "q"
[[block]]
kind = "clock"
name = "C"
period = 0.0005
[[block]]
kind = "dlowpass1"
name = "L1"
clock = "C"
freq = 30
[[block]]
kind = "dlowpass2"
name = "L2"
clock = "C"
freq = "2 * Fc"
zeta = 0.5
[[block]]
kind = "dnotch"
name = "N"
clock = "C"
freq = "Fc"
zeta = 0.3
zero_freq = 60
zero_zeta = 0.05
[[block]]
kind = "pi_plus"
name = "P"
clock = "C"
ki = "KVI"
kp = "KVP"
kfr = "KVFR"
limit = 2
windup = 1.2
[[block]]
kind = "pid"
name = "D"
clock = "C"
ki = "KVI"
kp = "KVP"
kd = "KVD"
kfr = "KVFR"
fd = "FD"
limit = 3
windup = 1.5
[[block]]
kind = "mech2j"
name = "M"
jm = 0.002
jl = 0.004
ks = "50 * Fc"
kcv = 0.5
gear = 2
kvm = 0.01
tcm = 0.05
tsm = 0.08
psm = 0.001
torque = "u"
load_torque = "-0.5 * u"
[[block]]
kind = "wave"
name = "W"
waveform = "triangle"
freq = "Fc / 4"
amplitude = 3
offset = 1
[[equation]]
set = "u"
to = "sin(200 * t) + 0.5 * sin(1500 * t)"
[[equation]]
clock = "C"
set = "lp1"
to = "L1(u)"
[[equation]]
clock = "C"
set = "lp2"
to = "L2(u)"
[[equation]]
clock = "C"
set = "nt"
to = "N(u)"
[[equation]]
clock = "C"
set = "piplus"
to = "P(u, lp1, 0.1)"
[[equation]]
clock = "C"
set = "pid"
to = "D(u, lp2, 0)"
[[equation]]
set = "vm"
to = "M.vm"
[[equation]]
set = "vl"
to = "M.vl"
[[equation]]
set = "w"
to = "W"
[[equation]]
set = "q"
to = "clamp(round_step(u, 0.25), -0.5, 1) + limit(floor_step(u, 0.1), 0.3)"
)zvm";
    std::vector<std::string> errors;
    std::unique_ptr<ZvModel> file = ReadModelText(text, "blocks.zvm", errors);
    ASSERT_NE(file, nullptr) << (errors.empty() ? "" : errors[0]);

    // The results are compared exactly, so this step of 1e-5 has to equal the one a file without a
    // step key gets.
    TestModel hand(1e-5);
    ZvBenchTop* b = hand.Bench;
    // Constants, variables and blocks are created in the order of the file, since the exact
    // comparison rests on both models doing their work in the same order. A change to one list has
    // to be made in the other too.
    auto* fc = new ZvConst(b, "Fc", "", 40, 1, 1000);
    auto* kvi = new ZvConst(b, "KVI", "", 50, 0, 1000);
    auto* kvp = new ZvConst(b, "KVP", "", 0.8, 0, 10);
    auto* kvd = new ZvConst(b, "KVD", "", 0.002, 0, 1);
    auto* kvfr = new ZvConst(b, "KVFR", "", 0.6, 0, 1);
    auto* fd = new ZvConst(b, "FD", "", 300, 0, 1000);
    auto var = [b](const char* name) { return new ZvVar(b, name, "", 1, 0, 1.0, false, false); };
    ZvVar *u = var("u"), *lp1 = var("lp1"), *lp2 = var("lp2"), *nt = var("nt"),
          *piplus = var("piplus"), *pid = var("pid"), *vm = var("vm"), *vl = var("vl"),
          *w = var("w"), *q = var("q");
    auto* clock = new ZvDController(b, 0.0005);
    auto* l1 = new ZvDLowPass1(clock, 30, 0);
    auto* l2 = new ZvDLowPass2(clock, 2 * 40.0, 0.5, 0);
    auto* notch = new ZvDNotch(clock, 40, 0.3, 60, 0.05, 0);
    auto* piPlus = new ZvDPiPlus(clock, kvi, kvp, kvfr, 2, 1.2);
    auto* dpid = new ZvDPid(clock, kvi, kvp, kvd, kvfr, fd, 3, 1.5);
    // The first nine numbers are those of the mech2j entry, from jm to psm, with ks worked out as
    // 50 * 40 = 2000. The file has no keys for the last four, so they have to equal the values the
    // reader uses for them.
    auto* mech = new Zv2JMech(b, 0.002, 0.004, 50 * 40.0, 0.5, 2, 0.01, 0.05, 0.08, 0.001, 0, 0, 0,
                              0.0017453292222222223);
    auto* wave = new ZvWave(b, ZvWave::Triangle, 0, 0, 0, 0, 50);
    // Fc / 4 at its default of 40 gives 10 Hz.
    wave->SetFreqHz(40.0 / 4);
    wave->SetAmplitude(3);
    wave->SetOffset(1);
    // Holds the Fc that the blocks were last tuned to. It starts at the default of 40, which the
    // constructors above already use, so there is no retuning before Fc changes.
    double seenFc = 40;
    hand.Equations = [&](double t) {
        // Retunes just when Fc has changed, and before any block is called, so the new values
        // already count in this evaluation. The settings repeat the file's formulas with Fc in
        // them. The notch's zero frequency is set to its fixed 60 after the new frequency, and l1
        // is left out because its 30 does not depend on Fc.
        if (fc->Value != seenFc) {
            seenFc = fc->Value;
            l2->SetFreq(2 * seenFc);
            notch->SetFreq(seenFc);
            notch->SetZeroFreq(60);
            mech->kS = 50 * seenFc;
            wave->SetFreqHz(seenFc / 4);
        }
        u->Value = std::sin(200 * t) + 0.5 * std::sin(1500 * t);
        // Between samples the five variables keep their last values. The order within a sample
        // counts as well: piPlus takes lp1 and dpid takes lp2, both computed just before in the
        // same sample.
        if (clock->IsSampleTime()) {
            lp1->Value = l1->Calc(u->Value);
            lp2->Value = l2->Calc(u->Value);
            nt->Value = notch->Calc(u->Value);
            piplus->Value = piPlus->Calc(u->Value, lp1->Value, 0.1);
            pid->Value = dpid->Calc(u->Value, lp2->Value, 0);
        }
        // Read before the torques are written at the end of this function, so vm and vl do not yet
        // reflect the torque of this evaluation.
        vm->Value = mech->VM;
        vl->Value = mech->VL;
        w->Value = wave->Out;
        // Writes out clamp and limit by hand: the first has separate bounds of -0.5 and 1, the
        // second is symmetric at 0.3. For u = 1.2, rounding to 0.25 gives 1.25, cut to 1, and the
        // floored part is cut to 0.3, so q is 1.3.
        const double r = RoundToStep(u->Value, 0.25);
        const double f = FloorToStep(u->Value, 0.1);
        q->Value = (r > 1 ? 1 : r < -0.5 ? -0.5 : r) + (f > 0.3 ? 0.3 : f < -0.3 ? -0.3 : f);
        // Block inputs come after the equations, as in a model file. Setting them earlier would
        // let the mechanics take a u from before this evaluation.
        mech->TorqueM = u->Value;
        mech->TorqueL = -0.5 * u->Value;
    };

    const char* names[] = {"u", "lp1", "lp2", "nt", "piplus", "pid", "vm", "vl", "w", "q"};
    // The first stretch, up to 0.05, runs with Fc at 40. Both models then get 55 before continuing
    // to 0.1, and the last stretch checks that they stay together for longer after the change.
    for (const double until : {0.05, 0.1, 0.2}) {
        if (until == 0.1)
            for (ZvModel* model : {file.get(), static_cast<ZvModel*>(&hand)})
                model->Bench->Consts.FindByName("Fc")->SetValue(55);
        file->Solver->RunUntil(until);
        hand.Solver->RunUntil(until);
        for (const char* name : names) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(until));
            const double expected = hand.Bench->Vars.FindByName(name)->Value;
            // Two models that do nothing would agree at zero, so each variable must also have
            // moved.
            EXPECT_NE(expected, 0.0);
            EXPECT_EQ(file->Bench->Vars.FindByName(name)->Value, expected);
        }
    }
}

// A picture beside the file shows in place of the diagram; the diagram lists every block,
// state, equation and source in the file's order with the parts each reads or calls.
TEST(ModelFile, APictureAndTheDiagramComeFromTheFile) {
    TestFolder folder;
    // The bytes are no real image: reading the model requires that the picture exists as a file,
    // not that it can be shown.
    std::ofstream(folder.Path("loop.png")) << "png";
    std::string text = Valid;
    // Replacing zero characters inserts. The key has to go above the first [[...]] header, because
    // in TOML a key below a header belongs to that table.
    text.replace(text.find("step ="), 0, "picture = \"loop.png\"\n");
    // Puts the block F and the equation for v between the equation of u and the generator, the
    // same order in which the diagram is expected to list them.
    text.replace(text.find("[[generator]]"), 0,
                 "[[block]]\nkind = \"lowpass1\"\nname = \"F\"\nfreq = \"Gain * 10\"\n"
                 "input = \"y\"\n[[equation]]\nset = \"v\"\nto = \"F + y.last * exciting\"\n");
    // The search finds the first variable entry, so v is declared ahead of u and y. It has no
    // derivative and appears in the diagram through its equation, not as a state.
    text.replace(text.find("[[variable]]"), 0, "[[variable]]\nname = \"v\"\n");
    std::ofstream(folder.Path("loop.zvm")) << text;
    std::vector<std::string> errors;
    std::unique_ptr<ZvModel> model = ReadModelFile(folder.Path("loop.zvm"), errors);
    ASSERT_NE(model, nullptr) << (errors.empty() ? "" : errors[0]);
    // The key holds a bare file name, and the model holds the full path of the picture lying
    // beside the model file.
    EXPECT_EQ(model->BitmapFile, std::filesystem::absolute(folder.Path("loop.png")).string());
    // Inputs name the parts that a formula reads: "y.last" counts as y, and "exciting" leads to
    // the excitation part. Gain is a constant and is therefore not listed among the inputs, though
    // it stays in the text. The generator has no name in the file and goes by "generator".
    const std::vector<ZvDiagramPart> expected = {
        {"excitation", "excitation", "", {}},
        {"y", "state", "Gain * u - y", {"u"}},
        {"u", "equation", "generator", {"generator"}},
        {"F", "lowpass1", "freq = Gain * 10, input = y", {"y"}},
        {"v", "equation", "F + y.last * exciting", {"F", "y", "excitation"}},
        {"generator", "generator", "freq = 5", {}},
    };
    // Asserted first, because the loop indexes the model's parts by the length of the expected
    // list.
    ASSERT_EQ(model->Diagram.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(expected[k].Name);
        EXPECT_EQ(model->Diagram[k].Name, expected[k].Name);
        EXPECT_EQ(model->Diagram[k].Kind, expected[k].Kind);
        EXPECT_EQ(model->Diagram[k].Text, expected[k].Text);
        EXPECT_EQ(model->Diagram[k].Inputs, expected[k].Inputs);
    }
}

// Formulas of plain arithmetic skip the interpreter: they compute what the same arithmetic
// written in C++ computes, operation by operation in the written order, in the interpreter's
// precedence.
TEST(ModelFile, PlainFormulasComputeTheArithmeticAsWritten) {
    // Cpp is a plain function pointer, so the lambdas in the table must not capture; whatever they
    // need comes in as u and gain.
    struct Case {
        std::string Formula;
        double (*Cpp)(double u, double gain);
    };
    // Each lambda has to keep the written order of operations, because floating-point rounding
    // depends on it: Gain / 3 * u can differ in the last bit from Gain * u / 3. Comparisons yield
    // 1 or 0, and nested conditionals group from the right. A number divided by another needs a
    // double on one side, or C++ would divide integers.
    const Case cases[] = {
        {"-u * 3 + 2 / u - -1", [](double u, double) { return -u * 3 + 2 / u - -1; }},
        {"u < 0.5 ? -u : u >= 0.7 ? 2 * u : 3",
         [](double u, double) { return u < 0.5    ? -u
                                       : u >= 0.7 ? 2 * u
                                                  : 3; }},
        {"u <= 0.2 ? 1 : 0 > u ? 5 : 6 - u",
         [](double u, double) { return u <= 0.2 ? 1
                                       : 0 > u  ? 5
                                                : 6 - u; }},
        {"(1 + 2) * u / 7 - 1e-3 * (u - 0.25) / (0.1 + u)",
         [](double u, double) { return (1 + 2) * u / 7 - 1e-3 * (u - 0.25) / (0.1 + u); }},
        {"u == 0.5 ? 1 : u != 0.25", [](double u, double) { return u == 0.5 ? 1.0 : u != 0.25; }},
        {"1 - u - u * u / 3 / 7", [](double u, double) { return 1 - u - u * u / 3 / 7; }},
        {"Gain / 3 * u", [](double u, double gain) { return gain / 3 * u; }},
    };
    std::string text = Valid;
    std::string variables, equations;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const std::string n = std::to_string(k);
        variables += "[[variable]]\nname = \"p" + n + "\"\n";
        // Formula k sets its own variable pk, so one model run covers the whole table.
        equations += "[[equation]]\nset = \"p" + n + "\"\nto = \"" + cases[k].Formula + "\"\n";
    }
    text.replace(text.find("[[equation]]"), 0, variables);
    // The new equations go behind the one that sets u, so they read the u of the same evaluation;
    // the check below relies on that when it passes the current u to Cpp.
    text.replace(text.find("[[generator]]"), 0, equations);
    // The 16 is the length of to = "generator" with its quotes. The sine makes u vary smoothly,
    // where a generator could leave it on a few fixed levels.
    text.replace(text.find("to = \"generator\""), 16, "to = \"sin(40 * t) + 0.5\"");
    std::vector<std::string> errors;
    std::unique_ptr<ZvModel> model = ReadModelText(text, "m.zvm", errors);
    ASSERT_NE(model, nullptr) << (errors.empty() ? "" : errors[0]);
    // At these times u is about 0.89, 1.30, 1.41 and 0.56. The second formula therefore takes its
    // 2 * u branch at the first three and gives 3 at the last.
    for (const double until : {0.01, 0.023, 0.05, 0.077}) {
        model->Solver->RunUntil(until);
        const double u = model->Bench->Vars.FindByName("u")->Value;
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            SCOPED_TRACE(cases[k].Formula);
            // Compared without tolerance, so a different order of operations would show. The 2 is
            // Gain's default in the valid file, which this test leaves unchanged.
            EXPECT_EQ(model->Bench->Vars.FindByName("p" + std::to_string(k))->Value,
                      cases[k].Cpp(u, 2));
        }
    }
}
