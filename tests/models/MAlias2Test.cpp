#include "models/MAlias2.h"

#include "blocks/ZvWave.h"
#include "models/ModelRig.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace model_rig;

namespace {

const char* const Title = "5-1 Aliasing";

struct HeldSample {
    double Time;
    double Value;
};

// The held samples with their scheduled instants, as the model takes them.
std::vector<HeldSample> Samples(MAlias2& model, double until) {
    std::vector<HeldSample> samples;
    double scheduled = model.NextSampleTime;
    RunUntil(model, until, [&] {
        if (model.NextSampleTime == scheduled) return;
        samples.push_back({scheduled, model.vSample->Value});
        scheduled = model.NextSampleTime;
    });
    return samples;
}

class Alias2 : public ModelTest<MAlias2> {
protected:
    Alias2() : ModelTest(Title) {}
};

// Frequency of the traced wave from its rising zero crossings, interpolated between samples.
double TracedFrequency(const std::vector<HeldSample>& s) {
    std::vector<double> rising;
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i - 1].Value < 0 && s[i].Value >= 0)
            rising.push_back(s[i - 1].Time + (s[i].Time - s[i - 1].Time) * -s[i - 1].Value /
                                                 (s[i].Value - s[i - 1].Value));
    if (rising.size() < 2) return 0;
    return (rising.size() - 1) / (rising.back() - rising.front());
}

TEST_F(Alias2, BuildsFromTheCatalogueInItsOrder) {
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
    EXPECT_EQ(m->Title, Title);
    ExpectConstants(*m->Bench, {{"TSample", "Sec", 0.001, 0.0001, 100, {}}});
    ExpectVariables(*m->Bench, "sec", 0.002,
                    {
                        {"vC", "volts", 1, 2, 1.0, true, false},
                        {"vSample", "volts", 1, -2, 1.0, true, false},
                    });
    EXPECT_TRUE(m->Bench->Xfers.empty());
    ExpectGenerators(*m->Bench, {{"MainWaveGen", "Waveform Generator", 1, 100, 0, 50}});
    ExpectMainScope(*m->Bench, true, "vSample");
    EXPECT_EQ(static_cast<RK*>(m->Solver)->StepSize, 1e-5);
    EXPECT_EQ(m->BitmapFile, "Lamx05-01.bmp");
    EXPECT_EQ(m->TextFile, "Lamx05-01.txt");
}

TEST_F(Alias2, DefaultsTakeTenSamplesPerPeriodOfTheSine) {
    const auto samples = Samples(*m, 0.1);
    ASSERT_GE(samples.size(), 100u);
    // Each holds the sine at its instant, lagging by less than half a solver step.
    for (int i = 0; i < 100; ++i) {
        EXPECT_NEAR(samples[i].Time, i * 0.001, 1e-12);
        EXPECT_NEAR(samples[i].Value, std::sin(6.2831852 * 0.1 * i), 0.0032) << i;
    }
}

// The held samples of a 100 Hz sine trace |100 - k fs| for the k that brings it below half
// the sample rate fs.
TEST_F(Alias2, HeldSamplesTraceTheAliasedFrequency) {
    for (double tSample : {0.001, 0.0095, 0.0105, 0.0051, 0.0196}) {
        SCOPED_TRACE(tSample);
        ASSERT_NO_FATAL_FAILURE(Reload());
        m->TSample->SetValue(tSample);
        const double fs = 1 / tSample;
        const double alias = std::fabs(100 - std::round(100 / fs) * fs);
        const auto samples = Samples(*m, 2);
        EXPECT_NEAR(TracedFrequency(samples), alias, 0.01 * alias);
        double peak = 0;
        for (const HeldSample& s : samples)
            peak = std::max(peak, std::fabs(s.Value));
        EXPECT_GT(peak, 0.95);
    }
}

TEST_F(Alias2, SamplingOncePerPeriodHoldsAConstant) {
    m->TSample->SetValue(0.01);
    const auto samples = Samples(*m, 2);
    ASSERT_GE(samples.size(), 200u);
    // The sine's zero, up to the lag of half a solver step: 2 pi 100 Hz 5 us.
    for (const HeldSample& s : samples)
        EXPECT_LT(std::fabs(s.Value), 0.0032) << s.Time;
}

} // namespace
