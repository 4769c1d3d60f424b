/*
 * Checks the continuous low-passes and the notch by integrating them on a test bench and comparing
 * the outcome with closed-form values. A test creates a block on the bench, lets model.Equations
 * drive its In, and advances the four-stage solver, after which the block's states or Out are
 * read. Coefficients are checked straight after construction or after a setter, without stepping.
 * Gain and phase are measured only after the start-up transient has been stepped away.
 */
#include "blocks/ZvContinuous.h"
#include "core/ZvVar.h"
#include "support/RecordingSink.h"
#include "support/TestModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// Twice 3.1415926, the value behind the expected coefficients below. A longer pi would drive the
// filters slightly off the frequency they were tuned to.
constexpr double TwoPi = 6.2831852;

// Steps the model n times.
void RunSteps(TestModel& model, int n) {
    for (int i = 0; i < n; ++i)
        model.Rk().Step(model.Bench->Time);
}

struct Response {
    double Gain;
    double PhaseDeg;
};

// Gain and phase of y against sin(2 pi f t), by correlation over whole periods sampled at
// every step end.
Response MeasureSine(TestModel& model, double freqHz, int periods,
                     const std::function<double()>& output) {
    const double h = model.Rk().StepSize;
    // The span must be a whole number of periods, or the sine and cosine sums no longer separate.
    // With a step of 1e-5 s, 4 periods at 100 Hz are 4000 samples.
    const int n = static_cast<int>(std::lround(periods / (freqHz * h)));
    double s = 0, c = 0;
    for (int i = 0; i < n; ++i) {
        model.Rk().Step(model.Bench->Time);
        double t = model.Bench->Time;
        double y = output();
        s += y * std::sin(TwoPi * freqHz * t);
        c += y * std::cos(TwoPi * freqHz * t);
    }
    s *= 2.0 / n;
    c *= 2.0 / n;
    // For y = G sin(w t + p) the scaled sums are s = G cos p and c = G sin p, so hypot gives G and
    // atan2 gives p, which is negative for a lag.
    return {std::hypot(s, c), std::atan2(c, s) * 180 / 3.1415926};
}

TEST(ContinuousBlocks, CoefficientsUseTheSystemsPi) {
    TestModel model;
    auto* lp1 = new ZvLowPass1(model.Bench, 100, 0);
    EXPECT_DOUBLE_EQ(lp1->W, 628.31852);

    auto* lp2 = new ZvLowPass2(model.Bench, 50, 0.5, 0);
    EXPECT_DOUBLE_EQ(lp2->TwoZetaW, 314.15926);
    EXPECT_DOUBLE_EQ(lp2->WSquared, 98696.0406437476);

    auto* notch = new ZvNotch(model.Bench, 100, 0.3, 200, 0.1);
    EXPECT_DOUBLE_EQ(notch->WP, 628.31852);
    EXPECT_DOUBLE_EQ(notch->WZ, 1256.63704);
    // A is (WP / WZ)^2 = (100 / 200)^2, which keeps the gain at zero frequency at 1 although poles
    // and zeros differ. B is 2 * 0.1 * WZ * A, C is WP^2 and D is 2 * 0.3 * WP.
    EXPECT_DOUBLE_EQ(notch->A, 0.25);
    EXPECT_DOUBLE_EQ(notch->B, 62.831852);
    EXPECT_DOUBLE_EQ(notch->C, 394784.1625749904);
    EXPECT_DOUBLE_EQ(notch->D, 376.991112);
}

TEST(ContinuousBlocks, UnityGainAtZeroFrequency) {
    struct Case {
        const char* Name;
        // Hands back the addresses of In and Out, so that one loop can drive filters of different
        // types.
        std::function<void(ZvBenchTop*, double*&, double*&)> Make;
    };
    const Case cases[] = {
        {"LowPass1",
         [](ZvBenchTop* b, double*& in, double*& out) {
             auto* f = new ZvLowPass1(b, 100, 0);
             in = &f->In;
             out = &f->Out;
         }},
        {"LowPass2",
         [](ZvBenchTop* b, double*& in, double*& out) {
             auto* f = new ZvLowPass2(b, 100, 0.7, 0);
             in = &f->In;
             out = &f->Out;
         }},
        {"Notch",
         [](ZvBenchTop* b, double*& in, double*& out) {
             // A zero frequency of -1 puts the zeros at the pole frequency.
             auto* f = new ZvNotch(b, 100, 0.5, -1, 0.0);
             in = &f->In;
             out = &f->Out;
         }},
        {"Notch, zeros elsewhere",
         [](ZvBenchTop* b, double*& in, double*& out) {
             auto* f = new ZvNotch(b, 100, 0.5, 300, 0.2);
             in = &f->In;
             out = &f->Out;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestModel model;
        double* in = nullptr;
        double* out = nullptr;
        c.Make(model.Bench, in, out);
        model.Equations = [in](double) { *in = 2.5; };
        RunSteps(model, 20000);
        EXPECT_NEAR(*out, 2.5, 1e-9);
    }
}

TEST(ContinuousBlocks, LowPass1IsThreeDecibelsDownAtItsCorner) {
    TestModel model;
    auto* f = new ZvLowPass1(model.Bench, 100, 0);
    model.Equations = [f](double t) { f->In = std::sin(TwoPi * 100 * t); };
    RunSteps(model, 5000);
    // One step is 0.36 degrees at 100 Hz, far more than the phase tolerance, so the value read
    // must belong to the same instant as Bench->Time.
    Response r = MeasureSine(model, 100, 4, [f] { return f->State->Value; });
    EXPECT_NEAR(r.Gain, 1 / std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(r.PhaseDeg, -45, 1e-4);
}

TEST(ContinuousBlocks, LowPass1WithZeroFrequencyHoldsItsOutput) {
    TestModel model;
    auto* f = new ZvLowPass1(model.Bench, 100, 3);
    f->SetFreq(0);
    model.Equations = [f](double) { f->In = 5; };
    RunSteps(model, 100);
    // At frequency 0 the derivative is exactly 0, so the initial 3 survives an input of 5 and both
    // checks can be exact.
    EXPECT_EQ(f->State->Derivative, 0.0);
    EXPECT_EQ(f->Out, 3.0);
}

TEST(ContinuousBlocks, LowPass2UndampedOscillatesAtItsFrequencyWithoutDecay) {
    TestModel model;
    auto* f = new ZvLowPass2(model.Bench, 50, 0.7, 0);
    f->SetZeta(0);
    model.Equations = [f](double) { f->In = 1; };
    // 1 - cos(w t): back to 0 after every whole period, 2 at every half period.
    const int period = 2000;
    // Pass 49 periods first, so that even slight numerical damping or growth has built up before
    // the 50th is examined step by step. A 50 Hz period is 2000 steps of 1e-5 s.
    RunSteps(model, 50 * period - period);
    double highest = 0;
    for (int i = 1; i <= period; ++i) {
        RunSteps(model, 1);
        highest = std::max(highest, f->State1->Value);
        if (i == period / 2) {
            EXPECT_NEAR(f->State1->Value, 2.0, 1e-6);
        }
    }
    EXPECT_NEAR(f->State1->Value, 0.0, 1e-6);
    EXPECT_NEAR(highest, 2.0, 1e-6);
}

TEST(ContinuousBlocks, LowPass2CriticallyDampedDoesNotOvershoot) {
    TestModel model;
    auto* f = new ZvLowPass2(model.Bench, 50, 1.0, 0);
    model.Equations = [f](double) { f->In = 1; };
    double highest = 0;
    for (int i = 0; i < 20000; ++i) {
        RunSteps(model, 1);
        highest = std::max(highest, f->State1->Value);
    }
    // No tolerance is needed: the response 1 - (1 + w t) e^(-w t) approaches 1 from below.
    EXPECT_LE(highest, 1.0);
    EXPECT_NEAR(f->Out, 1.0, 1e-9);
}

TEST(ContinuousBlocks, NotchRemovesItsFrequencyAndPassesOthers) {
    struct Case {
        double FreqHz;
        double Gain;
    };
    // Notch at 100 Hz, pole damping 0.5: |H(j2w)| = 3/sqrt(9 + 4) for the 200 Hz case.
    const Case cases[] = {{100, 0.0}, {200, 3 / std::sqrt(13.0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.FreqHz);
        TestModel model;
        auto* f = new ZvNotch(model.Bench, 100, 0.5, -1, 0.0);
        double fHz = c.FreqHz;
        model.Equations = [f, fHz](double t) { f->In = std::sin(TwoPi * fHz * t); };
        RunSteps(model, 10000);
        Response r = MeasureSine(model, c.FreqHz, 4, [f] { return f->Out; });
        EXPECT_NEAR(r.Gain, c.Gain, 1e-5);
    }
}

TEST(ContinuousBlocks, NotchSettersMovePolesAndZerosAsDocumented) {
    TestModel model;
    auto* f = new ZvNotch(model.Bench, 100, 0.5, -1, 0.05);
    EXPECT_EQ(f->WZ, f->WP);

    f->SetFreq(200);
    EXPECT_DOUBLE_EQ(f->WP, 1256.63704);
    // SetFreq takes the zeros along with the poles.
    EXPECT_EQ(f->WZ, f->WP);
    EXPECT_DOUBLE_EQ(f->C, 1256.63704 * 1256.63704);

    f->SetZeta(0.25);
    EXPECT_EQ(f->ZetaP, 0.25);
    // Only the pole damping changes here, unlike ZvDNotch::SetZeta, which also resets the zero
    // damping.
    EXPECT_EQ(f->ZetaZ, 0.05);
    EXPECT_DOUBLE_EQ(f->D, 2 * 0.25 * 1256.63704);
}

TEST(ContinuousBlocks, StatesAreInternalAndMayShareNames) {
    RecordingSink sink;
    TestModel model;
    auto* a = new ZvLowPass2(model.Bench, 100, 0.7, 1.5);
    auto* b = new ZvLowPass2(model.Bench, 200, 0.7, 0);
    EXPECT_TRUE(sink.Boxes.empty());
    for (ZvStateVar* s : {a->State1, b->State1}) {
        EXPECT_EQ(s->Name, "LowPass2 #1");
        EXPECT_EQ(s->Units, "Null");
        EXPECT_TRUE(s->Internal);
        EXPECT_FALSE(s->ShowOnScope);
    }
    // The initial value goes to the state that carries the output. The second state starts at 0,
    // so the filter begins without motion.
    EXPECT_EQ(a->State1->Value, 1.5);
    EXPECT_EQ(a->State2->Value, 0.0);
    // One entry per filter: the states do not add entries of their own.
    EXPECT_EQ(model.Bench->StageObjects.size(), 2u);
}

} // namespace
