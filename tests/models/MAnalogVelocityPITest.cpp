#include "models/MAnalogVelocityPI.h"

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

const char* const Title = "Seminar--Analog PI Controller";
constexpr double RpmFactor = 9.549296748407162;

class AnalogVelocityPI : public ModelTest<MAnalogVelocityPI> {
protected:
    AnalogVelocityPI() : ModelTest(Title) {}
};

TEST_F(AnalogVelocityPI, BuildsFromTheCatalogueInItsOrder) {
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
    EXPECT_EQ(m->Title, Title);
    ExpectConstants(*m->Bench, {
                                   {"KVP", "", 0.72, 0, 1000, {}},
                                   {"KVI", "", 100, 0, 10000, {}},
                                   {"CLoop", "Hz", 800, 100, 2000, {}},
                                   {"KT", "n-m/Amp", 1.0, 0.1, 10, {}},
                                   {"J", "kg-m^2", 0.002, 1e-06, 1, {}},
                               });
    ExpectVariables(*m->Bench, "sec", 0.02,
                    {
                        {"vC", "RPM", 5, 0, RpmFactor, true, false},
                        {"vE", "RPM", 5, 0, RpmFactor, false, false},
                        {"vF", "RPM", 5, 0, RpmFactor, true, true},
                        {"vEInt", "", 1, 0, 1.0, false, true},
                        {"iC", "Amps", 5, 0, 1.0, false, false},
                        {"iF", "Amps", 5, 0, 1.0, false, false},
                    });
    ExpectAnalyzer(*m->Bench, 13, 12, 0.00025,
                   {{1, "Closed", "vC", "vF"}, {2, "Open", "vE", "vF"}});
    ExpectGenerators(*m->Bench, {{"MainWaveGen", "Waveform Generator", 10, 10, 1, 50}});
    ExpectMainScope(*m->Bench, false, "vC");
    EXPECT_EQ(static_cast<RK*>(m->Solver)->StepSize, 1e-5);
    EXPECT_EQ(m->BitmapFile, "SeminarAnalogVelocityPI.bmp");
    EXPECT_EQ(m->TextFile, "");
}

// Crossover KVP * KT / J = 360 rad/s above the PI zero at KVI = 100 rad/s: the velocity
// overshoots the 10 RPM step and settles on it.
TEST_F(AnalogVelocityPI, StepResponseOvershootsAndSettlesOnTheCommand) {
    double peak = 0;
    RunUntil(*m, 0.049, [&] { peak = std::max(peak, m->vF->Value * RpmFactor); });
    EXPECT_NEAR(m->vC->Value * RpmFactor, 10, 1e-9);
    EXPECT_GT(peak, 10.5);
    EXPECT_LT(peak, 14);
    EXPECT_NEAR(m->vF->Value * RpmFactor, 10, 0.01);
}

std::complex<double> LowPass2(double hz, double w) {
    const double wn = 6.2831852 * hz;
    return wn * wn / std::complex<double>(wn * wn - w * w, 2 * 0.707 * wn * w);
}

// Open loop KVP (1 + KVI/s) CLoop(s) KT/(J s); the feedback is the velocity itself.
TEST_F(AnalogVelocityPI, AnalyzerMeasuresTheLoopWithItsDefaults) {
    XferMeasurement& xfer = *m->Xfer;
    xfer.Start();
    RunUntil(*m, 5, [] {});
    ASSERT_TRUE(xfer.MeasurementComplete());
    xfer.SelectPair(1);
    EXPECT_NEAR(xfer.BinGain(0, 1), 0, 0.1);
    for (int k = 5; k <= 200; ++k) {
        const double w = 6.2831852 * xfer.BinFrequency(k);
        const std::complex<double> jw(0, w);
        const auto open = 0.72 * (1.0 + 100.0 / jw) * LowPass2(800, w) * (1.0 / 0.002) / jw;
        const auto closed = open / (1.0 + open);
        SCOPED_TRACE(xfer.BinFrequency(k));
        xfer.SelectPair(1);
        EXPECT_NEAR(xfer.BinGain(0, k), 20 * std::log10(std::abs(closed)), 0.15);
        EXPECT_NEAR(xfer.BinPhase(0, k), std::arg(closed) * 57.295780490442965, 1.5);
        xfer.SelectPair(2);
        EXPECT_NEAR(xfer.BinGain(0, k), 20 * std::log10(std::abs(open)), 0.15);
        EXPECT_NEAR(xfer.BinPhase(0, k), std::arg(open) * 57.295780490442965, 1.5);
    }
}

// One solver step from a wound-up integrator: past 24 A it is forced to where the unlimited
// command is 24 A; the command itself is limited to 20 A; without KVI it is held at 0.
TEST_F(AnalogVelocityPI, IntegratorIsForcedBeyond24AmpsAndTheCommandLimitedTo20) {
    struct Case {
        double vEInt;
        double KVI;
        double Forced; // NaN: integrates freely
        double iC;     // with the command's 10 RPM as the error at the end of the step
    } cases[] = {
        {1, 100, 24, 20},
        {-1, 100, -24, -20},
        {0.3, 100, NAN, 20}, // about 22 A: limited, not forced
        {0.1, 100, NAN, 0.72 * (100 * 0.1 + 10 / RpmFactor)},
        {1, 0, 0, 0.72 * 10 / RpmFactor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vEInt << " KVI " << c.KVI);
        ASSERT_NO_FATAL_FAILURE(Reload());
        m->KVI->SetValue(c.KVI);
        m->vEInt->Value = c.vEInt;
        m->Solver->RunUntil(1e-5);
        EXPECT_NEAR(m->vE->Value * RpmFactor, 10, 1e-3);
        if (std::isnan(c.Forced))
            EXPECT_NEAR(m->vEInt->Value, c.vEInt, 1e-4);
        else if (c.KVI == 0)
            EXPECT_EQ(m->vEInt->Value, 0);
        else
            EXPECT_EQ(m->vEInt->Value, (c.Forced / 0.72 - m->vE->Value) / c.KVI);
        EXPECT_NEAR(m->iC->Value, c.iC, 0.01);
    }
}

} // namespace
