/*
 * Checks a position loop closed around a velocity loop, mostly through the position command pC and
 * the following error pE. A trapezoidal velocity command vPC drives the moves, and the tests
 * compare the resulting error with what the gains KP, KFV and KFA predict. Tests that sweep a gain
 * load a new model for each case, so no integrator state carries over, and they set the constants
 * before running. The last test drives the model into overflow and brings it back.
 */
#include "ModelRig.h"

#include "models/MPosLoopCascade.h"
#include "support/RecordingSink.h"

#include <algorithm>
#include <cmath>

using namespace model_rig;

namespace {
const char* const Title = "16-1 Cascade Position Loop";
// Turns RPM into radians per second, the unit of the stored values: 100 RPM is about 10.47.
constexpr double Rpm = 6.2831852 / 60;

// Members are initialised in this order: the sink exists before the model loads and outlives it,
// and m refers to the object that owner holds. The reference cast throws if the title yields
// another model type.
struct Cascade : ::testing::Test {
    RecordingSink sink;
    std::unique_ptr<ZvModel> owner = Load(Title);
    MPosLoopCascade& m = dynamic_cast<MPosLoopCascade&>(*owner);
};
} // namespace

TEST_F(Cascade, BuildsWithItsConstantsVariablesAndInstruments) {
    ExpectConstants(*m.Bench, {{"KP", "mps/m", 250, 0, 1000},
                               {"KVP", "", 1.2, 0, 1000},
                               {"KVI", "", 250, 0, 10000},
                               {"KVFR", "%", 65, 0, 200},
                               {"KFV", "%", 0, 0, 200},
                               {"KFA", "%", 0, 0, 1000},
                               {"CLoop", "Hz", 800, 100, 10000},
                               {"TSample", "Sec", 0.00025, 0.0001, 100},
                               {"TCalc", "%", 60, 0, 95},
                               {"KT", "n-m/Amp", 1.0, 0.1, 10},
                               {"J", "kg-m^2", 0.002, 1e-06, 1},
                               {"Res", "lines/rev", 1e10, 6, 2e10}});
    // This is 60 / 6.2831852, with the same shortened two pi as Rpm, so it departs from the exact
    // factor in the eighth digit.
    const double rpm = 9.549296748407162;
    ExpectVariables(*m.Bench, "sec", 0.005,
                    {{"vPC", "RPM", 50, 0, rpm, true, false},
                     {"vC", "RPM", 50, 0, rpm, false, false},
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
    ExpectSelectedPair(*m.Xfer, "vPC", "vF");
    ExpectGenerators(*m.Bench, {{"Command Source", "Waveform Generator--Command Source", 100, 10,
                                 ZvWave::Trapezoid, 30},
                                {"Disturbance Source", "Waveform Generator--Disturbance Source", 0,
                                 10, ZvWave::Square, 50}});
    ExpectMainScope(*m.Bench, true, "vPC");
    EXPECT_EQ(m.BitmapFile, "Lamx16-01.bmp");
    EXPECT_EQ(m.TextFile, "Lamx16-01.txt");
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(Cascade, OneMoveAdvancesThePositionCommandByAThirtiethOfARevolution) {
    // At 10 Hz the trapezoid ramps for 0.01 s, holds for 0.01 s and ramps down for 0.01 s. Its
    // area equals 0.02 s at full speed, about 0.209 rad.
    const double oneMove = 100 * Rpm * 0.02;
    RunUntil(m, 0.04);
    const double afterMove = m.V.pC->Value;
    // Within a small part of what one sample at speed adds (1.25 % of a move).
    EXPECT_NEAR(afterMove, oneMove, 1e-3 * oneMove);
    // The next move starts at 0.1 s. Until then the command is zero and the integral must not
    // drift at all, hence the exact comparison.
    RunUntil(m, 0.099);
    EXPECT_EQ(m.V.pC->Value, afterMove);
    RunUntil(m, 0.14);
    EXPECT_NEAR(m.V.pC->Value, 2 * oneMove, 2e-3 * oneMove);
}

TEST_F(Cascade, SteadyFollowingErrorAtSpeedIsTheVelocityNotFedForwardOverKP) {
    // A 1 Hz trapezoid: 0.1 s of ramp, then 0.1 s at 100 RPM.
    for (double kfv : {0.0, 50.0, 100.0}) {
        SCOPED_TRACE(kfv);
        auto run = Load(Title);
        auto& c = dynamic_cast<MPosLoopCascade&>(*run);
        c.KFV->SetValue(kfv);
        c.CommandSource->SetFreqHz(1);
        // The stretch at constant speed lasts 25 time constants of 1 / KP = 4 ms, so the error has
        // settled by its end.
        RunUntil(c, 0.2);
        ASSERT_EQ(c.V.vPC->Value, 100 * Rpm);
        // At constant speed KP times the error supplies whatever velocity the feed-forward does
        // not. With KFV at 50 % that is 5.24 / 250 = 0.021 rad, and at 100 % nothing is left.
        const double expected = (1 - 0.01 * kfv) * 100 * Rpm / 250;
        EXPECT_NEAR(c.V.pE->Value, expected, 1e-4 * 100 * Rpm / 250);
    }
}

TEST_F(Cascade, FeedForwardShrinksTheFollowingErrorOfAMove) {
    struct Case {
        double KFV;
        double KFA;
        double MinPeak;
        double MaxPeak;
    };
    // Without feed-forward the peak is about vPC / KP = 0.042 rad.
    for (const Case& c :
         {Case{0, 0, 0.035, 0.045}, Case{100, 0, 0.004, 0.009}, Case{100, 100, 0.001, 0.0035}}) {
        SCOPED_TRACE(testing::Message() << c.KFV << " " << c.KFA);
        auto run = Load(Title);
        auto& model = dynamic_cast<MPosLoopCascade&>(*run);
        model.KFV->SetValue(c.KFV);
        model.KFA->SetValue(c.KFA);
        double peak = 0;
        // The run covers one whole move, and the magnitude catches an error of either sign, since
        // it can reverse while braking.
        RunUntil(model, 0.1, [&] { peak = std::max(peak, std::fabs(model.V.pE->Value)); });
        // The lower limit fails if the error is never computed or the feed-forward acts more
        // strongly than expected.
        EXPECT_GT(peak, c.MinPeak);
        EXPECT_LT(peak, c.MaxPeak);
    }
}

TEST_F(Cascade, ClosedLoopMeasuresUnityAtLowFrequency) {
    ASSERT_TRUE(Measure(m, *m.Xfer));
    ExpectSelectedPair(*m.Xfer, "vPC", "vF");
    // Well below the velocity loop's bandwidth the loop lags like KP / (s + KP).
    for (int k = 1; k <= 3; ++k) {
        const double f = m.Xfer->BinFrequency(k);
        SCOPED_TRACE(f);
        // The lag barely touches the gain: at 2 Hz it costs 0.01 dB but turns the phase by 2.9
        // degrees. So the gain is held against 0 dB and the phase against the formula.
        EXPECT_NEAR(m.Xfer->BinGain(0, k), 0.0, 0.3);
        EXPECT_NEAR(m.Xfer->BinPhase(0, k), -std::atan(6.2831852 * f / 250) * 180 / 3.1415926, 1.0);
    }
}

TEST_F(Cascade, ZeroKVPIsAnOverflowThatAResetRecoversFrom) {
    // The acceleration term divides by KVP even when KFA is 0.
    RunUntil(m, 0.05);
    m.KVP->SetValue(0);
    // One millisecond spans four sample periods, enough for the controller to compute with the
    // zero gain.
    RunUntil(m, 0.051);
    EXPECT_TRUE(m.Overflowed());

    // As the overflow message advises: the user resets the variables.
    m.KVP->SetValue(1.2);
    // The gain has to be restored first, or the next sample would divide by zero again. Restoring
    // it alone is not enough, because an integrator that has become infinite or NaN stays that
    // way.
    m.ResetVariables();
    RunUntil(m, 0.2);
    EXPECT_FALSE(m.Overflowed());
    ExpectAllFinite(*m.Bench);
    // The limit is about a quarter of the 0.042 rad peak of a move without feed-forward, so the
    // loop must be following again, not merely finite.
    EXPECT_LT(std::fabs(m.V.pE->Value), 0.01);
}
