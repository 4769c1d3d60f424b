// Model files: a catalogue model written as a file runs and measures as the catalogue's does,
// and a wrong file is refused with every problem at its line and column.

#include "modelfile/ZvModelFile.h"
#include "support/CliRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
const std::string AnalogFilters = std::string(ZELVO_EXAMPLE_MODELS) + "/9-1-analog-filters.zvm";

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
    struct Case {
        std::string File, Title;
        std::vector<std::string> Command;
    };
    const std::string digitalPi =
        std::string(ZELVO_EXAMPLE_MODELS) + "/4-1-digital-pi-controller.zvm";
    const Case cases[] = {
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Title + " " + c.Command[0]);
        std::vector<std::string> file = c.Command, catalogue = c.Command;
        file[1] = c.File;
        catalogue[1] = c.Title;
        const CliResult fromFile = Cli(file);
        const CliResult fromCatalogue = Cli(catalogue);
        ASSERT_EQ(fromFile.Status, 0) << sink.Last();
        EXPECT_GT(fromFile.Out.size(), 60u);
        EXPECT_EQ(fromFile.Out, fromCatalogue.Out);
    }
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
}

TEST(ModelFile, CheckSaysWhatAFileHoldsOrWhatIsWrong) {
    RecordingSink sink;
    const CliResult ok = Cli({"check", AnalogFilters});
    EXPECT_EQ(ok.Status, 0);
    EXPECT_EQ(ok.Out, "\"Analog Filters (model file)\": 5 constants, 4 variables, 3 blocks, 1 "
                      "generator, 1 analyzer, 1 scope\n");
    TestFolder folder;
    std::ofstream(folder.Path("bad.zvm")) << "title = \"x\"\nstep = -1\n";
    const CliResult bad = Cli({"check", folder.Path("bad.zvm")});
    EXPECT_EQ(bad.Status, 1);
    EXPECT_EQ(sink.Last(),
              folder.Path("bad.zvm") + ":2:8: step must lie from 1e-8 to 0.01 seconds");
    EXPECT_EQ(Cli({"check", "9-1 Analog Filters"}).Status, 2) << "a title is no model file";
}

TEST(ModelFile, AValidFileRunsItsEquations) {
    std::vector<std::string> errors;
    std::unique_ptr<ZvModel> model = ReadModelText(Valid, "m.zvm", errors);
    ASSERT_NE(model, nullptr) << (errors.empty() ? "" : errors[0]);
    EXPECT_TRUE(errors.empty());
    for (int k = 0; k < 2000; ++k)
        model->Advance();
    const ZvVar* y = model->Bench->Vars.FindByName("y");
    ASSERT_NE(y, nullptr);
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
         "m.zvm:17:8: unknown block kind \"lowpass7\" (lowpass1, lowpass2, notch, clock, pi)"},
        {"freq = 5", "freq = 5\ncolour = 1", "m.zvm:18:10: unknown key \"colour\""},
        {"name = \"u\"", "name = \"y\"", "m.zvm:11:8: two entries are named \"y\""},
        {"name = \"u\"", "name = \"u,v\"",
         "m.zvm:9:8: name must be at most 100 characters, without commas or line breaks"},
        {"[[generator]]", "[[generator]]\n[[generator]]",
         "m.zvm:17:1: only one generator may go without a name"},
        {"step = 1e-4", "step = [1", "m.zvm:3:1: Error while parsing array: expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = Valid;
        ASSERT_NE(text.find(c.from), std::string::npos);
        text.replace(text.find(c.from), c.from.size(), c.to);
        const std::vector<std::string> problems = Problems(text);
        ASSERT_FALSE(problems.empty());
        EXPECT_EQ(problems[0].substr(0, c.problem.size()), c.problem) << problems[0];
    }
}

TEST(ModelFile, AFileTooLongOrMissingIsRefusedBeforeReading) {
    TestFolder folder;
    {
        std::ofstream big(folder.Path("big.zvm"));
        big << "title = \"Big\"\n# " << std::string(MaxModelFileBytes, 'x') << "\n";
    }
    std::vector<std::string> errors;
    EXPECT_EQ(ReadModelFile(folder.Path("big.zvm"), errors), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], folder.Path("big.zvm") + ": a model file is at most 1024 KiB");
    errors.clear();
    EXPECT_EQ(ReadModelFile(folder.Path("none.zvm"), errors), nullptr);
    EXPECT_EQ(errors, std::vector<std::string>{"Cannot open " + folder.Path("none.zvm")});
}

// The examples of their own teach what their descriptions say: the lead buys phase margin,
// the notch buys gain margin at the resonance.
TEST(ModelFile, TheTeachingExamplesShowWhatTheirDescriptionsSay) {
    RecordingSink sink;
    auto margin = [](const std::string& file, std::vector<std::string> sets, int column) {
        std::vector<std::string> args = {"margins", std::string(ZELVO_EXAMPLE_MODELS) + "/" + file,
                                         "--csv", "-"};
        for (const std::string& s : sets)
            args.insert(args.end(), {"--set", s});
        const CliResult r = Cli(args);
        EXPECT_EQ(r.Status, 0);
        // "Gain margin dB,Phase crossover Hz,Phase margin deg,Gain crossover Hz"
        std::vector<std::string> fields(4);
        std::istringstream row(Lines(r.Out).at(1));
        for (std::string& f : fields)
            std::getline(row, f, ',');
        return std::stod(fields.at(column));
    };
    EXPECT_GT(margin("lead-lag-position-loop.zvm", {}, 2), 40);
    EXPECT_LT(margin("lead-lag-position-loop.zvm", {"Zero=80"}, 2), 5);
    EXPECT_LT(margin("notch-against-resonance.zvm", {}, 0), 8);
    EXPECT_GT(margin("notch-against-resonance.zvm", {"Notch?=On"}, 0), 15);
    EXPECT_GT(margin("notch-against-resonance.zvm", {"Notch?=On", "KVP=0.5"}, 0), 8);
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
}
