/*
 * Checks a model with two low-pass filters and a notch, first as built and then by its measured
 * frequency response. The response tests run a measurement, select a channel pair and compare
 * corner frequencies or bin gains with the analytic curve in NotchGain. Selecting another pair
 * reuses the finished measurement, while a changed constant needs a new one.
 */
#include "models/MAnalogFilters.h"

#include "ModelRig.h"
#include "blocks/ZvWave.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/xfer/XferMeasurement.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace model_rig;

namespace {

class AnalogFilters : public ModelTest<MAnalogFilters> {
protected:
    AnalogFilters() : ModelTest("9-1 Analog Filters") {}

    // |(s^2 + w0^2) / (s^2 + 2 zeta w0 s + w0^2)| at s = j 2 pi f.
    static double NotchGain(double f, double f0, double zeta) {
        // Dividing through by w0^2 leaves only the ratio r. For f = 20, f0 = 40 and zeta = 0.707,
        // r is 0.5 and the gain 0.75 / 1.031, about 0.73 or -2.8 dB.
        const double r = f / f0;
        return std::fabs(1 - r * r) / std::hypot(1 - r * r, 2 * zeta * r);
    }
};

TEST_F(AnalogFilters, BuildsWithItsConstantsVariablesAndInstruments) {
    ExpectConstants(*m->Bench, {
                                   {"1-Pole Freq", "Hz", 45, 0, 10000, {}},
                                   {"2-Pole Freq", "Hz", 45, 0, 10000, {}},
                                   {"2-Pole Zeta", "", 0.707, 0, 10, {}},
                                   {"Notch Freq", "Hz", 40, 0, 10000, {}},
                                   {"Notch Zeta", "", 0.707, 0, 1, {}},
                               });
    ExpectVariables(*m->Bench, "sec", 0.01,
                    {
                        {"vC", "volts", 1, 0, 1.0, true, false},
                        {"vLP1", "volts", 1, 0, 1.0, true, false},
                        {"vLP2", "volts", 1, 0, 1.0, false, false},
                        {"vNotch", "volts", 1, 0, 1.0, false, false},
                    });
    EXPECT_EQ(static_cast<RK*>(m->Solver)->StepSize, 5e-5);
    EXPECT_EQ(Names(m->Bench->Xfers), std::vector<std::string>{"MainXFer"});
    ExpectAnalyzer(*m->Bench, 13, 10, 0.0005, {});
    ExpectSelectedPair(*m->Xfer, "vC", "vLP1");
    // A quarter of the sample rate: 0.25 / 0.0005.
    EXPECT_EQ(m->Xfer->FreqMax, 500);
    ExpectGenerators(*m->Bench, {{"MainWaveGen", "Waveform Generator", 1, 50, 1, 50}});
    ExpectMainScope(*m->Bench, false, "vC");
    EXPECT_EQ(m->Scope->Trigger->GetPosition(), 20);
    EXPECT_EQ(m->BitmapFile, "");
    EXPECT_EQ(m->TextFile, "Lamx09-01.txt");
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(AnalogFilters, TheSquareCommandReachesBothFilters) {
    RunUntil(*m, 2.0);
    // The magnitude is taken so that either polarity of the square passes.
    EXPECT_GT(std::fabs(m->vLP1->Value), 0.5);
    EXPECT_NE(m->vNotch->Value, 0.0);
}

TEST_F(AnalogFilters, AnalyzerFindsTheLowPassCornersAndTheNotch) {
    ASSERT_TRUE(Measure(*m, *m->Xfer));
    XferMeasurement& x = *m->Xfer;

    // The current selection: vC to vLP1. The analyzer's held excitation lowers the corners of
    // the measured filters by about 0.3 %.
    EXPECT_NEAR(CrossingHz(x, HalfPowerDb), 45, 0.3);
    ASSERT_TRUE(x.SelectPair("vC", "vLP2"));
    EXPECT_NEAR(CrossingHz(x, HalfPowerDb), 45, 0.3);

    ASSERT_TRUE(x.SelectPair("vC", "vNotch"));
    // Truncation gives the bin just below the notch. With 1024 points at 0.0005 s, 40 * 0.512 =
    // 20.48, so bins 20 and 21 lie at about 39.1 and 41.0 Hz. The ideal gain at exactly 40 Hz is
    // zero, which has no finite decibel value.
    const int below = static_cast<int>(40 * x.Points * x.tSample);
    for (int k : {below, below + 1}) {
        SCOPED_TRACE(k);
        EXPECT_LT(x.BinGain(0, k), -25);
        EXPECT_NEAR(x.BinGain(0, k), Db(NotchGain(x.BinFrequency(k), 40, 0.707)), 2);
    }
    // A decade either side of the notch, r = 0.1 and r = 10 give the same gain, about -0.09 dB.
    // The curve is flat here, so the tolerance can be far tighter than beside the notch.
    for (double f : {4.0, 400.0})
        EXPECT_NEAR(x.BinGain(0, BinAt(x, f)),
                    Db(NotchGain(x.BinFrequency(BinAt(x, f)), 40, 0.707)), 0.1)
            << f;
}

TEST_F(AnalogFilters, NotchWidthFollowsItsDamping) {
    // The lower half-power point of the notch lies at f0 (sqrt(zeta^2 + 1) - zeta).
    for (double zeta : {0.1, 0.707, 1.0}) {
        SCOPED_TRACE(zeta);
        // Set before Measure, so that the measurement is taken with the new damping.
        m->NotchZeta->SetValue(zeta);
        ASSERT_TRUE(Measure(*m, *m->Xfer));
        ASSERT_TRUE(m->Xfer->SelectPair("vC", "vNotch"));
        // Half power means 1 - r^2 = 2 zeta r, whose positive root is this factor. The edge falls
        // from about 36.2 Hz at zeta 0.1 to 16.6 Hz at zeta 1.
        const double lowerEdge = 40 * (std::sqrt(zeta * zeta + 1) - zeta);
        EXPECT_NEAR(CrossingHz(*m->Xfer, HalfPowerDb), lowerEdge, 0.02 * lowerEdge);
        // A second point on the curve, at half the notch frequency; for zeta 1 the gain there is
        // 0.75 / 1.25 = 0.6, about -4.4 dB.
        const int k = BinAt(*m->Xfer, 20);
        EXPECT_NEAR(m->Xfer->BinGain(0, k), Db(NotchGain(m->Xfer->BinFrequency(k), 40, zeta)),
                    0.15);
    }
}

} // namespace
