#include "blocks/ZvWave.h"
#include "support/TestModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr double A = 2.0;
constexpr double O = 0.5;

// At 1 Hz and phase 0 the cycle position equals the time.
double WaveAt(int waveform, double p, double duty, double amplitude = A, double phaseDeg = 0) {
    TestModel model;
    auto* w = new ZvWave(model.Bench, waveform, 1.0, amplitude, O, phaseDeg, duty);
    w->Calc(p);
    return w->Out;
}

TEST(Wave, ValuesAtChosenInstants) {
    struct Case {
        int Waveform;
        double Duty;
        double P;
        double Expected;
    };
    constexpr double k = 1 / 6.2831852;
    const Case cases[] = {
        {ZvWave::Sine, 50, 0, O},
        {ZvWave::Sine, 50, 0.25, A + O},
        {ZvWave::Sine, 50, 0.75, -A + O},
        {ZvWave::Square, 50, 0, O + A},
        {ZvWave::Square, 50, 0.4999, O + A},
        {ZvWave::Square, 50, 0.5, O - A},
        {ZvWave::Triangle, 50, 0, O - A},
        {ZvWave::Triangle, 50, 0.25, O},
        {ZvWave::Triangle, 50, 0.5, O + A},
        {ZvWave::Triangle, 50, 0.75, O},
        {ZvWave::Sawtooth, 50, 0, O - A},
        {ZvWave::Sawtooth, 50, 0.5, O},
        {ZvWave::Sawtooth, 50, 0.75, O + A / 2},
        // Pulse high for the first d percent, strictly.
        {ZvWave::Pulse, 25, 0, O + A},
        {ZvWave::Pulse, 25, 0.125, O + A},
        {ZvWave::Pulse, 25, 0.25, O - A},
        {ZvWave::Pulse, 25, 0.9, O - A},
        // Bipolar: +A for d/2 percent, rest to 0.5 inclusive, -A for d/2 percent, rest.
        {ZvWave::BipolarPulse, 50, 0.125, O + A},
        {ZvWave::BipolarPulse, 50, 0.25, O},
        {ZvWave::BipolarPulse, 50, 0.5, O},
        {ZvWave::BipolarPulse, 50, 0.625, O - A},
        {ZvWave::BipolarPulse, 50, 0.75, O},
        {ZvWave::BipolarPulse, 50, 0.875, O},
        // Trapezoid over the first 75 %: thirds of 0.25 each.
        {ZvWave::Trapezoid, 75, 0.125, A / 2 + O},
        {ZvWave::Trapezoid, 75, 0.25, A + O},
        {ZvWave::Trapezoid, 75, 0.375, A + O},
        {ZvWave::Trapezoid, 75, 0.625, A / 2 + O},
        {ZvWave::Trapezoid, 75, 0.75, O},
        {ZvWave::Trapezoid, 75, 0.9, O},
        // S-Curve: cycloid ramps, with the same ends and midpoints.
        {ZvWave::SCurve, 75, 0.0625, (0.25 - k) * A + O},
        // sin(3.1415926) is not quite 0: the system's pi shows at the ramps' midpoints.
        {ZvWave::SCurve, 75, 0.125, (0.5 - k * std::sin(3.1415926)) * A + O},
        {ZvWave::SCurve, 75, 0.375, A + O},
        {ZvWave::SCurve, 75, 0.5625, (0.75 + k) * A + O},
        {ZvWave::SCurve, 75, 0.625, (0.5 + k * std::sin(3.1415926)) * A + O},
        {ZvWave::SCurve, 75, 0.8, O},
        {ZvWave::DC, 50, 0.3, O},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("waveform " + std::to_string(c.Waveform) + " p " + std::to_string(c.P));
        EXPECT_NEAR(WaveAt(c.Waveform, c.P, c.Duty), c.Expected, 1e-12);
    }
}

TEST(Wave, ZeroDutyCycle) {
    for (double p : {0.0, 0.001, 0.3, 0.5, 0.75, 0.999}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(WaveAt(ZvWave::Pulse, p, 0), O - A);
        for (int w : {ZvWave::BipolarPulse, ZvWave::Trapezoid, ZvWave::SCurve})
            EXPECT_EQ(WaveAt(w, p, 0), O) << w;
    }
}

TEST(Wave, FullDutyTrapezoidHasNoRest) {
    // Falling over the last third, reaching O only at the end of the period.
    const double p = 0.9990234375;
    EXPECT_NEAR(WaveAt(ZvWave::Trapezoid, p, 100), (1 - (p - 2.0 / 3) * 3) * A + O, 1e-12);
    EXPECT_GT(WaveAt(ZvWave::Trapezoid, p, 100), O);
    EXPECT_NEAR(WaveAt(ZvWave::Trapezoid, 0.5, 100), A + O, 1e-12);
}

TEST(Wave, PhaseShiftsTheWaveEarlier) {
    EXPECT_NEAR(WaveAt(ZvWave::Sine, 0, 50, A, 90), A + O, 1e-12);
    EXPECT_NEAR(WaveAt(ZvWave::Sine, 0, 50, A, -90), -A + O, 1e-12);
    for (int w = 0; w < ZvWave::WaveformCount; ++w) {
        for (double t : {0.0, 0.125, 0.375, 0.625, 0.875}) {
            SCOPED_TRACE("waveform " + std::to_string(w) + " t " + std::to_string(t));
            EXPECT_NEAR(WaveAt(w, t, 30, A, 360), WaveAt(w, t, 30), 1e-9);
            EXPECT_NEAR(WaveAt(w, t, 30, A, -720), WaveAt(w, t, 30), 1e-9);
            EXPECT_NEAR(WaveAt(w, t, 30, A, -90), WaveAt(w, t + 0.75, 30), 1e-9);
        }
    }
}

TEST(Wave, NegativeAmplitudeInvertsAllButDC) {
    for (int w = 0; w < ZvWave::WaveformCount; ++w) {
        for (double t : {0.0, 0.05, 0.125, 0.3, 0.5625, 0.625, 0.9}) {
            SCOPED_TRACE("waveform " + std::to_string(w) + " t " + std::to_string(t));
            double up = WaveAt(w, t, 75, A) - O;
            double down = WaveAt(w, t, 75, -A) - O;
            if (w == ZvWave::DC)
                EXPECT_EQ(down, 0.0);
            else
                EXPECT_NEAR(down, -up, 1e-12);
        }
    }
}

TEST(Wave, SettersClampConstructorDoesNot) {
    TestModel model;
    auto* w = new ZvWave(model.Bench, 12, -5, 1, 0, 0, 150);
    EXPECT_EQ(w->GetWaveform(), 12);
    EXPECT_EQ(w->GetFreqHz(), -5);
    EXPECT_EQ(w->GetDutyCycle(), 150);

    w->SetDutyCycle(150);
    EXPECT_EQ(w->GetDutyCycle(), 100);
    w->SetDutyCycle(-5);
    EXPECT_EQ(w->GetDutyCycle(), 0);
    w->SetDutyCycle(42.5);
    EXPECT_EQ(w->GetDutyCycle(), 42.5);
    w->SetWaveform(12);
    EXPECT_EQ(w->GetWaveform(), 8);
    w->SetWaveform(-1);
    EXPECT_EQ(w->GetWaveform(), 0);
    w->SetFreqHz(-5);
    EXPECT_EQ(w->GetFreqHz(), 5);
    w->SetAmplitude(-3);
    w->SetOffset(-7);
    w->SetPhaseDeg(-400);
    EXPECT_EQ(w->GetAmplitude(), -3);
    EXPECT_EQ(w->GetOffset(), -7);
    EXPECT_EQ(w->GetPhaseDeg(), -400);
}

TEST(Wave, EvaluatedAtEveryStageByTheBench) {
    TestModel model;
    auto* w = new ZvWave(model.Bench, ZvWave::Sawtooth, 10, 1, 0, 0, 50);
    double seenByModel = 0;
    model.Equations = [&](double) { seenByModel = w->Out; };
    model.Solver->RunUntil(0.01234);
    // The last evaluation was at the end of the last step.
    double x = model.Bench->Time * 10;
    EXPECT_NEAR(w->Out, 2 * (x - std::floor(x)) - 1, 1e-9);
    // The model read the value of the stage before: half a step earlier.
    EXPECT_NEAR(w->Out - seenByModel, 2 * 10 * 0.5e-5, 1e-9);
}

// The two middle solver stages share one time and the wave keeps its value for it; a parameter
// changed in between must still show at the repeated time, through every setter.
TEST(Wave, SetterActsAtARepeatedTime) {
    struct Case {
        const char* What;
        void (*Change)(ZvWave&);
        double Expected; // sawtooth at p = 0.25, amplitude 2, offset 0.5, else as changed
    };
    const Case cases[] = {
        {"amplitude", [](ZvWave& w) { w.SetAmplitude(4); }, -2 + 0.5},
        {"offset", [](ZvWave& w) { w.SetOffset(1.5); }, -1 + 1.5},
        {"phase", [](ZvWave& w) { w.SetPhaseDeg(90); }, 0 + 0.5},
        {"frequency", [](ZvWave& w) { w.SetFreqHz(2); }, 0 + 0.5},
        {"waveform", [](ZvWave& w) { w.SetWaveform(ZvWave::DC); }, 0.5},
        {"duty cycle",
         [](ZvWave& w) {
             w.SetWaveform(ZvWave::Pulse);
             w.SetDutyCycle(10);
         },
         -2 + 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TestModel model;
        auto* w = new ZvWave(model.Bench, ZvWave::Sawtooth, 1.0, A, O, 0, 50);
        w->Calc(0.25);
        ASSERT_DOUBLE_EQ(w->Out, (2 * 0.25 - 1) * A + O);
        c.Change(*w);
        w->Calc(0.25);
        EXPECT_DOUBLE_EQ(w->Out, c.Expected);
    }
}

} // namespace
