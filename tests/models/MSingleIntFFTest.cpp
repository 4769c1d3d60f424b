/*
 * Checks the feed-forward velocity loop "8-1 Feed-forward" in the time domain and in the frequency
 * domain. RampErrorRms builds a separate model for each setting and reduces its following error to
 * one number, so settings can be compared with each other. The other tests use the fixture's model
 * to check its defaults, its inverse current loop and its measured closed-loop response.
 */
#include "ModelRig.h"

#include "blocks/ZvSampled.h"
#include "models/MSingleIntFF.h"
#include "support/RecordingSink.h"

#include <cmath>
#include <complex>

using namespace model_rig;

namespace {
const char* const Title = "8-1 Feed-forward";
const double RpmFactor = 9.549296748407162;

// The order of the members matters: the sink has to exist before Load so that boxes raised while
// loading are recorded, and m refers to the object that owner holds. The cast to a reference
// throws if the title builds another type.
struct FeedForward : ::testing::Test {
    RecordingSink sink;
    std::unique_ptr<ZvModel> owner = Load(Title);
    MSingleIntFF& m = dynamic_cast<MSingleIntFF&>(*owner);
};

// RMS of vC - vM in rad/s over the second period of a 10 Hz, 10 RPM triangle command.
double RampErrorRms(double kvf, int useInverse) {
    // A new model for each call keeps one setting's integral and motor state out of the next.
    auto run = Load(Title);
    auto& model = dynamic_cast<MSingleIntFF&>(*run);
    model.KVF->SetValue(kvf);
    model.UseInvPC->SetIndex(useInverse);
    model.WaveGen->SetWaveform(ZvWave::Triangle);
    // The first period runs without the callback, so the start from rest does not enter the error.
    RunUntil(model, 0.1);
    double sum = 0;
    int n = 0;
    RunUntil(model, 0.2, [&] {
        const double e = model.V.vC->Value - model.V.vM->Value;
        sum += e * e;
        ++n;
    });
    // The mean is taken over callbacks, not weighted by time. The second run has to advance at
    // least once, or n stays zero.
    return std::sqrt(sum / n);
}
} // namespace

TEST_F(FeedForward, BuildsWithItsConstantsVariablesAndInstruments) {
    ExpectConstants(*m.Bench, {{"KVP", "", 0.72, 0, 1000},
                               {"KVI", "", 100, 0, 10000},
                               {"KVF", "%", 0, -100, 100},
                               {"CLoop", "Hz", 800, 100, 10000},
                               {"TSample", "Sec", 0.00025, 0.0001, 100},
                               {"TCalc", "%", 65, 0, 95},
                               {"KT-Est", "Nm/Amp", 1.0, 0.1, 10},
                               {"J-Est", "kg-m^2", 0.002, 1e-06, 1},
                               {"KT", "Nm/Amp", 1.0, 0.1, 10},
                               {"J", "kg-m^2", 0.002, 1e-06, 1},
                               {"Use Inv. PC", "", 0, 0, 0, {"No", "Yes"}},
                               {"CLoop-Est", "Hz", 800, 100, 10000},
                               {"Feedback", "", 1, 0, 0, {"Tach", "Encoder"}}});
    ExpectVariables(*m.Bench, "sec", 0.02,
                    {{"vC", "RPM", 10, 20, RpmFactor, true, false},
                     {"vM", "RPM", 5, 0, RpmFactor, false, true},
                     {"vE", "RPM", 5, 0, RpmFactor, false, false},
                     {"vF", "RPM", 10, -20, RpmFactor, true, false},
                     {"pM", "Revs", 1, 0, 6.2831852, false, true},
                     {"pF", "Revs", 1, 0, 57.295780490442965, false, false},
                     {"iC", "Amps", 5, 0, 1.0, false, false},
                     {"iF", "Amps", 5, 0, 1.0, false, false},
                     {"tM", "Nm", 1, 0, 1.0, false, false}});
    ExpectAnalyzer(*m.Bench, 14, 10, 0.0005, {{1, "Closed", "vC", "vF"}, {2, "Open", "vE", "vF"}});
    ExpectSelectedPair(*m.Xfer, "vC", "vF");
    ExpectGenerators(*m.Bench, {{"MainWaveGen", "Waveform Generator", 10, 10, ZvWave::Square, 50}});
    ExpectMainScope(*m.Bench, false, "vC");
    // The inverse current loop: poles at 2 kHz, zeros at "CLoop-Est", both damped 0.707.
    EXPECT_EQ(m.InversePC->W, 2000 * 6.2831852);
    // The estimate is held in rad/s: 800 Hz becomes about 5026.5.
    EXPECT_EQ(m.InversePC->WZ, 800 * 6.2831852);
    EXPECT_EQ(m.InversePC->ZetaP, 0.707);
    EXPECT_EQ(m.InversePC->ZetaZ, 0.707);
    EXPECT_EQ(m.BitmapFile, "Lamx08-01.bmp");
    EXPECT_EQ(m.TextFile, "Lamx08-01.txt");
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(FeedForward, AccelerationFeedForwardReducesTheFollowingErrorOfARamp) {
    // Here pi is the error of the PI loop alone, not the number. The estimates KT-Est and J-Est
    // default to the true KT and J, so 100 percent feed-forward asks for exactly the current the
    // ramp needs. For a slope of 400 RPM/s, or 41.9 rad/s^2, that is 0.002 * 41.9 = 0.084 A.
    const double pi = RampErrorRms(0, 0);
    // Without feed-forward the inverse current loop is stepped but not used.
    EXPECT_EQ(RampErrorRms(0, 1), pi);
    const double half = RampErrorRms(50, 0);
    const double full = RampErrorRms(100, 0);
    const double advanced = RampErrorRms(100, 1);
    EXPECT_GT(pi, 0.05);
    // The error falls in proportion to KVF, so half the feed-forward should leave about half of
    // it. The remainder at full feed-forward comes largely from lag, which the inverse current
    // loop then reduces further.
    EXPECT_NEAR(half, 0.5 * pi, 0.1 * pi);
    EXPECT_LT(full, 0.25 * pi);
    EXPECT_LT(advanced, 0.95 * full);
}

TEST_F(FeedForward, InverseCurrentLoopFollowsItsEstimate) {
    m.CLoopEst->SetValue(400);
    RunUntil(m, 0.001);
    // The run of 0.001 s gives the changed constant time to reach the block, whose zeros move from
    // 5026.5 to about 2513.3 rad/s.
    EXPECT_EQ(m.InversePC->WZ, 400 * 2.0 * 3.1415926);
}

TEST_F(FeedForward, ClosedLoopFollowsTheContinuousPIAtLowFrequency) {
    // KVP KT / J = 360 and KVI = 100: 360 (s + 100) / (s^2 + 360 s + 36000), with a little
    // more lag from the calculation delay, the sampling and the current loop. The lowest bin
    // is left out; it reads high from leakage.
    ASSERT_TRUE(Measure(m, *m.Xfer));
    // KVP KT / J is 0.72 * 1 / 0.002 = 360, and 360 * 100 gives the 36000. At s = 0 the ratio is
    // 1, so the response starts from 0 dB.
    ExpectResponse(
        *m.Xfer, 2, 6,
        [](std::complex<double> s) { return 360.0 * (s + 100.0) / (s * s + 360.0 * s + 36000.0); },
        0.3, 1.5);
}
