#include "models/MAnalogPi.h"

#include "blocks/ZvWave.h"
#include "instruments/xfer/XferMeasurement.h"
#include "models/ModelRig.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

using namespace model_rig;

namespace {

const char* const Title = "3-1 PI Controller";

class AnalogPi : public ModelTest<MAnalogPi> {
protected:
    AnalogPi() : ModelTest(Title) {}

    // Peak and final Response over the first half period of the square command (+10 from 0).
    struct StepResult {
        double Peak = -1e300;
        double Final = 0;
    };
    StepResult FirstStep() {
        StepResult r;
        RunUntil(*m, 0.049, [&] { r.Peak = std::max(r.Peak, m->Response->Value); });
        r.Final = m->Response->Value;
        return r;
    }
};

TEST_F(AnalogPi, BuildsFromTheCatalogueInItsOrder) {
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
    EXPECT_EQ(m->Title, Title);
    ExpectConstants(*m->Bench, {
                                   {"KP", "", 0.6, 0, 1000000, {}},
                                   {"KI", "", 100, 0, 10000, {}},
                                   {"G", "", 500, 0.1, 100000, {}},
                                   {"Power", "Hz", 800, 50, 2000, {}},
                                   {"Feedback", "Hz", 350, 50, 2000, {}},
                                   {"Sat", "", 100, 1, 10000, {}},
                                   {"Wind-up", "%", 120, 100, 10000, {}},
                               });
    ExpectVariables(*m->Bench, "", 0.02,
                    {
                        {"Command", "", 10, 20, 1.0, true, false},
                        {"Response", "", 10, -20, 1.0, false, true},
                        {"Error", "", 5, 0, 1.0, false, false},
                        {"Power", "", 5, 0, 1.0, false, false},
                        {"Feedback", "", 10, -20, 1.0, true, false},
                        {"ErrorInt", "", 1, 0, 1.0, false, true},
                        {"Control", "", 5, 0, 1.0, false, false},
                    });
    ExpectAnalyzer(*m->Bench, 13, 10, 0.0005,
                   {{1, "Closed", "Command", "Response"}, {2, "Open", "Error", "Feedback"}});
    ExpectGenerators(*m->Bench, {{"MainWaveGen", "Waveform Generator", 10, 10, 1, 50}});
    ExpectMainScope(*m->Bench, false, "Command");
    EXPECT_EQ(m->Bench->Solver, m->Solver);
    EXPECT_EQ(static_cast<RK*>(m->Solver)->StepSize, 1e-5);
    EXPECT_EQ(m->BitmapFile, "Lamx03-01.bmp");
    EXPECT_EQ(m->TextFile, "Lamx03-01.txt");
}

// PI zero at KI = 100 rad/s below the crossover KP * G = 300 rad/s: the loop is of type two,
// so a step settles exactly on the command after overshooting it.
TEST_F(AnalogPi, StepResponseOvershootsAndSettlesOnTheCommand) {
    double peak = 0;
    RunUntil(*m, 0.049, [&] { peak = std::max(peak, m->Response->Value); });
    EXPECT_EQ(m->Command->Value, 10);
    EXPECT_GT(peak, 10.5);
    EXPECT_LT(peak, 14);
    EXPECT_NEAR(m->Response->Value, 10, 0.01);
    EXPECT_NEAR(m->Feedback->Value, 10, 0.01);
}

std::complex<double> LowPass2(double hz, double w) {
    const double wn = 6.2831852 * hz;
    return wn * wn / std::complex<double>(wn * wn - w * w, 2 * 0.707 * wn * w);
}

double Db(std::complex<double> h) {
    return 20 * std::log10(std::abs(h));
}

double Deg(std::complex<double> h) {
    return std::arg(h) * 57.295780490442965;
}

// Both measurements against the loop's transfer functions with the default constants:
// forward path KP (1 + KI/s) Power(s) G/s, feedback filter Feedback(s).
TEST_F(AnalogPi, AnalyzerMeasuresTheLoopWithItsDefaults) {
    XferMeasurement& xfer = *m->Xfer;
    xfer.Start();
    RunUntil(*m, 5, [&] { return; });
    ASSERT_TRUE(xfer.MeasurementComplete());
    xfer.SelectPair(1);
    EXPECT_NEAR(xfer.BinGain(0, 1), 0, 0.1);
    EXPECT_NEAR(xfer.BinGain(0, 2), 0.17, 0.1);
    for (int k = 3; k <= 60; ++k) {
        const double w = 6.2831852 * xfer.BinFrequency(k);
        const std::complex<double> jw(0, w);
        const auto forward = 0.6 * (1.0 + 100.0 / jw) * LowPass2(800, w) * 500.0 / jw;
        const auto open = forward * LowPass2(350, w);
        const auto closed = forward / (1.0 + open);
        SCOPED_TRACE(xfer.BinFrequency(k));
        xfer.SelectPair(1);
        EXPECT_NEAR(xfer.BinGain(0, k), Db(closed), 0.15);
        EXPECT_NEAR(xfer.BinPhase(0, k), Deg(closed), 1.5);
        xfer.SelectPair(2);
        EXPECT_NEAR(xfer.BinGain(0, k), Db(open), 0.15);
        EXPECT_NEAR(xfer.BinPhase(0, k), Deg(open), 1.5);
    }
}

// One solver step from a wound-up integrator: it is forced to where the unlimited output is
// Wind-up percent of Sat, but only while the output exceeds that and only toward the limit.
TEST_F(AnalogPi, IntegratorIsClampedOnlyBeyondTheWindUpLimit) {
    struct Case {
        double ErrorInt;
        double KI;
        bool Forced;
        double Control; // the command is 10 at the end of the step
    } cases[] = {
        {10, 100, true, 100},     {-10, 100, true, -100}, {0.5, 100, false, 0.6 * (100 * 0.5 + 10)},
        {1.8, 100, false, 100}, // saturated, but short of the 120 % threshold
        {10, 0, false, 0.6 * 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ErrorInt << " KI " << c.KI);
        ASSERT_NO_FATAL_FAILURE(Reload());
        m->KI->SetValue(c.KI);
        m->ErrorInt->Value = c.ErrorInt;
        m->Solver->RunUntil(1e-5);
        const double limit = c.ErrorInt > 0 ? 0.01 * 100 * 120 : -0.01 * 100 * 120;
        const double forced = (limit / 0.6 - m->Error->Value) / 100;
        if (c.Forced) {
            EXPECT_EQ(m->ErrorInt->Value, forced);
        } else {
            EXPECT_NE(m->ErrorInt->Value, forced);
            EXPECT_NEAR(m->ErrorInt->Value, c.ErrorInt, 1e-3);
        }
        EXPECT_NEAR(m->Error->Value, 10, 1e-3);
        EXPECT_NEAR(m->Control->Value, c.Control, 0.01);
    }
}

// A step of 400 saturates the output at Sat = 100; with the clamp the loop leaves saturation
// as the error reverses, without it the wound-up integrator overshoots by far.
TEST_F(AnalogPi, ClampingPreventsTheWindUpOvershoot) {
    auto peakWith = [this](double windUp) {
        Reload();
        m->WaveGen->SetAmplitude(400);
        m->WindUp->SetValue(windUp);
        double peak = 0;
        bool saturated = false;
        RunUntil(*m, 0.049, [&] {
            peak = std::max(peak, m->Response->Value);
            saturated = saturated || m->Control->Value == 100;
        });
        EXPECT_TRUE(saturated);
        EXPECT_NEAR(m->Response->Value, 400, 0.5);
        return peak;
    };
    EXPECT_LT(peakWith(120), 404);
    EXPECT_GT(peakWith(10000), 480);
}

} // namespace
