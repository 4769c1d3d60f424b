// bode, margins and sweep --bode with --sine: the points of the analyzer's sine sweep as CSV,
// the figures read from them, and the options refused.

#include "cli/ZvCommands.h"
#include "cli/ZvSweep.h"
#include "instruments/xfer/LoopMargins.h"
#include "support/CliRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string Filters = "9-1 Analog Filters";
const std::string Pi = "3-1 PI Controller";

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');)
        fields.push_back(f);
    return fields;
}

using SineCommandsTest = CliFixture;

TEST_F(SineCommandsTest, BodeWritesOnePointPerFrequencyOfTheList) {
    const CliResult r =
        Cli({"bode", Filters, "--input", "vC", "--output", "vLP1", "--sine", "--from", "10", "--to",
             "1000", "--points-per-decade", "2", "--amplitude", "0.5", "--cycles", "4"});
    ASSERT_EQ(r.Status, 0) << r.Out;
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Hz,Gain dB,Phase deg,Distortion");
    const double hz[] = {10, 31.622776601683793, 100, 316.22776601683796, 1000};
    double previousGain = 1;
    for (std::size_t i = 0; i < 5; ++i) {
        const std::vector<std::string> f = Fields(lines[i + 1]);
        ASSERT_EQ(f.size(), 4u) << lines[i + 1];
        EXPECT_NEAR(std::strtod(f[0].c_str(), nullptr), hz[i], 1e-9 * hz[i]);
        // A 45 Hz low-pass: falling gain, lagging phase, a clean sine.
        const double gain = std::strtod(f[1].c_str(), nullptr);
        EXPECT_LT(gain, previousGain) << lines[i + 1];
        previousGain = gain;
        EXPECT_LT(std::strtod(f[2].c_str(), nullptr), 0) << lines[i + 1];
        EXPECT_LT(std::strtod(f[3].c_str(), nullptr), 1e-4) << lines[i + 1];
    }
    // At 45 / 10 of the corner the first-order lag is close to its asymptotes.
    EXPECT_NEAR(std::strtod(Fields(lines[5])[1].c_str(), nullptr), -26.95, 0.2);
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(SineCommandsTest, MarginsAreReadFromThePoints) {
    const std::vector<std::string> sine = {
        "--sine", "--from", "20", "--to", "500", "--points-per-decade", "20"};
    std::vector<std::string> margins = {"margins", Pi, "--csv", "-"};
    margins.insert(margins.end(), sine.begin(), sine.end());
    std::vector<std::string> bode = {"bode", Pi, "--input", "Error", "--output", "Feedback"};
    bode.insert(bode.end(), sine.begin(), sine.end());
    const CliResult m = Cli(margins), b = Cli(bode);
    ASSERT_EQ(m.Status, 0);
    ASSERT_EQ(b.Status, 0);
    std::vector<double> hz, gain, phase;
    const std::vector<std::string> rows = Lines(b.Out);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> f = Fields(rows[i]);
        hz.push_back(std::strtod(f[0].c_str(), nullptr));
        gain.push_back(std::strtod(f[1].c_str(), nullptr));
        phase.push_back(std::strtod(f[2].c_str(), nullptr));
    }
    const OpenLoopMargins expected = MeasureOpenLoop(hz, gain, phase);
    ASSERT_TRUE(expected.Gain.Found && expected.Phase.Found);
    const std::vector<std::string> lines = Lines(m.Out);
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<std::string> f = Fields(lines[1]);
    ASSERT_EQ(f.size(), 4u);
    EXPECT_DOUBLE_EQ(std::strtod(f[0].c_str(), nullptr), expected.Gain.Value);
    EXPECT_DOUBLE_EQ(std::strtod(f[1].c_str(), nullptr), expected.Gain.Hz);
    EXPECT_DOUBLE_EQ(std::strtod(f[2].c_str(), nullptr), expected.Phase.Value);
    EXPECT_DOUBLE_EQ(std::strtod(f[3].c_str(), nullptr), expected.Phase.Hz);
}

TEST_F(SineCommandsTest, SweepGivesEachPointTheBodeOfItsConstants) {
    std::ostringstream out, log;
    const int status = batch::SweepCommand({"sweep",
                                            Filters,
                                            "--vary",
                                            "1-Pole Freq=20,80",
                                            "--jobs",
                                            "2",
                                            "--bode",
                                            "--input",
                                            "vC",
                                            "--output",
                                            "vLP1",
                                            "--sine",
                                            "--from",
                                            "10",
                                            "--to",
                                            "100",
                                            "--points-per-decade",
                                            "1",
                                            "--cycles",
                                            "3"},
                                           out, log);
    ASSERT_EQ(status, 0) << log.str();
    std::string expected = "1-Pole Freq,Hz,Gain dB,Phase deg,Distortion\n";
    for (const char* f : {"20", "80"}) {
        const CliResult b = Cli({"bode", Filters, "--set", std::string("1-Pole Freq=") + f,
                                 "--input", "vC", "--output", "vLP1", "--sine", "--from", "10",
                                 "--to", "100", "--points-per-decade", "1", "--cycles", "3"});
        ASSERT_EQ(b.Status, 0);
        const std::vector<std::string> rows = Lines(b.Out);
        ASSERT_EQ(rows.size(), 3u);
        for (std::size_t i = 1; i < rows.size(); ++i)
            expected += std::string(f) + ',' + rows[i] + '\n';
    }
    EXPECT_EQ(out.str(), expected);
}

TEST_F(SineCommandsTest, RefusesSineOptionsAloneAndSettingsTheSetUpRefuses) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"bode", Pi, "--cycles", "3"}, 2},
        {{"margins", Pi, "--from", "3"}, 2},
        {{"sweep", Pi, "--vary", "KP=1,2", "--until", "1", "--sine"}, 2},
        {{"sweep", Pi, "--vary", "KP=1,2", "--until", "1", "--to", "9"}, 2},
        {{"bode", Pi, "--sine", "--amplitude", "-1"}, 1},
        {{"bode", Pi, "--sine", "--to", "60000"}, 1},
        {{"bode", Pi, "--sine", "--points-per-decade", "2.5"}, 1},
    };
    for (const Case& c : cases) {
        std::ostringstream out, log;
        const int status =
            c.args[0] == "sweep" ? batch::SweepCommand(c.args, out, log) : batch::Main(c.args, out);
        EXPECT_EQ(status, c.status) << c.args.back();
        EXPECT_EQ(out.str(), "") << c.args.back();
    }
    // The refusals of the set-up are the analyzer's own boxes.
    ASSERT_EQ(sink.Boxes.size(), 3u);
    EXPECT_EQ(sink.Boxes[0].Text, "Sine Amplitude must be > 0");
    EXPECT_EQ(sink.Boxes[1].Text, "To Frequency must be < 50000 Hz, half the solver's rate");
}

} // namespace
