// Averaged measurements: several records in a row, each with fresh noise, give the H1 estimate
// and the coherence of each bin.

#include "support/XferTestBench.h"

#include "instruments/xfer/XferMeasurement.h"

#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The binary timing of the test bench: every instant falls on a solver step, so a single
// record is exact to single precision and an average must be as close.
class XferAverageTest : public ::testing::Test {
protected:
    XferAverageTest() : b(10, 1.0 / 131072) { m.SetTSample(1.0 / 1024); }
    void Measure(int averages) {
        ASSERT_TRUE(m.SetAverages(averages));
        m.Start();
        ASSERT_TRUE(b.RunMeasurement());
        ASSERT_TRUE(m.MeasurementComplete());
    }
    std::vector<float> Spectrum(const char* name) {
        ZvXferChannel& c = *m.FindChannel(name);
        c.EnsureSpectrum(0);
        return std::vector<float>(c.Re[0].get(), c.Re[0].get() + c.Points);
    }

    RecordingSink sink;
    XferTestBench b;
    XferMeasurement& m = *b.Measurement;
};

TEST_F(XferAverageTest, AveragedLowPassIsExactWithFullCoherence) {
    Measure(8);
    ASSERT_TRUE(m.SelectPair("u", "y"));
    EXPECT_TRUE(m.Averaged(0));
    EXPECT_EQ(m.RecordsDone, 8);
    const double nyquist = 0.5 / m.tSample;
    for (int k = 1; m.BinFrequency(k) <= 0.4 * nyquist; ++k) {
        const std::complex<double> h = HeldLowPass(m.BinFrequency(k), m.tSample, b.Tau);
        EXPECT_NEAR(m.BinGain(0, k), 20 * std::log10(std::abs(h)), 0.001) << "bin " << k;
        EXPECT_NEAR(m.BinPhase(0, k), std::arg(h) * 180 / std::numbers::pi, 0.01) << "bin " << k;
        EXPECT_GT(m.BinCoherence(0, k), 0.99) << "bin " << k;
        EXPECT_LE(m.BinCoherence(0, k), 1.0 + 1e-12) << "bin " << k;
    }
    // A gain of two: H1 is 2 exactly enough, and so is the coherence 1.
    ASSERT_TRUE(m.SelectPair("u", "z"));
    for (int k = 1; k <= m.BinCount(); k += 37) {
        EXPECT_NEAR(m.BinGain(0, k), 20 * std::log10(2.0), 1e-6) << "bin " << k;
        EXPECT_NEAR(m.BinCoherence(0, k), 1, 1e-6) << "bin " << k;
    }
    EXPECT_TRUE(sink.Boxes.empty());
}

// The sine s has nothing to do with the excitation: it is no response to it at all.
TEST_F(XferAverageTest, AnUnrelatedSignalHasLowCoherence) {
    Measure(16);
    ASSERT_TRUE(m.SelectPair("u", "s"));
    const int sineBin = static_cast<int>(std::lround(b.SineHz * m.Points * m.tSample));
    EXPECT_LT(m.BinCoherence(0, sineBin), 0.2);
    // With one record every bin looks like a response.
    Measure(1);
    EXPECT_FALSE(m.Averaged(0));
    EXPECT_EQ(m.BinCoherence(0, sineBin), 1);
}

TEST_F(XferAverageTest, EachRecordHasFreshNoiseAndProgressCountsThemAll) {
    Measure(1);
    const std::vector<float> single = Spectrum("u");
    ASSERT_TRUE(m.SetAverages(4));
    m.Start();
    int progressAfterFirst = -1;
    while (m.IsMeasuring()) {
        b.model.Advance();
        if (m.RecordsDone == 1 && progressAfterFirst < 0) progressAfterFirst = m.ProgressPercent();
    }
    ASSERT_TRUE(m.MeasurementComplete());
    // One record of four done, and the next one's start zero time counted as begun (as a single
    // measurement counts its own): 32 %.
    EXPECT_EQ(progressAfterFirst, 32);
    EXPECT_NE(Spectrum("u"), single) << "the last of four records repeats the first";
}

// A memory keeps the average it was given; another input than the averaged one reads the
// last record alone.
TEST_F(XferAverageTest, MemoriesKeepTheAverage) {
    Measure(8);
    ASSERT_TRUE(m.SelectPair("u", "s"));
    const double coherence = m.BinCoherence(0, 20);
    ASSERT_LT(coherence, 0.99);
    m.StoreToMemory(1);
    Measure(1);
    EXPECT_TRUE(m.Averaged(1));
    EXPECT_FALSE(m.Averaged(0));
    EXPECT_EQ(m.BinCoherence(1, 20), coherence);

    ASSERT_TRUE(m.SelectPair("z", "y"));
    EXPECT_FALSE(m.Averaged(1));
    EXPECT_EQ(m.BinCoherence(1, 20), 1);
}

TEST_F(XferAverageTest, AveragesOutsideOneToSixtyFourAreRefused) {
    for (int n : {0, -1, 65}) {
        sink.Clear();
        EXPECT_FALSE(m.SetAverages(n)) << n;
        EXPECT_EQ(sink.Last(), "Averages must be from 1 to 64") << n;
    }
    EXPECT_EQ(m.Averages, 1);
    EXPECT_TRUE(m.SetAverages(64));
}

} // namespace
