// Whole measurements on systems whose responses are known: the analyzer excites the test
// model, records it, and must find the response the model was built with.

#include "support/XferTestBench.h"

#include "instruments/xfer/XferMeasurement.h"

#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

class XferResponseTest : public ::testing::Test {
protected:
    void Measure() {
        m.Start();
        ASSERT_TRUE(b.RunMeasurement());
        ASSERT_TRUE(m.MeasurementComplete());
    }
    std::vector<float> Record(const char* name) const {
        const ZvXferChannel& c = *m.FindChannel(name);
        return std::vector<float>(c.Re[0].get(), c.Re[0].get() + c.Points);
    }

    RecordingSink sink;
    XferTestBench b;
    XferMeasurement& m = *b.Measurement;
};

TEST_F(XferResponseTest, GainOfTwoIsFoundInEveryBin) {
    Measure();
    ASSERT_TRUE(m.SelectPair("u", "z"));
    ASSERT_EQ(m.BinCount(), 512);
    for (int k = 1; k <= m.BinCount(); ++k) {
        EXPECT_NEAR(m.BinGain(0, k), 20 * std::log10(2.0), 1e-9) << "bin " << k;
        EXPECT_NEAR(m.BinPhase(0, k), 0, 1e-9) << "bin " << k;
    }
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST(XferLowPass, FirstOrderLowPassWithinMaskUpTo40PercentOfNyquist) {
    struct Case {
        const char* timing;
        double step;
        double tSample;
        double gainDb;
        double phaseDeg;
    };
    const Case cases[] = {
        // Both exact in binary: every instant and every change of the command falls on a
        // solver step, and the measurement is exact to single precision.
        {"binary", 1.0 / 131072, 1.0 / 1024, 0.001, 0.01},
        // The models' decimal times: the running sums put about two instants in three one
        // solver step late, and the command's change with them, which blurs the upper bins.
        {"decimal", 1e-5, 0.001, 0.5, 3.0},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        XferTestBench b(10, c.step);
        XferMeasurement& m = *b.Measurement;
        m.SetTSample(c.tSample);
        m.Start();
        ASSERT_TRUE(b.RunMeasurement()) << c.timing;
        ASSERT_TRUE(m.SelectPair("u", "y"));
        const double nyquist = 0.5 / m.tSample;
        double worstGain = 0, worstPhase = 0;
        for (int k = 1; m.BinFrequency(k) <= 0.4 * nyquist; ++k) {
            const std::complex<double> h = HeldLowPass(m.BinFrequency(k), m.tSample, b.Tau);
            worstGain =
                std::max(worstGain, std::fabs(m.BinGain(0, k) - 20 * std::log10(std::abs(h))));
            worstPhase = std::max(
                worstPhase, std::fabs(m.BinPhase(0, k) - std::arg(h) * 180 / std::numbers::pi));
        }
        EXPECT_LT(worstGain, c.gainDb) << c.timing;
        EXPECT_LT(worstPhase, c.phaseDeg) << c.timing;
        // At the corner: 3 dB and 45 degrees of the lag itself; the hold adds little there.
        const int corner = static_cast<int>(std::lround(50 * m.Points * m.tSample));
        EXPECT_NEAR(m.BinGain(0, corner), -3.0, 0.1) << c.timing;
        EXPECT_NEAR(m.BinPhase(0, corner), -45.0, 1.0) << c.timing;
        EXPECT_TRUE(sink.Boxes.empty()) << c.timing;
    }
}

TEST_F(XferResponseTest, RunsWithAStartZeroTimeRepeatTheSameRecord) {
    m.SetOrder(8);
    Measure();
    const std::vector<float> first = Record("u");
    b.RunFor(0.3);
    Measure();
    EXPECT_EQ(Record("u"), first);

    // Without one the noise goes on from where the last measurement left it.
    m.SetTStartDelay(0);
    b.RunFor(0.3);
    Measure();
    EXPECT_NE(Record("u"), first);
}

TEST_F(XferResponseTest, SpectrumModeShowsTheOutputsOwnSpectrum) {
    b.RunFor(0.01);
    m.SetSpectrum(true);
    ASSERT_TRUE(b.RunMeasurement());
    ASSERT_TRUE(m.MeasurementComplete());
    EXPECT_EQ(b.ExcitingEvaluations, 0);
    EXPECT_EQ(m.FindChannel("u")->GetGain(0, 1), -200) << "no excitation reached the model";

    // A constant 1 sums the window: exactly N at bin 0.
    ZvXferChannel& constant = *m.FindChannel("c");
    EXPECT_NEAR(constant.GetGain(0, 0), 20 * std::log10(1024.0), 1e-9);

    // A sine of amplitude 3 on bin 64: the window's mean is 1, so the peak is 3 N / 2.
    ASSERT_TRUE(m.SelectPair("u", "s"));
    const int peak = 64;
    ASSERT_DOUBLE_EQ(m.BinFrequency(peak), b.SineHz);
    EXPECT_NEAR(m.BinGain(0, peak), 20 * std::log10(3.0 * 1024 / 2), 0.05);
    EXPECT_NEAR(m.GetGainAt(0, peak), m.BinGain(0, peak), 1e-12);
    for (int k = 1; k <= m.BinCount(); ++k) {
        if (std::abs(k - peak) < 8) continue;
        EXPECT_LT(m.BinGain(0, k), m.BinGain(0, peak) - 40) << "bin " << k;
    }
}

} // namespace

// A read of the current trace while it is being recorded (a find pressed during a run, say)
// must not transform the half-filled record in place.
TEST(XferReadWhileMeasuring, LeavesTheRecordAsAnUndisturbedRunTakesIt) {
    RecordingSink sink;
    XferTestBench quiet(8), disturbed(8);
    for (XferTestBench* b : {&quiet, &disturbed})
        b->Measurement->Start();
    ASSERT_TRUE(quiet.RunMeasurement());
    XferMeasurement& m = *disturbed.Measurement;
    int reads = 0;
    while (m.IsMeasuring()) {
        disturbed.model.Advance();
        if (m.SampleIndex > 0 && m.SampleIndex % 50 == 0 && m.IsMeasuring()) {
            EXPECT_EQ(m.GetGainAt(0, 3.5), 0);
            EXPECT_EQ(m.GetPhaseAt(0, 3.5), 0);
            EXPECT_EQ(m.BinGain(0, 3), 0);
            EXPECT_EQ(m.InputChannel->Status[0], ZvXferChannel::Raw);
            ++reads;
        }
    }
    EXPECT_GT(reads, 0);
    ASSERT_TRUE(m.MeasurementComplete());
    for (const char* name : {"u", "y"}) {
        const ZvXferChannel& a = *quiet.Measurement->FindChannel(name);
        const ZvXferChannel& b = *m.FindChannel(name);
        EXPECT_TRUE(std::equal(a.Re[0].get(), a.Re[0].get() + a.Points, b.Re[0].get())) << name;
    }
    EXPECT_EQ(m.BinGain(0, 3), quiet.Measurement->BinGain(0, 3));
    EXPECT_TRUE(sink.Boxes.empty());
}
