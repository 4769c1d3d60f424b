/*
 * Checks the sample clock and the filters and controllers that run on it. The clock tests
 * integrate a model and record at which solver stage IsSampleTime is seen. The filter and
 * controller tests leave the solver out and call Calc once per sample, so elapsed time there is
 * the number of calls times the clock's period. Blocks register with their ZvDController, which
 * retunes them when its period changes. Controllers read their gains from shared ZvConst objects,
 * so a test can change a gain between two samples.
 */
#include "blocks/ZvSampled.h"
#include "core/ZvConst.h"
#include "support/RecordingSink.h"
#include "support/TestModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Where in the integration the model saw the flag. Steps and stages count from 0, with four stages
// to a step.
struct SampleSeen {
    int Step;
    int Stage;
    double Time;
};

TEST(SampleClock, SamplesEvery25StepsStartingAtZero) {
    TestModel model(1e-5);
    auto* clock = new ZvDController(model.Bench, 0.00025);
    std::vector<SampleSeen> seen;
    // Evaluations already includes the current call: at the second evaluation (2 - 1) / 4 = 0 and
    // (2 - 1) % 4 = 1, which is stage 1 of step 0.
    model.Equations = [&](double t) {
        if (clock->IsSampleTime())
            seen.push_back({(model.Evaluations - 1) / 4, (model.Evaluations - 1) % 4, t});
    };
    for (int i = 0; i < 2500; ++i)
        model.Rk().Step(model.Bench->Time);

    // 2500 steps of 1e-5 s are 25 ms, or 100 periods of 0.25 ms with the sample at time zero
    // included. The test stops here on a mismatch because the entries are indexed next.
    ASSERT_EQ(seen.size(), 100u);
    // The clock raises the flag at the stage that reaches the instant; the model sees it at
    // the next stage, once.
    EXPECT_EQ(seen[0].Step, 0);
    EXPECT_EQ(seen[0].Stage, 1);
    // The second stage is evaluated half a step in.
    EXPECT_EQ(seen[0].Time, 0.5e-5);
    for (std::size_t k = 0; k < seen.size(); ++k) {
        EXPECT_EQ(seen[k].Step, static_cast<int>(25 * k)) << "sample " << k;
        // The slack of 1e-12 s absorbs rounding in the accumulated time.
        EXPECT_GE(seen[k].Time, 0.00025 * k - 1e-12);
    }
    EXPECT_FALSE(clock->IsSampleTime());
}

TEST(SampleClock, NewPeriodActsAfterTheScheduledInstant) {
    TestModel model(1e-5);
    auto* clock = new ZvDController(model.Bench, 0.00025);
    std::vector<SampleSeen> seen;
    model.Equations = [&](double t) {
        if (clock->IsSampleTime())
            seen.push_back({(model.Evaluations - 1) / 4, (model.Evaluations - 1) % 4, t});
    };
    for (int i = 0; i < 10; ++i)
        model.Rk().Step(model.Bench->Time);
    // The sample at step 25 is already scheduled when the period changes at step 10, so it still
    // takes place. The new period of 50 steps counts from there: 75, 125, 175.
    clock->SetTSample(0.0005);
    EXPECT_EQ(clock->GetTSample(), 0.0005);
    for (int i = 10; i < 200; ++i)
        model.Rk().Step(model.Bench->Time);

    std::vector<int> steps;
    for (const SampleSeen& s : seen)
        steps.push_back(s.Step);
    EXPECT_EQ(steps, (std::vector<int>{0, 25, 75, 125, 175}));
}

TEST(SampleClock, SetTSampleRetunesEveryBlock) {
    TestModel model;
    auto* clock = new ZvDController(model.Bench, 0.00025);
    auto* lp = new ZvDLowPass1(clock, 100, 0);
    auto* notch = new ZvDNotch(clock, 100, 0.5, 0);
    const double notchA2 = notch->A2;
    // Blocks enter the list from their constructors, in order of creation. SetTSample below
    // depends on this list being complete.
    ASSERT_EQ(clock->Blocks, (std::vector<ZvDLibraryClass*>{lp, notch}));
    // A1 is -e^(-w T), with w T = 628.31852 * 0.00025 = 0.15707963.
    EXPECT_DOUBLE_EQ(lp->A1, -0.8546360014432217);

    // Four times the period gives w T = 0.62831852. B0 has to move together with A1, as B0 = 1 +
    // A1 keeps the gain at zero frequency at 1.
    clock->SetTSample(0.001);
    EXPECT_DOUBLE_EQ(lp->A1, -0.5334880968090066);
    EXPECT_DOUBLE_EQ(lp->B0, 1 - 0.5334880968090066);
    // Pole radius e^(-zeta w T), squared: e^(-2 * 0.5 * 628.31852 * T).
    EXPECT_DOUBLE_EQ(notch->A2, 0.5334880968090066);
    EXPECT_NE(notch->A2, notchA2);
}

// A constant input of 2.5 through each sampled filter.
TEST(SampledFilters, UnityGainAtZeroFrequency) {
    struct Case {
        const char* Name;
        std::function<ZvDLibraryClass*(ZvDController*)> Make;
    };
    // Damping below, at and above 1 gives a complex pole pair, a double real pole and two distinct
    // real poles. The last notch case does the same for real zeros.
    const Case cases[] = {
        {"DLowPass1", [](ZvDController* c) { return new ZvDLowPass1(c, 100, 0); }},
        {"DLowPass2 underdamped", [](ZvDController* c) { return new ZvDLowPass2(c, 100, 0.3, 0); }},
        {"DLowPass2 critical", [](ZvDController* c) { return new ZvDLowPass2(c, 100, 1.0, 0); }},
        {"DLowPass2 overdamped", [](ZvDController* c) { return new ZvDLowPass2(c, 100, 2.0, 0); }},
        {"DNotch", [](ZvDController* c) { return new ZvDNotch(c, 100, 0.5, 0); }},
        {"DNotch general", [](ZvDController* c) { return new ZvDNotch(c, 100, 0.5, 300, 0.2, 0); }},
        {"DNotch overdamped zeros",
         [](ZvDController* c) { return new ZvDNotch(c, 100, 0.5, 50, 1.5, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestModel model;
        auto* clock = new ZvDController(model.Bench, 0.00025);
        ZvDLibraryClass* f = c.Make(clock);
        double y = 0;
        // 4000 samples are 1 s. The slowest pole, in the overdamped low-pass, decays at (2 -
        // sqrt(3)) * 628, about 168 per second, so nothing of the transient is left.
        for (int n = 0; n < 4000; ++n)
            y = f->Calc(2.5);
        EXPECT_NEAR(y, 2.5, 1e-9);
    }
}

// The low-passes start in the steady state of their initial value. (The notch's input history
// starts at 0, so it does not.)
TEST(SampledFilters, LowPassInitialValueIsASteadyState) {
    TestModel model;
    auto* clock = new ZvDController(model.Bench, 0.00025);
    auto* lp1 = new ZvDLowPass1(clock, 100, 4);
    auto* lp2 = new ZvDLowPass2(clock, 100, 0.5, 4);
    // The very first sample must already return 4, so the stored history has to match the initial
    // value. From an empty history ZvDLowPass1 would return only 0.1454 * 4 = 0.58.
    for (ZvDLibraryClass* f : std::vector<ZvDLibraryClass*>{lp1, lp2})
        EXPECT_NEAR(f->Calc(4), 4.0, 1e-12);
}

TEST(SampledFilters, DLowPass1IsTheExactStepResponse) {
    TestModel model;
    auto* clock = new ZvDController(model.Bench, 0.00025);
    auto* f = new ZvDLowPass1(clock, 100, 0);
    // e^(-w T) with w = 628.31852 rad/s, T = 0.00025 s.
    const double r = 0.8546360014432217;
    // The current input counts at once: the first call returns 1 - r = 0.1454 and the second 1 -
    // r^2 = 0.2696.
    for (int n = 1; n <= 40; ++n)
        EXPECT_NEAR(f->Calc(1.0), 1 - std::pow(r, n), 1e-13) << n;
}

TEST(SampledFilters, CriticalDampingGivesADoubleRealPole) {
    TestModel model;
    auto* clock = new ZvDController(model.Bench, 0.00025);
    auto* f = new ZvDLowPass2(clock, 100, 1.0, 0);
    const double r = 0.8546360014432217;
    EXPECT_DOUBLE_EQ(f->A1, -2 * r);
    EXPECT_DOUBLE_EQ(f->A2, r * r);
    // B0 = 1 + A1 + A2 gives unity gain at zero frequency, here (1 - r)^2 = 0.0211. With B1 and B2
    // at 0, past inputs play no part and the history consists of outputs alone.
    EXPECT_DOUBLE_EQ(f->B0, 1 - 2 * r + r * r);
    EXPECT_EQ(f->B1, 0.0);
    EXPECT_EQ(f->B2, 0.0);
}

TEST(SampledFilters, DNotchRemovesASampledSineAtItsFrequency) {
    TestModel model;
    const double t = 0.00025;
    auto* clock = new ZvDController(model.Bench, t);
    auto* f = new ZvDNotch(clock, 100, 0.5, 0);
    double residual = 0;
    for (int n = 0; n < 4000; ++n) {
        double y = f->Calc(std::sin(6.2831852 * 100 * n * t));
        // The first 3600 samples, 0.9 s, let the start-up transient die out. The remaining 400
        // cover ten periods of 40 samples, so the largest residual is caught whatever its phase.
        if (n >= 3600) residual = std::max(residual, std::fabs(y));
    }
    EXPECT_LT(residual, 1e-9);
}

TEST(SampledFilters, DNotchSetters) {
    TestModel model;
    auto* clock = new ZvDController(model.Bench, 0.00025);
    auto* f = new ZvDNotch(clock, 100, 0.5, 200, 0.3, 0);
    EXPECT_DOUBLE_EQ(f->W, 628.31852);
    EXPECT_DOUBLE_EQ(f->WZ, 1256.63704);

    f->SetZeta(0.7);
    EXPECT_EQ(f->ZetaP, 0.7);
    // SetZeta also resets the zero damping, here from 0.3 to 0, which puts the zeros back on the
    // unit circle.
    EXPECT_EQ(f->ZetaZ, 0.0);

    f->SetZeroFreq(50);
    // SetZeroFreq moves the zeros alone. The pole frequency below must not follow.
    EXPECT_DOUBLE_EQ(f->WZ, 314.15926);
    EXPECT_DOUBLE_EQ(f->W, 628.31852);

    f->SetFreq(150);
    EXPECT_DOUBLE_EQ(f->W, 942.47778);
    // SetFreq moves both, so the separate zero frequency of 50 Hz set above is lost.
    EXPECT_EQ(f->WZ, f->W);
    // Zeros on the unit circle at the pole angle: 1 + c1 + c2 with c2 = 1.
    EXPECT_DOUBLE_EQ(f->B2, f->B0);
}

// Settings at the constants' legal limits whose plain formulas give 0/0 or 0 * inf.
TEST(SampledFilters, NotchAtLimitSettingsStaysFinite) {
    TestModel model;
    auto* clock = new ZvDController(model.Bench, 0.001);
    auto* zeroHz = new ZvDNotch(clock, 100, 0.707, 0);
    // At frequency 0 the pole and zero polynomials both sum to 0 at z = 1, so the ratio that
    // normally sets B0 for unity gain is 0/0. The outputs are compared exactly because the filter
    // must become a pure pass-through.
    zeroHz->SetFreq(0);
    // Poles and zeros cancel at DC: the input passes unchanged.
    for (double x : {1.0, -3.5, 0.25, 1e6})
        EXPECT_EQ(zeroHz->Calc(x), x);

    auto* extreme = new ZvDNotch(clock, 10000, 10, 0);
    // Now w T = 6283.1852 with damping 10. e^(-zeta w T) underflows to 0 while the matching cosh
    // overflows, so their plain product is not a number. The slower pole lies at about e^(-0.0501
    // * 6283) = e^(-315), well below the bound of 1e-100.
    clock->SetTSample(0.1);
    // Overdamped poles this far inside the unit circle are all but at z = 0.
    EXPECT_LT(std::fabs(extreme->A1), 1e-100);
    // A2 is e^(-2 * 10 * 6283), too small for a double, hence exactly 0.
    EXPECT_EQ(extreme->A2, 0.0);
    EXPECT_TRUE(std::isfinite(extreme->B0));
    for (double x : {1.0, -1.0, 0.5}) {
        const double y = extreme->Calc(x);
        EXPECT_TRUE(std::isfinite(y)) << x;
    }
}

// A bench with a 1 ms clock and the gains a controller reads at every sample.
class Controllers : public ::testing::Test {
protected:
    // Members are initialised in the order of declaration, so the bench must stay ahead of the
    // clock and the constants that take it.
    TestModel Model;
    ZvDController* Clock = new ZvDController(Model.Bench, 0.001);
    // Whole-number literals would pick the list constructor.
    ZvConst* KVI = new ZvConst(Model.Bench, "KVI", "", 100.0, 0.0, 10000.0);
    // The three numbers are the starting value and the lower and upper limits.
    ZvConst* KVP = new ZvConst(Model.Bench, "KVP", "", 1.0, 0.0, 1000.0);
    ZvConst* KVD = new ZvConst(Model.Bench, "KVD", "", 0.0, 0.0, 1.0);
    ZvConst* KVFR = new ZvConst(Model.Bench, "KVFR", "", 1.0, 0.0, 100.0);
    ZvConst* FD = new ZvConst(Model.Bench, "fD", "Hz", 100.0, 1.0, 10000.0);
    // The PID's feed-forward ratio is a fraction, the PI+'s a percentage.
    ZvConst* Fraction = new ZvConst(Model.Bench, "KVFR fraction", "", 1.0, 0.0, 1.0);

    // With a limit of 20 and a windup factor of 1.2 the integrator is clamped once the unlimited
    // output passes 24. The two helpers below use the same pair.
    ZvDPid* Pid() { return new ZvDPid(Clock, KVI, KVP, KVD, KVFR, FD, 20.0, 1.2); }
    ZvDPiPlus* PiPlus() { return new ZvDPiPlus(Clock, KVI, KVP, KVFR, 20.0, 1.2); }
    ZvDPi* Pi() { return new ZvDPi(Clock, KVI, KVP, 20.0, 1.2); }

    // The three controllers with settings under which all are a plain PI.
    struct Kind {
        const char* Name;
        // Takes command and feedback; the third argument of Calc is held at 0.
        std::function<double(double, double)> Sample;
        std::function<double()> Integral;
        std::function<double()> Error;
    };
    // Each call builds three new controllers with their integrators at 0. They share the fixture's
    // gain constants, so changing a gain affects all three.
    std::vector<Kind> PlainPis() {
        KVFR->SetValueQuiet(100);
        ZvDPid* pid = Pid();
        ZvDPiPlus* plus = PiPlus();
        ZvDPi* pi = Pi();
        // The PID reads this ratio as a fraction, so it gets the constant holding 1.0 before its
        // first sample instead of the 100 just set. KVD is 0 unless a test changes it, so no
        // derivative part remains either.
        pid->KVFR = Fraction;
        return {
            {"ZvDPid", [pid](double c, double f) { return pid->Calc(c, f, 0.0); },
             [pid] { return pid->Integral; }, [pid] { return pid->Error; }},
            {"ZvDPiPlus", [plus](double c, double f) { return plus->Calc(c, f, 0.0); },
             [plus] { return plus->Integral; }, [plus] { return plus->Error; }},
            {"ZvDPi", [pi](double c, double f) { return pi->Calc(c, f, 0.0); },
             [pi] { return pi->Integral; }, [pi] { return pi->Error; }},
        };
    }
};

TEST_F(Controllers, ProportionalAndIntegralByHand) {
    // The output is (Error + Integral) * KVP: (1 + 0.1) * 2 = 2.2 first, then (0.5 + 0.15) * 2 =
    // 1.3.
    KVP->SetValueQuiet(2);
    for (const Kind& k : PlainPis()) {
        SCOPED_TRACE(k.Name);
        // Error 1, integral 1 * 0.001 * 100 = 0.1.
        EXPECT_NEAR(k.Sample(1, 0), 2.2, 1e-12);
        // Error 0.5, integral 0.15.
        EXPECT_NEAR(k.Sample(1, 0.5), 1.3, 1e-12);
        EXPECT_NEAR(k.Integral(), 0.15, 1e-12);
    }
}

TEST_F(Controllers, SaturationAndAntiWindup) {
    struct Case {
        double Command;
        double Output;
        // The integrator after the sample, with KVP 1 and KVI 100 at T = 1 ms.
        double Integral;
    };
    const Case cases[] = {
        // Beyond Sat * WindupFactor = 24: clamped so that (Error + Integral) * KVP = 24.
        {100, 20, 24 - 100},
        {-100, -20, -24 + 100},
        // Between Sat and Sat * WindupFactor: limited output, integrator untouched.
        {21, 20, 2.1},
        {-21, -20, -2.1},
        // Within the limit.
        {10, 11, 1},
    };
    for (const Case& c : cases) {
        // New controllers for every case, so each sample starts from an empty integrator. Command
        // 21 gives 21 + 2.1 = 23.1, which is cut to 20 but stays below 24. Command 100 gives 110,
        // so the integrator becomes 24 - 100 = -76.
        for (const Kind& k : PlainPis()) {
            SCOPED_TRACE(std::string(k.Name) + " command " + std::to_string(c.Command));
            EXPECT_NEAR(k.Sample(c.Command, 0), c.Output, 1e-9);
            EXPECT_NEAR(k.Integral(), c.Integral, 1e-9);
        }
    }
}

TEST_F(Controllers, ZeroIntegralGainKeepsTheIntegratorAtZero) {
    KVI->SetValueQuiet(0);
    KVP->SetValueQuiet(3);
    for (const Kind& k : PlainPis()) {
        SCOPED_TRACE(k.Name);
        EXPECT_NEAR(k.Sample(2, 0.5), 4.5, 1e-12);
        // Error 100 asks for 300, far beyond 24. The anti-windup clamp would set the integrator to
        // 24 / 3 - 100 = -92, but with KVI at 0 it must stay at 0, since nothing could bring it
        // back.
        EXPECT_NEAR(k.Sample(100, 0), 20, 1e-12);
        EXPECT_EQ(k.Integral(), 0.0);
    }
}

TEST_F(Controllers, ChangingKviClearsTheIntegratorAtTheNextSample) {
    for (const Kind& k : PlainPis()) {
        SCOPED_TRACE(k.Name);
        // Consume any change mark on the shared constant, so that only the SetValue below can
        // trigger a clear.
        KVI->TakeChanged();
        for (int n = 0; n < 3; ++n)
            k.Sample(1, 0);
        EXPECT_NEAR(k.Integral(), 0.3, 1e-12);
        // The integrator is cleared before the new term is added, leaving 1 * 0.001 * 200 = 0.2.
        // Without the clear it would reach 0.3 + 0.2 = 0.5.
        KVI->SetValue(200);
        k.Sample(1, 0);
        EXPECT_NEAR(k.Integral(), 0.2, 1e-12);
        // Restore the gain for the next kind. This marks the constant as changed again, which
        // TakeChanged at the top of the loop takes away.
        KVI->SetValue(100);
    }
}

TEST_F(Controllers, PiPlusAtFullFeedForwardBehavesAsPi) {
    KVFR->SetValueQuiet(100);
    ZvDPiPlus* plus = PiPlus();
    ZvDPi* pi = Pi();
    double fb = 0;
    for (int n = 0; n < 300; ++n) {
        // The sine covers linear operation. The plant below settles at half its input, so with the
        // output limited to 20 the feedback cannot pass 10, and a command of 30 keeps both
        // controllers in saturation and anti-windup.
        double command = n < 150 ? 5 * std::sin(0.05 * n) : 30;
        double a = plus->Calc(command, fb, 0.0);
        double b = pi->Calc(command, fb, 0.0);
        ASSERT_NEAR(a, b, 1e-9) << "sample " << n;
        // A first-order plant closes the loop. Both controllers see the feedback produced by the
        // first one, so a difference in their outputs comes from the controllers alone.
        fb = 0.8 * fb + 0.1 * a;
    }
}

TEST_F(Controllers, PiPlusWithoutFeedForwardFiltersTheCommand) {
    KVFR->SetValueQuiet(0);
    ZvDPiPlus* plus = PiPlus();
    // Backward Euler of KVI/(s + KVI): the first sample of a unit step is 0.1/1.1; the
    // proportional path then adds nothing beyond what the integrator builds.
    EXPECT_NEAR(plus->Calc(1, 0, 0.0), 0.1, 1e-12);
    // This error plus an integral of a tenth of it, 0.01 / 1.1, makes up the output of 0.1 above.
    EXPECT_NEAR(plus->Error, 0.1 / 1.1, 1e-12);
    // A feedback step reaches the proportional path at once.
    EXPECT_NEAR(PiPlus()->Calc(0, 1, 0.0), -1.1, 1e-12);
}

TEST_F(Controllers, PiPlusWithZeroIntegralGainScalesTheCommand) {
    KVI->SetValueQuiet(0);
    KVFR->SetValueQuiet(40);
    ZvDPiPlus* plus = PiPlus();
    // Without integral gain the command filter has no pole to work with, so the command is scaled
    // by KVFR: 2 * 40 / 100 = 0.8, and 0.8 - 0.5 = 0.3.
    EXPECT_NEAR(plus->Calc(2, 0.5, 0.0), 0.3, 1e-12);
    EXPECT_DOUBLE_EQ(plus->CmdFilt, 0.8);
}

TEST_F(Controllers, PidSplitsTheCommandAndFiltersTheDerivative) {
    KVFR->SetValueQuiet(0);
    KVD->SetValueQuiet(0.001);
    ZvDPid* pid = Pid();
    pid->Calc(1, 0, 0.0);
    // e^(-KVI T) = e^(-0.1): the command reaches the error only through its low-pass.
    const double cmdFilt = 0.09516258196404048;
    EXPECT_NEAR(pid->CmdFilt, cmdFilt, 1e-15);
    EXPECT_NEAR(pid->Error, cmdFilt, 1e-15);
    // e^(-2 pi fD T) = e^(-0.62831852) = 0.5334880968090066; KVD / T = 1.
    const double e2 = 0.5334880968090066;
    // The previous error was 0, so the whole first error counts as a difference: 0.4665 * 0.0952 =
    // 0.0444.
    EXPECT_NEAR(pid->Deriv, (1 - e2) * cmdFilt, 1e-15);
}

TEST_F(Controllers, PidFollowsReTunedGainsAndPeriod) {
    KVFR->SetValueQuiet(0);
    KVD->SetValueQuiet(0.001);
    ZvDPid* pid = Pid();
    pid->Calc(1, 0, 0.0);

    // A new derivative frequency acts at the next sample.
    FD->SetValueQuiet(200);
    // Calc overwrites these three, and the expected values are recursions on them, so they are
    // copied before the sample.
    double deriv = pid->Deriv;
    double errorPrev = pid->Error;
    double cmdFilt = pid->CmdFilt;
    pid->Calc(1, 0, 0.0);
    const double e1 = 0.9048374180359595;
    EXPECT_NEAR(pid->CmdFilt, e1 * cmdFilt + (1 - e1), 1e-15);
    // e^(-2 pi * 200 * 0.001) = e^(-1.25663704). The command filter keeps its factor e^(-0.1),
    // since KVI has not changed yet.
    const double e2 = 0.2846095494368959;
    EXPECT_NEAR(pid->Deriv, e2 * deriv + (1 - e2) * (pid->Error - errorPrev), 1e-15);

    // So do a new integral gain and a new sample period.
    KVI->SetValueQuiet(200);
    // KVI T is now 0.2, and e^(-0.2) = 0.8187.
    cmdFilt = pid->CmdFilt;
    pid->Calc(1, 0, 0.0);
    EXPECT_NEAR(pid->CmdFilt, 0.8187307530779818 * cmdFilt + (1 - 0.8187307530779818), 1e-15);

    // At half the period, with both constants back at 100, the exponents become 0.05 for the
    // command filter and 0.31415926 for the derivative filter.
    Clock->SetTSample(0.0005);
    KVI->SetValueQuiet(100);
    FD->SetValueQuiet(100);
    cmdFilt = pid->CmdFilt;
    deriv = pid->Deriv;
    errorPrev = pid->Error;
    pid->Calc(1, 0, 0.0);
    EXPECT_NEAR(pid->CmdFilt, 0.951229424500714 * cmdFilt + (1 - 0.951229424500714), 1e-15);
    const double e2Half = 0.7304026949628585;
    // KVD / T = 2 now.
    EXPECT_NEAR(pid->Deriv, e2Half * deriv + (1 - e2Half) * (pid->Error - errorPrev) * 2, 1e-14);
}

TEST_F(Controllers, NullArgumentsAreReported) {
    struct Case {
        const char* Name;
        std::function<ZvDLibraryClass*()> Make;
        // Expected messages in the order they are raised. ZvDPi reports under the name ZvPI_Plus
        // as well.
        std::vector<std::string> Messages;
        // Registration depends on the clock alone: a block lacking a gain still enters the clock's
        // list.
        bool Registered;
    };
    const Case cases[] = {
        {"pid kVI",
         [&] { return new ZvDPid(Clock, nullptr, KVP, KVD, KVFR, FD, 20, 1.2); },
         {"Constant kVI in ZvPid not initialized."},
         true},
        {"pid kVP",
         [&] { return new ZvDPid(Clock, KVI, nullptr, KVD, KVFR, FD, 20, 1.2); },
         {"Constant kVP in ZvPid not initialized."},
         true},
        {"pid kVD",
         [&] { return new ZvDPid(Clock, KVI, KVP, nullptr, KVFR, FD, 20, 1.2); },
         {"Constant kVD in ZvPid not initialized."},
         true},
        {"pid kVFR",
         [&] { return new ZvDPid(Clock, KVI, KVP, KVD, nullptr, FD, 20, 1.2); },
         {"Constant kVFR in ZvPid not initialized."},
         true},
        {"pid fDHz",
         [&] { return new ZvDPid(Clock, KVI, KVP, KVD, KVFR, nullptr, 20, 1.2); },
         {"Constant fDHz in ZvPid not initialized."},
         true},
        {"pid clock",
         [&] { return new ZvDPid(nullptr, KVI, KVP, KVD, KVFR, FD, 20, 1.2); },
         {"DController in ZvPid not initialized."},
         false},
        {"pid all",
         [&] { return new ZvDPid(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 20, 1.2); },
         {"Constant kVI in ZvPid not initialized.", "Constant kVP in ZvPid not initialized.",
          "Constant kVD in ZvPid not initialized.", "Constant kVFR in ZvPid not initialized.",
          "Constant fDHz in ZvPid not initialized.", "DController in ZvPid not initialized."},
         false},
        {"pi+ kVI",
         [&] { return new ZvDPiPlus(Clock, nullptr, KVP, KVFR, 20, 1.2); },
         {"Constant kVI in ZvPI_Plus not initialized."},
         true},
        {"pi+ kVP",
         [&] { return new ZvDPiPlus(Clock, KVI, nullptr, KVFR, 20, 1.2); },
         {"Constant kVP in ZvPI_Plus not initialized."},
         true},
        {"pi+ kVFR",
         [&] { return new ZvDPiPlus(Clock, KVI, KVP, nullptr, 20, 1.2); },
         {"Constant kVFR in ZvPI_Plus not initialized."},
         true},
        {"pi+ clock",
         [&] { return new ZvDPiPlus(nullptr, KVI, KVP, KVFR, 20, 1.2); },
         {"DController in ZvPI_Plus not initialized."},
         false},
        {"pi kVI",
         [&] { return new ZvDPi(Clock, nullptr, KVP, 20, 1.2); },
         {"Constant kVI in ZvPI_Plus not initialized."},
         true},
        {"pi kVP",
         [&] { return new ZvDPi(Clock, KVI, nullptr, 20, 1.2); },
         {"Constant kVP in ZvPI_Plus not initialized."},
         true},
        {"pi clock",
         [&] { return new ZvDPi(nullptr, KVI, KVP, 20, 1.2); },
         {"DController in ZvPI_Plus not initialized."},
         false},
        {"pi complete", [&] { return new ZvDPi(Clock, KVI, KVP, 20, 1.2); }, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RecordingSink sink;
        // Start from an empty list, so that the size check below counts only the block made in
        // this pass.
        Clock->Blocks.clear();
        ZvDLibraryClass* block = c.Make();
        EXPECT_EQ(sink.Texts(), c.Messages);
        for (const RecordedBox& b : sink.Boxes)
            EXPECT_EQ(b.Title, "Error");
        EXPECT_EQ(Clock->Blocks.size(), c.Registered ? 1u : 0u);
        // A controller missing a part computes nothing rather than dereferencing it.
        double u = 1.0;
        if (auto* pid = dynamic_cast<ZvDPid*>(block)) u = pid->Calc(5, 1, 0.0);
        // This also serves the ZvDPi cases, which relies on ZvDPi being a kind of ZvDPiPlus.
        if (auto* pi = dynamic_cast<ZvDPiPlus*>(block)) u = pi->Calc(5, 1, 0.0);
        if (!c.Messages.empty()) {
            EXPECT_EQ(u, 0.0);
        }
        delete block;
    }
    // The last block has been deleted, so its pointer must not stay in the clock's list while the
    // fixture is torn down.
    Clock->Blocks.clear();
}

} // namespace
