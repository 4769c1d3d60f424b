/*
 * Each test drives the bench variables with known signals, sets up a MeterMeasurement, runs the
 * model and compares the meter's public results with values worked out by hand. The setters come
 * before the run because a harmonic setting restarts the measuring window. RMS, average and
 * correlation tests run for 3 s so the 1 Hz low-pass settles, while harmonic tests run until a
 * window has closed. Results are held in the variables' internal units, and Reading converts them
 * to displayed ones.
 */
#include "support/MeterTestModel.h"

#include "instruments/meter/MeterMeasurement.h"

#include <cmath>
#include <numbers>

namespace {

// Radians in a degree: Phase is in radians, PhaseDegrees in degrees.
constexpr double Deg = std::numbers::pi / 180;

// A meter on a model's bench, which owns it, reading variable (and Vel as its second one).
MeterMeasurement* Measure(MeterTestModel& model, const char* variable = "Cmd") {
    auto* m = new MeterMeasurement(*model.Bench, "M1");
    m->SetVariable(model.Bench->Vars.FindByName(variable));
    m->SetXferVariable(model.Vel);
    m->SetCorrVariable(model.Vel);
    return m;
}

class MeterMeasure : public ::testing::Test {
protected:
    RecordingSink Sink;
    MeterTestModel Model;
};

TEST_F(MeterMeasure, NewMeterIsOnTheBenchReadingTheFirstTwoListedVariables) {
    auto* m = new MeterMeasurement(*Model.Bench, "M1");
    ASSERT_EQ(Model.Bench->Meters.size(), 1u);
    EXPECT_EQ(Model.Bench->Meters[0], m);
    EXPECT_EQ(m->Name, "M1");
    EXPECT_EQ(m->Variable, Model.Cmd);
    EXPECT_EQ(m->XferVariable, Model.Vel);
    EXPECT_EQ(m->CorrVariable, Model.Vel);
    EXPECT_EQ(m->Type(), ZvMeterType::Rms);
    EXPECT_FALSE(m->AcCoupled);
    EXPECT_FALSE(m->UseExcitation);
    // Compared exactly, so the expected value uses the same shortened 2 pi as the meter, with the
    // default 1 Hz low-pass and 0.00025 s sample time.
    EXPECT_EQ(m->LpfCoef, std::exp(-6.2831852 * 1.0 * 0.00025));
}

TEST_F(MeterMeasure, RmsOfConstantRisesWithTheLowPassTimeConstantForAnySampleTime) {
    const double tau = 1 / (TwoPi * 1.0);
    for (double ts : {0.00025, 0.001}) {
        SCOPED_TRACE(ts);
        MeterTestModel model;
        model.CmdSignal = Constant(3);
        auto m = Measure(model);
        m->SetSampleTime(ts);
        EXPECT_EQ(m->LpfCoef, std::exp(-6.2831852 * 1.0 * ts));
        model.RunUntil(tau);
        // The low-pass works on the square and the root is taken afterwards. After one time
        // constant (0.159 s) the mean square is 9 * 0.632 = 5.69, so the reading is 2.385;
        // filtering the value itself would give 1.90.
        EXPECT_NEAR(m->RmsValue, 3 * std::sqrt(1 - std::exp(-1.0)), 0.01);
        model.RunUntil(3);
        EXPECT_NEAR(m->RmsValue, 3, 1e-4);
    }
}

TEST_F(MeterMeasure, RmsOfSineWithOffset) {
    Model.CmdSignal = Sine(2, 200, 0.3, 1);
    auto m = Measure(Model);
    Model.RunUntil(3);
    // The mean square is the offset squared plus half the amplitude squared, 1 + 2 = 3, whatever
    // the phase.
    EXPECT_NEAR(m->RmsValue, std::sqrt(1 + 2 * 2 / 2.0), 0.01);
    EXPECT_EQ(m->Reading(), m->RmsValue * Rpm);
}

TEST_F(MeterMeasure, AverageSettlesToTheMean) {
    for (double offset : {1.5, 0.0, -0.5}) {
        SCOPED_TRACE(offset);
        MeterTestModel model;
        model.CurSignal = Sine(2, 200, 0, offset);
        auto m = Measure(model, "Cur");
        m->SetType(ZvMeterType::Average);
        model.RunUntil(3);
        // A 1 Hz low-pass cuts the 200 Hz sine of amplitude 2 to a ripple of about 0.01, which the
        // tolerance has to leave room for.
        EXPECT_NEAR(m->AvgValue, offset, 0.02);
        EXPECT_EQ(m->Reading(), m->AvgValue);
    }
}

TEST_F(MeterMeasure, HarmonicReadsAmplitudeAndPhaseOfTheComponent) {
    struct Case {
        double tWindow;
        double amplitude;
        double phase;
        double offset;
        double expectedPhase;
    } cases[] = {
        {0.1, 2, 0.5, 1, 0.5},
        {0.35, 2, 0.5, 1, 0.5}, // four periods per window
        {0.1, 1.5, -120 * Deg, 0, -120 * Deg},
        {0.1, 2, 100 * Deg, 0, -260 * Deg}, // phases read between -270 and +90 degrees
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "window " << c.tWindow << " phase " << c.phase);
        MeterTestModel model;
        model.CurSignal = Sine(c.amplitude, 10, c.phase, c.offset);
        auto m = Measure(model, "Cur");
        m->SetHarmonicFreq(10);
        m->SetTWindow(c.tWindow);
        m->SetType(ZvMeterType::Harmonic);
        model.RunUntil(0.2);
        // WindowEnd is read at 0.2 s, so this runs just past the end of the window open at that
        // moment. In the 0.35 s case that is the first window, ending at 0.4 s.
        model.RunUntil(m->WindowEnd + 0.01);
        EXPECT_NEAR(m->Magnitude, c.amplitude, 0.01 * c.amplitude);
        EXPECT_NEAR(m->Phase, c.expectedPhase, 0.01);
        EXPECT_NEAR(m->PhaseDegrees(), c.expectedPhase / Deg, 0.6);
    }
}

TEST_F(MeterMeasure, HarmonicReadingChangesOnlyWhenAWindowCloses) {
    Model.CurSignal = Sine(2, 10);
    auto m = Measure(Model, "Cur");
    m->SetHarmonicFreq(10);
    m->SetTWindow(0.35);
    m->SetType(ZvMeterType::Harmonic);
    // 0.35 s holds 3.5 periods of 10 Hz and is rounded up to 4, or 0.4 s. Over whole periods a
    // constant offset sums to zero.
    EXPECT_NEAR(m->WindowEnd, 0.4, 1e-12);
    Model.RunUntil(0.39);
    // The sums are already building up, but the reading stays at its initial 0 until the window
    // closes.
    EXPECT_EQ(m->Magnitude, 0);
    EXPECT_NE(m->SinSum, 0);
    Model.RunUntil(0.41);
    EXPECT_NEAR(m->Magnitude, 2, 0.02);
    // The next window starts at the sample that closed the first, hence the looser tolerance.
    EXPECT_NEAR(m->WindowEnd, 0.8, 0.001);

    // Any harmonic setting discards the partial sums.
    Model.RunUntil(0.5);
    m->SetExcitationMag(1);
    EXPECT_EQ(m->SinSum, 0);
    // The new window counts from now, so it ends near 0.9 s rather than at the earlier 0.8 s.
    EXPECT_NEAR(m->WindowEnd, Model.Bench->Time + 0.4, 1e-12);
}

TEST_F(MeterMeasure, HarmonicAmplitudeIsShownInTheVariablesOwnUnits) {
    Model.CurSignal = Sine(2, 10);
    auto m = Measure(Model, "Cur");
    m->SetHarmonicFreq(10);
    m->SetType(ZvMeterType::Harmonic);
    Model.RunUntil(0.25);
    EXPECT_EQ(m->Reading(), m->Magnitude);
    EXPECT_NEAR(m->Reading(), 2, 0.02);
}

TEST_F(MeterMeasure, TransferReadsRatioAndPhaseDifference) {
    struct Case {
        double cmdPhase;
        double velPhase;
        // The phase is that of the variable minus that of the reference: 0.2 - (-0.3) = 0.5.
        double expectedPhase;
    } cases[] = {
        {0.2, -0.3, 0.5}, {-140 * Deg, 140 * Deg, 80 * Deg}, // -280 degrees wraps to +80
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.velPhase);
        MeterTestModel model;
        model.CmdSignal = Sine(3, 10, c.cmdPhase, 0.4);
        model.VelSignal = Sine(1.5, 10, c.velPhase);
        auto m = Measure(model);
        m->SetHarmonicFreq(10);
        m->SetType(ZvMeterType::Harmonic);
        m->SetTransfer(true);
        model.RunUntil(0.25);
        EXPECT_NEAR(m->Magnitude, 2, 0.01);
        EXPECT_NEAR(m->Phase, c.expectedPhase, 0.005);
        // Multiplying and then dividing by Rpm can change the last bit, so the exact comparison
        // repeats both steps instead of using Magnitude alone.
        EXPECT_EQ(m->Reading(), m->Magnitude * Rpm / Rpm);
    }
}

TEST_F(MeterMeasure, TransferInDecibels) {
    Model.CmdSignal = Sine(3, 10, 0.2);
    Model.VelSignal = Sine(1.5, 10, -0.3);
    auto m = Measure(Model);
    m->SetHarmonicFreq(10);
    m->SetType(ZvMeterType::Harmonic);
    m->SetTransfer(true);
    m->UseDB = true;
    Model.RunUntil(0.25);
    // 3 / 1.5 is 2, or 6.02 dB. Both variables have the same scale, so the reading needs no shift.
    EXPECT_NEAR(m->Magnitude, 20 * std::log10(2.0), 0.05);
    EXPECT_NEAR(m->Reading(), 20 * std::log10(2.0), 0.05);
}

// A ratio of variables shown in different units: the gain is that of the displayed values,
// in decibels too.
TEST_F(MeterMeasure, TransferBetweenUnitsIsTheRatioOfDisplayedValues) {
    for (bool dB : {false, true}) {
        SCOPED_TRACE(dB);
        MeterTestModel model;
        model.CurSignal = Sine(3, 10);
        model.VelSignal = Sine(1.5, 10);
        auto m = Measure(model, "Cur");
        m->SetHarmonicFreq(10);
        m->SetType(ZvMeterType::Harmonic);
        m->SetTransfer(true);
        m->UseDB = dB;
        model.RunUntil(0.25);
        // The internal ratio is 2, but Vel is shown multiplied by Rpm, so the displayed gain is 2
        // / 9.549 = 0.209, or -13.6 dB. In decibels the unit scale must therefore be added as an
        // offset, not multiplied in.
        const double displayed = 3 / (1.5 * Rpm);
        const double expected = dB ? 20 * std::log10(displayed) : displayed;
        EXPECT_NEAR(m->Reading(), expected, 0.005 * std::fabs(expected));
    }
}

TEST_F(MeterMeasure, TransferWithSilentReferenceKeepsLastReading) {
    Model.CmdSignal = Sine(3, 10, 0.2);
    Model.VelSignal = Sine(1.5, 10, -0.3);
    auto m = Measure(Model);
    m->SetHarmonicFreq(10);
    m->SetType(ZvMeterType::Harmonic);
    m->SetTransfer(true);
    Model.RunUntil(0.25);
    const double last = m->Magnitude;
    ASSERT_NEAR(last, 2, 0.01);
    Model.VelSignal = Constant(0);
    // The equations write Vel at their next evaluation, so its old value is cleared by hand.
    // Together with the restart below, this keeps the live signal out of the new window's sums.
    Model.Vel->Value = 0;
    m->StartWindow();
    Model.RunUntil(0.55);
    // With a reference of zero there is no ratio to form, so the windows that close by 0.55 s must
    // leave the magnitude exactly as it was.
    EXPECT_EQ(m->Magnitude, last);
}

TEST_F(MeterMeasure, TransferOfSilentVariableInDecibelsReadsMinus200) {
    Model.CmdSignal = Constant(0);
    Model.VelSignal = Sine(1.5, 10);
    auto m = Measure(Model);
    m->SetHarmonicFreq(10);
    m->SetType(ZvMeterType::Harmonic);
    m->SetTransfer(true);
    m->UseDB = true;
    Model.RunUntil(0.25);
    // The logarithm of a zero ratio would be minus infinity; the meter reads a fixed -200 instead.
    EXPECT_EQ(m->Magnitude, -200);
    EXPECT_EQ(m->Reading(), -200);
}

TEST_F(MeterMeasure, CorrelationReadsTheLeastSquaresGainInDisplayedUnits) {
    struct Case {
        const char* corrVar;
        double expected;
    } cases[] = {{"Vel", 2.5}, {"Cur", 2.5 * Rpm}};
    // CorrRatio is 2.5 in internal units both times. Cmd and Vel share a scale, so it is shown
    // unchanged; against Cur, whose scale is 1, it is shown as 2.5 * Rpm = 23.9.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corrVar);
        MeterTestModel model;
        // Cmd = 2.5 * reference plus a component orthogonal to it.
        model.CmdSignal = [](double t) {
            // The gain is the mean of Cmd times the reference over the mean of the reference
            // squared: 2.5 * 0.5 / 0.5. The cosine and the constant average to zero against the
            // sine and must not move it.
            return 2.5 * std::sin(TwoPi * 200 * t) + 0.7 * std::cos(TwoPi * 200 * t) + 0.3;
        };
        model.VelSignal = Sine(1, 200);
        model.CurSignal = Sine(1, 200);
        auto m = Measure(model);
        m->SetCorrVariable(model.Bench->Vars.FindByName(c.corrVar));
        m->SetType(ZvMeterType::Correlation);
        model.RunUntil(3);
        EXPECT_NEAR(m->CorrRatio, 2.5, 0.02);
        EXPECT_NEAR(m->Reading(), c.expected, 0.01 * c.expected);
    }
}

TEST_F(MeterMeasure, SamplesAtItsOwnRateAndCatchesUpWhenCreatedLate) {
    Model.CmdSignal = Constant(1);
    auto first = Measure(Model);
    Model.RunUntil(0.01);
    EXPECT_GT(first->NextSampleTime(), Model.Bench->Time);
    // A meter that has kept up has its next sample due within one sample time.
    EXPECT_LE(first->NextSampleTime(), Model.Bench->Time + 0.00025);

    auto late = Measure(Model);
    // A new meter's schedule starts at zero, not at the current time, so it is about 0.01 s behind
    // here.
    EXPECT_EQ(late->NextSampleTime(), 0);
    const double now = Model.Bench->Time;
    // Every catch-up sample is taken at the same instant; time does not advance meanwhile.
    for (int k = 0; k < 10; ++k)
        Model.Advance();
    EXPECT_EQ(Model.Bench->Time, now);
    // Ten events give ten samples and bring the schedule to 0.0025 s, still short of the current
    // time, which is why the clock has not moved.
    EXPECT_NEAR(late->NextSampleTime(), 10 * 0.00025, 1e-12);
}

} // namespace
