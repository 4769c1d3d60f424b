#include "ModelRig.h"

#include "models/MPosLoopPID.h"
#include "support/RecordingSink.h"

#include <algorithm>
#include <cmath>
#include <complex>

using namespace model_rig;

namespace {
const char* const Title = "16-2 PID Position Loop";
constexpr double Rpm = 6.2831852 / 60;

struct Pid : ::testing::Test {
    RecordingSink sink;
    std::unique_ptr<ZvModel> owner = Load(Title);
    MPosLoopPID& m = dynamic_cast<MPosLoopPID&>(*owner);
};

std::unique_ptr<ZvModel> LoadPid() {
    return Load(Title);
}

MPosLoopPID& AsPid(std::unique_ptr<ZvModel>& model) {
    return dynamic_cast<MPosLoopPID&>(*model);
}
} // namespace

TEST_F(Pid, BuildsWithItsConstantsVariablesAndInstruments) {
    ExpectConstants(*m.Bench, {{"KPD", "", 1.1, 0, 1000},
                               {"KPP", "", 10, 0, 1000},
                               {"KPI", "", 0, 0, 100},
                               {"IKPISat", "Amps", 3, 0, 20},
                               {"Zero on Move?", "", 1, 0, 0, {"No", "Yes"}},
                               {"Zero on Rev?", "", 1, 0, 0, {"No", "Yes"}},
                               {"KFV", "%", 0, -100, 200},
                               {"KFA", "%", 0, -100, 1000},
                               {"CLoop", "Hz", 800, 100, 10000},
                               {"TSample", "Sec", 0.00025, 0.0001, 100},
                               {"TCalc", "%", 60, 0, 95},
                               {"KT", "n-m/Amp", 1.0, 0.1, 10},
                               {"J", "kg-m^2", 0.002, 1e-06, 1},
                               {"Res", "lines/rev", 1e10, 6, 2e10}});
    const double rpm = 9.549296748407162;
    ExpectVariables(*m.Bench, "sec", 0.005,
                    {{"vPC", "RPM", 50, 0, rpm, true, false},
                     {"vM", "RPM", 50, 0, rpm, false, true},
                     {"vE", "RPM", 50, 0, rpm, false, false},
                     {"vF", "RPM", 50, 0, rpm, true, false},
                     {"pM", "Revs", 1, 0, 6.2831852, false, true},
                     {"pF", "Revs", 1, 0, 6.2831852, false, false},
                     {"pC", "Revs", 1, 0, 6.2831852, false, false},
                     {"pE", "Revs", 0.2, -0.4, 6.2831852, true, false},
                     {"iC", "Amps", 5, 0, 1.0, false, false},
                     {"iF", "Amps", 5, -10, 1.0, true, false},
                     {"tD", "Nm", 1, 0, 1.0, false, false},
                     {"tM", "Nm", 1, 0, 1.0, false, false},
                     {"tE", "Nm", 1, 0, 1.0, false, false}});
    ExpectAnalyzer(*m.Bench, 13, 11, 0.00025, {{1, "Closed", "vPC", "vF"}});
    EXPECT_EQ(m.Xfer->ExAmplitude, 10);
    ExpectGenerators(*m.Bench, {{"Command Source", "Waveform Generator--Command Source", 100, 10,
                                 ZvWave::Trapezoid, 30},
                                {"Disturbance Source", "Waveform Generator--Disturbance Source", 0,
                                 10, ZvWave::Square, 50}});
    ExpectMainScope(*m.Bench, true, "vPC");
    EXPECT_EQ(m.BitmapFile, "Lamx16-02.bmp");
    EXPECT_EQ(m.TextFile, "Lamx16-02.txt");
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(Pid, SteadyFollowingErrorOfAnAccelerationIsTheCurrentNotFedForwardOverKPP) {
    // A triangle from 0 to 100 RPM in 1 s: a constant 100 RPM/s. With no friction the
    // KPD term is the error's rate, so only KPP carries the current J a / KT.
    const double current = 0.002 * 100 * Rpm / 1.0;
    for (double kfa : {0.0, 50.0, 100.0}) {
        SCOPED_TRACE(kfa);
        auto run = LoadPid();
        MPosLoopPID& c = AsPid(run);
        c.KFA->SetValue(kfa);
        c.CommandSource->SetWaveform(ZvWave::Triangle);
        c.CommandSource->SetFreqHz(0.5);
        c.CommandSource->SetAmplitude(50);
        c.CommandSource->SetOffset(50);
        RunUntil(c, 0.8);
        EXPECT_NEAR(c.V.pE->Value, (1 - 0.01 * kfa) * current / 10, 0.005 * current / 10);
    }
}

TEST_F(Pid, AccelerationFeedForwardShrinksTheFollowingErrorOfAMove) {
    struct Case {
        double KFA;
        double MinPeak;
        double MaxPeak;
    };
    for (const Case& c : {Case{0, 0.015, 0.022}, Case{50, 0.007, 0.012}, Case{100, 0, 0.0025}}) {
        SCOPED_TRACE(c.KFA);
        auto run = LoadPid();
        MPosLoopPID& model = AsPid(run);
        model.KFA->SetValue(c.KFA);
        double peak = 0;
        RunUntil(model, 0.1, [&] { peak = std::max(peak, std::fabs(model.V.pE->Value)); });
        EXPECT_GT(peak, c.MinPeak);
        EXPECT_LT(peak, c.MaxPeak);
    }
}

TEST_F(Pid, IntegralRemovesTheErrorOfALoadTorqueUpToItsLimit) {
    struct Case {
        double KPI;
        double IKPISat;
        double Integral;
        double Error;
    };
    // 1 N m of load against KPP = 200: the proportional term alone leaves 1/200 rad; the
    // integral takes over what its limit allows.
    for (const Case& c : {Case{0, 3, 0, -0.005}, Case{2, 3, -1, 0}, Case{2, 0.5, -0.5, -0.0025}}) {
        SCOPED_TRACE(testing::Message() << c.KPI << " " << c.IKPISat);
        auto run = LoadPid();
        MPosLoopPID& model = AsPid(run);
        model.KPP->SetValue(200);
        model.KPI->SetValue(c.KPI);
        model.IKPISat->SetValue(c.IKPISat);
        model.ZeroOnRev->SetIndex(0);
        model.CommandSource->SetAmplitude(0);
        model.DisturbanceSource->SetWaveform(ZvWave::DC);
        model.DisturbanceSource->SetOffset(1);
        double peak = 0;
        RunUntil(model, 0.5,
                 [&] { peak = std::max(peak, std::fabs(model.KPI->Value * model.ErrorSum)); });
        EXPECT_NEAR(model.KPI->Value * model.ErrorSum, c.Integral, 1e-6);
        EXPECT_NEAR(model.V.pE->Value, c.Error, 1e-6);
        EXPECT_LE(peak, c.IKPISat);
    }
}

TEST_F(Pid, SumActsOnlyAtRestWhenZeroedOnMove) {
    // The sum is kept up with KPI = 0 too; the first move's middle and the rest after it.
    for (int zeroOnMove : {1, 0}) {
        SCOPED_TRACE(zeroOnMove);
        auto run = LoadPid();
        MPosLoopPID& model = AsPid(run);
        model.ZeroOnMove->SetIndex(zeroOnMove);
        model.ZeroOnRev->SetIndex(0);
        RunUntil(model, 0.015);
        ASSERT_GT(model.V.vPC->Value, 0);
        EXPECT_EQ(model.ErrorSum == 0, zeroOnMove == 1);
        RunUntil(model, 0.09);
        ASSERT_EQ(model.V.vPC->Value, 0);
        EXPECT_NE(model.ErrorSum, 0);
    }
}

TEST_F(Pid, SumIsClearedWhenTheErrorChangesSign) {
    // At rest under a 10 Hz square load the error changes sign with every half period.
    for (int zeroOnRev : {1, 0}) {
        SCOPED_TRACE(zeroOnRev);
        auto run = LoadPid();
        MPosLoopPID& model = AsPid(run);
        model.KPI->SetValue(0.001);
        model.ZeroOnRev->SetIndex(zeroOnRev);
        model.CommandSource->SetAmplitude(0);
        model.DisturbanceSource->SetAmplitude(1);
        int reversals = 0;
        int cleared = 0;
        bool wasPositive = false;
        // At most one sample falls between two events, so each change is seen just after it.
        RunUntil(model, 0.3, [&] {
            const bool positive = model.V.pE->Value > 0;
            if (positive != wasPositive) {
                ++reversals;
                if (model.ErrorSum == 0) ++cleared;
            }
            wasPositive = positive;
        });
        EXPECT_GE(reversals, 4);
        EXPECT_EQ(cleared, zeroOnRev == 1 ? reversals : 0);
    }
}

TEST_F(Pid, CurrentCommandStaysWithinTwentyAmps) {
    // Ten times the acceleration feed-forward asks for about 21 A on the ramps.
    m.KFA->SetValue(1000);
    double peak = 0;
    RunUntil(m, 0.1, [&] { peak = std::max(peak, std::fabs(m.V.iC->Value)); });
    EXPECT_EQ(peak, 20.0);
}

TEST_F(Pid, ClosedLoopMeasuresUnityAtLowFrequency) {
    ASSERT_TRUE(Measure(m, *m.Xfer));
    ExpectSelectedPair(*m.Xfer, "vPC", "vF");
    // At low frequency the current loop and the sampling hardly matter:
    // KT (KPD s + KPP) / (J s^2 + KT KPD s + KT KPP), near 0 dB as the zero and the slow pole
    // almost cancel.
    ExpectResponse(
        *m.Xfer, 1, 3,
        [](std::complex<double> s) { return (1.1 * s + 10.0) / (0.002 * s * s + 1.1 * s + 10.0); },
        0.3, 1.0);
}
