#include "models/MDither.h"

#include "blocks/ZvSampled.h"
#include "blocks/ZvWave.h"
#include "models/ModelRig.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace model_rig;

namespace {

const char* const Title = "5-2 Dither and Limit Cycles";

class Dither : public ModelTest<MDither> {
protected:
    Dither() : ModelTest(Title) {}
};

struct Swing {
    double Min = 1e300;
    double Max = -1e300;
};

// The output's range over the second half of the square's first half period, where the input
// has been 10 for 250 samples and the exact filter has long settled.
Swing SettledSwing(MDither& m) {
    Swing s;
    RunUntil(m, 0.499, [&] {
        if (m.GetTime() < 0.25) return;
        s.Min = std::min(s.Min, m.Output->Value);
        s.Max = std::max(s.Max, m.Output->Value);
    });
    EXPECT_EQ(m.Input->Value, 10);
    return s;
}

TEST_F(Dither, BuildsFromTheCatalogueInItsOrder) {
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
    EXPECT_EQ(m->Title, Title);
    ExpectConstants(*m->Bench, {
                                   {"Pole", "", 0.85, 0.001, 0.999, {}},
                                   {"TSample", "Sec", 0.001, 0.0001, 100, {}},
                                   {"Res", "Counts", 0.001, 1e-07, 100, {}},
                                   {"Dither", "Counts", 0, 0, 10000, {}},
                                   {"Quantize?", "", 0, 0, 0, {"Float", "Round", "Truncate"}},
                               });
    ExpectVariables(*m->Bench, "sec", 0.02,
                    {
                        {"Input", "", 10, 20, 1.0, true, false},
                        {"Output", "", 10, -20, 1.0, true, false},
                    });
    EXPECT_TRUE(m->Bench->Xfers.empty());
    ExpectGenerators(*m->Bench, {{"MainWaveGen", "Waveform Generator", 10, 1, 1, 50}});
    ExpectMainScope(*m->Bench, false, "Input");
    EXPECT_EQ(m->Clock->GetTSample(), 0.001);
    EXPECT_EQ(static_cast<RK*>(m->Solver)->StepSize, 1e-5);
    EXPECT_EQ(m->BitmapFile, "Lamx05-02.bmp");
    EXPECT_EQ(m->TextFile, "Lamx05-02.txt");
}

// Unity gain at zero frequency: exact arithmetic settles on the input, and follows the square.
TEST_F(Dither, FloatSettlesOnTheInput) {
    const Swing s = SettledSwing(*m);
    EXPECT_NEAR(s.Min, 10, 1e-9);
    EXPECT_NEAR(s.Max, 10, 1e-9);
    RunUntil(*m, 0.999);
    EXPECT_EQ(m->Input->Value, -10);
    EXPECT_NEAR(m->Output->Value, -10, 1e-9);
}

// Quantizing each product separately makes the filter cycle around its settling point by many
// counts; an alternating dither of one count leaves little more than the dither itself.
TEST_F(Dither, QuantizedFilterCyclesUntilDithered) {
    struct Case {
        int Mode;
        double Dither;
        double LeastCounts;
        double MostCounts;
    } cases[] =
        {
            {MDither::Truncate, 0, 10, 1e9}, {MDither::Truncate, 1, 0, 2},
            {MDither::Round, 0, 5, 1e9},     {MDither::Round, 1, 0, 2},
            {MDither::Float, 1, 0, 1e-6}, // exact arithmetic ignores the dither
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " dither " << c.Dither);
        ASSERT_NO_FATAL_FAILURE(Reload());
        m->Quantize->SetIndex(c.Mode);
        m->Dither->SetValue(c.Dither);
        const Swing s = SettledSwing(*m);
        const double counts = (s.Max - s.Min) / 0.001;
        EXPECT_GE(counts, c.LeastCounts);
        EXPECT_LE(counts, c.MostCounts);
    }
}

} // namespace
