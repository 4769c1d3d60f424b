// zelvo-cli margins: the figures of the measured loop, read from the same bins bode writes.

#include "cli/ZvBatch.h"
#include "instruments/xfer/LoopMargins.h"
#include "support/CliRun.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {
const std::string Title = "4-1 Digital PI Controller";
// The pair 9-1's analyzer measures; the model names no loop.
const std::string FilterIn = "vC", FilterOut = "vLP1";

struct Columns {
    std::vector<double> Hz, Gain, Phase;
};

Columns Parse(const std::string& csv) {
    Columns c;
    const std::vector<std::string> lines = Lines(csv);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        char* end = nullptr;
        c.Hz.push_back(std::strtod(lines[i].c_str(), &end));
        c.Gain.push_back(std::strtod(end + 1, &end));
        c.Phase.push_back(std::strtod(end + 1, &end));
    }
    return c;
}

std::string Field(const LoopReading& r, double v) {
    return r.Found ? batch::FormatValue(v) : std::string();
}

// The open figures come from the model's "Open" button's pair (vE to vF), the closed ones from
// its "Closed" pair (vC to vF), each read from exactly the bins bode reports for that pair.
TEST(MarginsCommandTest, FiguresAreThoseOfTheBodeBinsOfTheButtonsPair) {
    RecordingSink sink;
    const CliResult open = Cli({"margins", Title, "--csv", "-"});
    ASSERT_EQ(open.Status, 0);
    const Columns o = Parse(Cli({"bode", Title, "--input", "vE", "--output", "vF"}).Out);
    const OpenLoopMargins m = MeasureOpenLoop(o.Hz, o.Gain, o.Phase);
    ASSERT_TRUE(m.Gain.Found && m.Phase.Found);
    EXPECT_EQ(open.Out, "Gain margin dB,Phase crossover Hz,Phase margin deg,Gain crossover Hz\n" +
                            Field(m.Gain, m.Gain.Value) + "," + Field(m.Gain, m.Gain.Hz) + "," +
                            Field(m.Phase, m.Phase.Value) + "," + Field(m.Phase, m.Phase.Hz) +
                            "\n");
    // A servo loop tuned as shipped: both margins comfortably positive.
    EXPECT_GT(m.Gain.Value, 6);
    EXPECT_GT(m.Phase.Value, 30);

    const CliResult closed = Cli({"margins", Title, "--closed", "--csv", "-"});
    ASSERT_EQ(closed.Status, 0);
    const Columns c = Parse(Cli({"bode", Title, "--input", "vC", "--output", "vF"}).Out);
    const ClosedLoopFigures f = MeasureClosedLoop(c.Hz, c.Gain);
    EXPECT_EQ(closed.Out, "Bandwidth Hz,Peak dB,Peak Hz\n" + Field(f.Bandwidth, f.Bandwidth.Hz) +
                              "," + Field(f.Peak, f.Peak.Value) + "," + Field(f.Peak, f.Peak.Hz) +
                              "\n");
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST(MarginsCommandTest, PrintsOneLineEachAndSaysWhatLiesOutsideTheBand) {
    RecordingSink sink;
    // A low-pass filter's gain never reaches 0 dB: no gain crossover.
    const CliResult filter =
        Cli({"margins", "9-1 Analog Filters", "--input", FilterIn, "--output", FilterOut});
    ASSERT_EQ(filter.Status, 0);
    const std::vector<std::string> lines = Lines(filter.Out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("Gain margin: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" dB at "), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "Phase margin: none in range");
    const CliResult csv = Cli({"margins", "9-1 Analog Filters", "--input", FilterIn, "--output",
                               FilterOut, "--csv", "-"});
    EXPECT_EQ(Lines(csv.Out).at(1).substr(Lines(csv.Out)[1].size() - 2), ",,");

    const CliResult closed = Cli({"margins", Title, "--closed"});
    ASSERT_EQ(closed.Status, 0);
    const std::vector<std::string> c = Lines(closed.Out);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].rfind("Bandwidth (-3 dB): ", 0), 0u) << c[0];
    EXPECT_EQ(c[1].rfind("Peak: ", 0), 0u) << c[1];
}

TEST(MarginsCommandTest, RefusesWhatBodeRefuses) {
    RecordingSink sink;
    EXPECT_EQ(Cli({"margins", "5-1 Aliasing"}).Status, 1);
    EXPECT_EQ(sink.Last(), "The model \"5-1 Aliasing\" has no analyzer.");
    EXPECT_EQ(Cli({"margins", Title, "--input", "vE"}).Status, 2);
    EXPECT_EQ(Cli({"margins", Title, "--tsample", "0"}).Status, 1);
    EXPECT_EQ(sink.Last(), "Sample Time must be > 0");
}

// Without a pair that measures the open loop, the figures would be those of whatever the
// analyzer measures (2-1's closed loop): the command says how to name the open loop instead.
TEST(MarginsCommandTest, RefusesAModelWithoutAnOpenLoopPairUnlessThePairIsNamed) {
    RecordingSink sink;
    for (const std::string title : {"2-1 PI+ Controller", "16-1 Cascade Position Loop"}) {
        SCOPED_TRACE(title);
        sink.Clear();
        const CliResult r = Cli({"margins", title});
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Out, "");
        ASSERT_EQ(sink.Boxes.size(), 1u);
        const std::string& text = sink.Boxes[0].Text;
        EXPECT_EQ(
            text.rfind("The model \"" + title + "\" has no measurement of the open loop: ", 0), 0u)
            << text;
        EXPECT_NE(text.find("Measure the open loop with --input VAR --output VAR, from the "
                            "loop's error to its feedback, or read the closed loop with --closed."),
                  std::string::npos)
            << text;
        EXPECT_EQ(Cli({"margins", title, "--closed", "--csv", "-"}).Status, 0);
    }
    sink.Clear();
    EXPECT_EQ(Cli({"margins", "2-1 PI+ Controller", "--input", "vE", "--output", "vF"}).Status, 0);
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
}
} // namespace
