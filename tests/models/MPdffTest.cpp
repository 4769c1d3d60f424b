#include "ModelRig.h"

#include "blocks/ZvContinuous.h"
#include "blocks/ZvSampled.h"
#include "models/MPdff.h"
#include "models/MTachEncoder.h"
#include "support/RecordingSink.h"

#include <algorithm>
#include <cmath>
#include <complex>

using namespace model_rig;

namespace {
const char* const Title = "2-1 PI+ Controller";
const double RpmFactor = 9.549296748407162;

struct Pdff : ::testing::Test {
    RecordingSink sink;
    std::unique_ptr<ZvModel> owner = Load(Title);
    MPdff& m = dynamic_cast<MPdff&>(*owner);
};

// Overshoot in percent of the 20 RPM step of the square command at 0.25 s.
double Overshoot(double kvfr) {
    auto run = Load(Title);
    auto& model = dynamic_cast<MPdff&>(*run);
    model.KVFR->SetValue(kvfr);
    RunUntil(model, 0.25);
    double peak = -1e9;
    RunUntil(model, 0.375, [&] { peak = std::max(peak, model.V.vM->Value * RpmFactor); });
    return (peak - 10) / 20 * 100;
}
} // namespace

TEST_F(Pdff, BuildsWithItsConstantsVariablesAndInstruments) {
    ExpectConstants(*m.Bench, {{"KVP", "", 0.72, 0, 100},
                               {"KVI", "", 100, 0, 10000},
                               {"KVFR", "%", 65, -100, 200},
                               {"KT", "Nm/Amp", 1.0, 0.1, 10},
                               {"J", "kg-m^2", 0.002, 0.0001, 0.01},
                               {"TSample", "sec", 0.00025, 1e-05, 0.01}});
    ExpectVariables(*m.Bench, "sec", 0.02,
                    {{"vC", "RPM", 10, 20, RpmFactor, true, false},
                     {"vM", "RPM", 5, 0, RpmFactor, false, true},
                     {"vE", "RPM", 5, 0, RpmFactor, false, false},
                     {"vF", "RPM", 10, -20, RpmFactor, true, false},
                     {"pM", "Revs", 1, 0, 6.2831852, false, true},
                     {"pF", "Revs", 10, -20, 0.15915494580678602, false, false},
                     {"iC", "Amps", 5, 0, 1.0, false, false},
                     {"iF", "Amps", 5, 0, 1.0, false, false},
                     {"tM", "Nm", 1, 0, 1.0, false, false}});
    ExpectAnalyzer(*m.Bench, 13, 10, 0.0005, {});
    ExpectGenerators(*m.Bench, {{"MainWaveGen", "Waveform Generator", 10, 4, ZvWave::Square, 50}});
    ExpectMainScope(*m.Bench, false, "vC");
    EXPECT_EQ(m.Clock->GetTSample(), 0.00025);
    EXPECT_EQ(m.CurrentLoop->FreqHz, 800);
    EXPECT_EQ(m.BitmapFile, "Lamx02-01.bmp");
    EXPECT_EQ(m.TextFile, "Lamx02-01.txt");
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(Pdff, FullFeedForwardRatioIsThePlainPIOfTheDigitalPIModel) {
    // 4-1 with no calculation delay, its encoder unquantized and a 4 Hz command is the same
    // loop around a plain PI.
    m.KVFR->SetValue(100);
    auto other = Load("4-1 Digital PI Controller");
    auto& pi = dynamic_cast<MTachEncoder&>(*other);
    pi.TCalc->SetValue(0);
    pi.WaveGen->SetFreqHz(4);
    double largest = 0;
    double difference = 0;
    while (m.GetTime() < 0.5) {
        RunUntil(m, m.GetTime() + 1e-9);
        RunUntil(pi, m.GetTime());
        ASSERT_EQ(pi.GetTime(), m.GetTime());
        largest = std::max(largest, std::fabs(m.V.vF->Value));
        difference = std::max(difference, std::fabs(m.V.vF->Value - pi.V.vF->Value));
    }
    EXPECT_GT(largest, 10 / RpmFactor);
    EXPECT_LE(difference, 1e-12 * largest);
}

TEST_F(Pdff, LowerFeedForwardRatioReducesOvershoot) {
    // The continuous loop 360 (kf s + 100) / (s^2 + 360 s + 36000) overshoots by 14.5 %,
    // 1.3 % and 0.008 % for kf = 1, 0.65 and 0; sampling and the current loop add a little.
    const double full = Overshoot(100);
    const double usual = Overshoot(65);
    const double none = Overshoot(0);
    EXPECT_GT(full, 12);
    EXPECT_LT(full, 20);
    EXPECT_GT(usual, 0.1);
    EXPECT_LT(usual, 2);
    EXPECT_LT(none, 0.05);
    EXPECT_LT(usual, full);
    EXPECT_LT(none, usual);
}

TEST_F(Pdff, ClosedLoopFollowsTheContinuousPIPlusAtLowFrequency) {
    // No pair is defined: the closed loop is chosen by name. The lowest bin is left out; it
    // reads half a decibel high from leakage.
    ASSERT_TRUE(m.Xfer->SelectPair("vC", "vF"));
    ASSERT_TRUE(Measure(m, *m.Xfer));
    ExpectResponse(
        *m.Xfer, 2, 6,
        [](std::complex<double> s) {
            return 360.0 * (0.65 * s + 100.0) / (s * s + 360.0 * s + 36000.0);
        },
        0.3, 1.5);
}
