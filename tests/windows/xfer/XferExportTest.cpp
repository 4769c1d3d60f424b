// The analyzer's Export Data: the shown curves as plotted, in the command line's CSV
// conventions, written through the safe write to the file the user chose.

#include "support/XferWinRig.h"

#include "support/CliRun.h"
#include "support/RecordingSink.h"
#include "support/ScriptedHost.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdlib>
#include <sstream>

namespace {

std::string Written(TZvXferF& x) {
    std::ostringstream out;
    x.WriteShownCurves(out);
    return out.str();
}

// Gain 5 and phase atan(0.5) in every bin of the current curve, 0.5 and 0 in the red memory.
class XferExportTest : public ::testing::Test {
protected:
    XferExportTest() {
        r.Fill([](int) { return std::polar(0.5, 0.0); });
        x.Measurement.StoreToMemory(1);
        r.Fill([](int) { return std::polar(5.0, std::atan(0.5)); });
        r.ShowCurrent();
    }
    RecordingSink sink;
    XferWinRig r;
    TZvXferF& x = *r.X;
};

TEST_F(XferExportTest, ShownCurvesInThePlottedBandWithExactNumbers) {
    std::vector<std::string> lines = Lines(Written(x));
    EXPECT_EQ(lines.at(0), "Hz,Current Gain (dB),Current Phase (deg)");
    // Bins at 1 Hz from 1 Hz up to half the record's rate, all inside 1 to 1000 Hz.
    ASSERT_EQ(lines.size(), 1u + 512u);
    for (int k : {1, 200, 512}) {
        char* end = nullptr;
        const char* line = lines[k].c_str();
        EXPECT_EQ(std::strtod(line, &end), x.Measurement.BinFrequency(k));
        EXPECT_EQ(std::strtod(end + 1, &end), x.Measurement.BinGain(0, k));
        EXPECT_EQ(std::strtod(end + 1, &end), x.Measurement.BinPhase(0, k));
    }

    // A narrower band and a shown memory: both curves, only the bins plotted.
    x.Measurement.SetFreqMax(100);
    x.Measurement.SetFreqMin(10);
    x.TraceBox(1).UserClick();
    lines = Lines(Written(x));
    EXPECT_EQ(lines.at(0), "Hz,Current Gain (dB),Current Phase (deg),Red Trace Gain (dB),"
                           "Red Trace Phase (deg)");
    ASSERT_EQ(lines.size(), 1u + 91u);
    EXPECT_EQ(lines[1].substr(0, lines[1].find(',')), "10");
    const std::string memory = lines[1].substr(lines[1].rfind(',', lines[1].rfind(',') - 1) + 1);
    char* end = nullptr;
    EXPECT_EQ(std::strtod(memory.c_str(), &end), x.Measurement.BinGain(1, 10));
    EXPECT_NEAR(std::strtod(memory.c_str(), nullptr), -6.0206, 1e-4) << "a gain of 0.5";
    EXPECT_EQ(std::strtod(end + 1, nullptr), x.Measurement.BinPhase(1, 10));
}

TEST_F(XferExportTest, TheChosenFileGetsTheseBytesThroughTheSafeWrite) {
    SaveDialogHost host;
    TestFolder folder;
    host.Path = folder.Path("bode.csv");
    x.MIExportDataClick();
    EXPECT_EQ(Slurp(host.Path), Written(x));
    EXPECT_TRUE(sink.Boxes.empty());

    host.Path = folder.Path("missing/bode.csv");
    x.MIExportDataClick();
    ASSERT_EQ(sink.Boxes.size(), 1u);
    EXPECT_EQ(sink.Last().rfind("Cannot write " + host.Path + ": ", 0), 0u) << sink.Last();
}

} // namespace
