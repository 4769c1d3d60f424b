/*
 * Checks a model that runs a first-order low-pass, a second-order low-pass and a notch from one
 * sample clock. The tests go from the built configuration, through signals over time, to the
 * responses the analyzer measures. The time tests advance the model and read its variables. The
 * frequency test sets TSample first, then measures, and compares the result with references worked
 * out in the test from the pole and zero positions.
 */
#include "models/MDigitalFilters.h"

#include "ModelRig.h"
#include "blocks/ZvSampled.h"
#include "blocks/ZvWave.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/xfer/XferMeasurement.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace model_rig;

namespace {

// The half-power frequency of a low-pass reference, by bisection below Nyquist.
double HalfPowerHz(const Response& h, double t) {
    // The bracket keeps a gain above sqrt(0.5) at lo and no more than that at hi, so the response
    // must fall through this level once. With t = 0.001 it starts as 0 to 500 Hz; a 45 Hz filter
    // is already below the level at 250 Hz, so hi moves there first.
    double lo = 0;
    double hi = 0.5 / t;
    // Sixty halvings shrink 500 Hz to about 4e-16 Hz, finer than a double resolves near 45, so no
    // tolerance test is needed.
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        (GainAt(h, mid, t) > std::sqrt(0.5) ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

class DigitalFilters : public ModelTest<MDigitalFilters> {
protected:
    DigitalFilters() : ModelTest("9-2 Digital Filters") {}
};

TEST_F(DigitalFilters, BuildsWithItsConstantsVariablesAndInstruments) {
    ExpectConstants(*m->Bench, {
                                   {"1-Pole Freq", "Hz", 45, 0, 10000, {}},
                                   {"2-Pole Freq", "Hz", 45, 0, 10000, {}},
                                   {"2-Pole Zeta", "", 0.707, 0, 10, {}},
                                   {"Notch Freq", "Hz", 45, 0, 10000, {}},
                                   {"Notch Zeta", "", 0.707, 0, 10, {}},
                                   {"TSample", "", 0.001, 0.0001, 0.1, {}},
                               });
    ExpectVariables(*m->Bench, "sec", 0.01,
                    {
                        {"vSample", "volts", 1, 0, 1.0, true, false},
                        {"vLP1", "volts", 1, 0, 1.0, true, false},
                        {"vLP2", "volts", 1, 0, 1.0, false, false},
                        {"vNotch", "volts", 1, 0, 1.0, false, false},
                        {"vC", "volts", 1, 0, 1.0, false, false},
                    });
    EXPECT_EQ(static_cast<RK*>(m->Solver)->StepSize, 5e-5);
    // The clock comes before the generator's waveform block among the stage objects.
    ASSERT_FALSE(m->Bench->StageObjects.empty());
    EXPECT_EQ(m->Bench->StageObjects.front(), m->Clock);
    // Comparing vectors fixes the order of the filters as well as their presence.
    EXPECT_EQ(m->Clock->Blocks,
              (std::vector<ZvDLibraryClass*>{m->LowPass1, m->LowPass2, m->NotchFilter}));
    EXPECT_EQ(Names(m->Bench->Xfers), std::vector<std::string>{"MainXFer"});
    ExpectAnalyzer(*m->Bench, 13, 10, 0.0005, {});
    ExpectSelectedPair(*m->Xfer, "vSample", "vLP1");
    ExpectGenerators(*m->Bench, {{"MainWaveGen", "Waveform Generator", 1, 50, 1, 50}});
    ExpectMainScope(*m->Bench, false, "vSample");
    EXPECT_EQ(m->Scope->Trigger->GetPosition(), 20);
    EXPECT_EQ(m->BitmapFile, "");
    EXPECT_EQ(m->TextFile, "Lamx09-02.txt");
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(DigitalFilters, TheSquareCommandReachesTheFiltersAndTheSampler) {
    RunUntil(*m, 2.0);
    // The 45 Hz time constant is 3.5 ms against a half period of 10 ms, so the output swings to
    // about 0.89 and 0.5 leaves room. The magnitude is taken because 2.0 s falls on an edge of the
    // 50 Hz square.
    EXPECT_GT(std::fabs(m->vLP1->Value), 0.5);
    EXPECT_EQ(std::fabs(m->vSample->Value), 1);
}

TEST_F(DigitalFilters, OutputsChangeOnlyAtTheSampleInstants) {
    double next = m->Clock->NextTime;
    bool pending = m->Clock->SampleFlag;
    std::vector<double> held{m->vSample->Value, m->vLP1->Value, m->vLP2->Value, m->vNotch->Value};
    int changes = 0;
    while (m->GetTime() < 0.1) {
        Step(*m);
        std::vector<double> now{m->vSample->Value, m->vLP1->Value, m->vLP2->Value,
                                m->vNotch->Value};
        // No sample was taken since the last event: the clock kept its schedule and had no
        // flag waiting for the equations.
        if (m->Clock->NextTime == next && !pending)
            EXPECT_EQ(now, held) << m->GetTime();
        else
            changes += now != held;
        // These are refreshed only after the comparison, so the next pass sees the state before
        // its step. A flag still pending here allows the outputs to change in the next step
        // although the schedule stays put.
        next = m->Clock->NextTime;
        pending = m->Clock->SampleFlag;
        held = now;
    }
    // About 100 samples fall in 0.1 s; without this count, frozen outputs would pass the loop.
    EXPECT_GT(changes, 50);
}

TEST_F(DigitalFilters, AnalyzerMeasuresTheSampledFilters) {
    const double w = 45 * 6.2831852;
    // The second period shows that the filter coefficients follow TSample.
    for (double t : {0.001, 0.0005}) {
        SCOPED_TRACE(t);
        // The argument is z to the power -1, so zero frequency is zi = 1, where the gain is (1 -
        // a) / (1 - a) = 1.
        const Response lowPass1 = [&](std::complex<double> zi) {
            const double a = std::exp(-w * t);
            return (1 - a) / (1.0 - a * zi);
        };
        const Response lowPass2 = [&](std::complex<double> zi) {
            return MatchedPair(w, 0.707, t, 1.0) / MatchedPair(w, 0.707, t, zi);
        };
        // The notch's zeros sit on the unit circle at its frequency.
        const Response notch = SampledNotch(45 * 2.0 * 3.1415926, 0.707, t);

        ASSERT_NO_FATAL_FAILURE(Reload());
        m->TSample->SetValue(t);
        ASSERT_TRUE(Measure(*m, *m->Xfer));
        XferMeasurement& x = *m->Xfer;
        struct Case {
            const char* Output;
            const Response* Reference;
        };
        // One measurement serves all the pairs; selecting another does not need a new run.
        for (Case c : {Case{"vLP1", &lowPass1}, Case{"vLP2", &lowPass2}}) {
            SCOPED_TRACE(c.Output);
            ASSERT_TRUE(x.SelectPair("vSample", c.Output));
            const double corner = HalfPowerHz(*c.Reference, t);
            // Sampling at 1 kHz or faster moves the corner of a 45 Hz filter by under 1 %.
            EXPECT_NEAR(corner, 45, 0.45);
            EXPECT_NEAR(CrossingHz(x, HalfPowerDb), corner, 0.02);
        }

        ASSERT_TRUE(x.SelectPair("vSample", "vNotch"));
        // The bin need not lie exactly at 45 Hz, so the reference is taken at the bin's own
        // frequency. The gain is steep beside the null, hence 0.5 dB here against 0.01 dB
        // elsewhere.
        const int k = BinAt(x, 45);
        EXPECT_LT(x.BinGain(0, k), -45);
        EXPECT_NEAR(x.BinGain(0, k), Db(GainAt(notch, x.BinFrequency(k), t)), 0.5);
        // The highest frequency stays below the 500 Hz Nyquist limit of the slower clock.
        for (double f : {4.0, 20.0, 100.0, 400.0}) {
            SCOPED_TRACE(f);
            const int b = BinAt(x, f);
            EXPECT_NEAR(x.BinGain(0, b), Db(GainAt(notch, x.BinFrequency(b), t)), 0.01);
        }
    }
}

} // namespace
