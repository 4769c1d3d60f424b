/*
 * Checks the friction law on its own and then the two-inertia mechanism that uses it. The friction
 * tests feed ZvFricCalc a series of positions and velocities and follow its Mode and Anchor from
 * call to call, so the order of the calls matters. The mechanism tests build a Zv2JMech from a
 * table of parameters, set TorqueM, step the solver and compare speeds, accelerations and shaft
 * torque with rigid-body values. Both parts also check how bad parameters are reported and
 * replaced.
 */
#include "blocks/Zv2JMech.h"
#include "core/ZvVar.h"
#include "support/RecordingSink.h"
#include "support/TestModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(FrictionLaw, SticksLikeASpringThenSlides) {
    struct Case {
        double TC;
        double TS;
        double Peak;
    };
    // The break-away torque is the larger of the two; the slide torque is always tC.
    const Case cases[] = {{1, 2, 2}, {2, 1, 2}, {1, 1, 1}};
    const double pS = 0.01;
    for (const Case& c : cases) {
        SCOPED_TRACE("tC " + std::to_string(c.TC) + " tS " + std::to_string(c.TS));
        ZvFricCalc f(c.TC, c.TS, pS);
        for (int i = 1; i <= 40; ++i) {
            // Rounding decides on which side of the limit this point falls, so neither branch
            // could be expected.
            if (i == 20) continue; // exactly at the break-away distance
            double x = i * 0.0005;
            double torque = f.Calc(x, 1.0);
            if (x < pS) {
                // With tC 1 and tS 2 the spring gives -1 at x = 0.005 and nears -2 just before
                // 0.01. Past that the torque drops to -1.
                EXPECT_NEAR(torque, -c.Peak * x / pS, 1e-12) << x;
                EXPECT_EQ(f.Mode, 0);
            } else {
                EXPECT_EQ(torque, -c.TC) << x;
                EXPECT_EQ(f.Mode, 1);
                // While sliding, the anchor trails the position by pS, so the spring stays fully
                // stretched. At x = 0.015 it is at 0.005.
                EXPECT_NEAR(f.Anchor, x - pS, 1e-15);
            }
        }
    }
}

TEST(FrictionLaw, ReversalPassesContinuouslyIntoTheSpring) {
    struct Case {
        double TC;
        double TS;
        // Travel back, in units of pS, before the negative break-away: 1 + tC/tS.
        double Travel;
    };
    // The spring has slope peak / pS, the peak being the larger torque. Going from -tC to +peak
    // therefore takes 1 + tC / peak: 1.5 for the first case and 2 for the other two, where tC is
    // the peak.
    const Case cases[] = {{1, 2, 1.5}, {1, 1, 2.0}, {2, 1, 2.0}};
    const double pS = 0.01;
    const double step = 0.0001;
    for (const Case& c : cases) {
        SCOPED_TRACE("tC " + std::to_string(c.TC) + " tS " + std::to_string(c.TS));
        ZvFricCalc f(c.TC, c.TS, pS);
        double x = 0;
        for (; x < 0.03; x += step)
            f.Calc(x, 1.0);
        ASSERT_EQ(f.Mode, 1);
        const double turn = x;
        double previous = -c.TC;
        // Stays 0 if the friction never breaks away. The travel check after the loop then fails,
        // as 0.03 is more than any expected distance.
        double breakAway = 0;
        for (; x > -0.05; x -= step) {
            double torque = f.Calc(x, -1.0);
            if (f.Mode == -1) {
                breakAway = x;
                EXPECT_EQ(torque, c.TC);
                break;
            }
            // Rising along the spring from -tC, without a jump.
            EXPECT_NEAR(torque, previous, std::max(c.TC, c.TS) * step / pS + 1e-9);
            EXPECT_GE(torque, previous - 1e-12);
            previous = torque;
        }
        EXPECT_NEAR(turn - breakAway, c.Travel * pS, step * 1.01);
    }
}

TEST(FrictionLaw, ZeroTorquesGiveNoFriction) {
    // With both torques 0 the ratio tC / peak is 0/0. The positions run through stretching,
    // sliding and reversals, where a NaN would fail the comparison.
    ZvFricCalc f(0, 0, 0.001);
    const double xs[] = {0, 0.5, 0.0005, -3, -3.0011, 2};
    const double vs[] = {1, 1, -1, -2, 0, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(f.Calc(xs[i], vs[i]), 0.0);
}

TEST(FrictionLaw, ValidatesItsParameters) {
    RecordingSink sink;
    ZvFricCalc f(-1, -2, 0);
    EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"ZvFricCalc, tC < 0.", "ZvFricCalc, tS < 0.",
                                                      "ZvFricCalc, pS <= 0."}));
    // Bad torques become 0 and a bad distance becomes 1e-10, so the spring slope never divides by
    // zero.
    EXPECT_EQ(f.tC, 0.0);
    EXPECT_EQ(f.tS, 0.0);
    EXPECT_EQ(f.pS, 1e-10);
    EXPECT_EQ(f.Anchor, 0.0);
    EXPECT_EQ(f.Mode, 0);
}

// Constructor arguments after the bench, in order.
using MechParams = std::array<double, 13>;
// Indices into MechParams. They must keep the constructor's argument order, since NewMech passes
// the values on by position.
enum { JM, JL, KS, KCV, GEAR, KVM, TCM, TSM, PSM, KVL, TCL, TSL, PSL };

Zv2JMech* NewMech(ZvBenchTop* bench, const MechParams& p) {
    return new Zv2JMech(bench, p[JM], p[JL], p[KS], p[KCV], p[GEAR], p[KVM], p[TCM], p[TSM], p[PSM],
                        p[KVL], p[TCL], p[TSL], p[PSL]);
}

// The friction torques are 0, but the break-away distances stay positive because the constructor
// rejects 0 for them.
const MechParams Frictionless = {0.001, 0.002, 100, 0.5, 1, 0, 0, 0, 1e-4, 0, 0, 0, 1e-4};

void RunSteps(TestModel& model, int n) {
    for (int i = 0; i < n; ++i)
        model.Rk().Step(model.Bench->Time);
}

TEST(TwoInertia, ConstantTorqueAcceleratesBothInertiasTogether) {
    for (double gear : {1.0, 2.0}) {
        SCOPED_TRACE(gear);
        TestModel model;
        MechParams p = Frictionless;
        p[GEAR] = gear;
        Zv2JMech* m = NewMech(model.Bench, p);
        m->TorqueM = 1.0;
        // Long enough for the shaft oscillation to die out, so that both inertias accelerate as
        // one.
        RunSteps(model, 20000);
        // Reflected to the motor, the load inertia is jL / Gear^2.
        const double acc = 1.0 / (0.001 + 0.002 / (gear * gear));
        EXPECT_NEAR(m->AccM, acc, acc * 1e-6);
        EXPECT_NEAR(m->AccL, acc / gear, acc * 1e-6);
        // The shaft torque is taken on the motor side, so the load's torque is divided by the
        // gear. With gear 2, AccL is 333.3 and the torque 0.002 * 333.3 / 2 = 0.333.
        EXPECT_NEAR(m->TShaft, 0.002 * (acc / gear) / gear, 1e-6);
        EXPECT_NEAR(m->VM, gear * m->VL, 1e-6);
        EXPECT_EQ(m->VM, m->StateVM->Value);
    }
}

TEST(TwoInertia, HoldsBelowBreakAwayAndSlidesAbove) {
    struct Case {
        double Torque;
        bool Slides;
    };
    // Motor: static 1 N m, Coulomb 0.5 N m over 1e-4 rad; the load is held by 10 N m.
    const Case cases[] = {{0.3, false}, {3.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Torque);
        TestModel model;
        MechParams p = Frictionless;
        p[KCV] = 0.1;
        p[KVM] = 0.01;
        p[TCM] = 0.5;
        p[TSM] = 1.0;
        p[TCL] = 5.0;
        p[TSL] = 10.0;
        Zv2JMech* m = NewMech(model.Bench, p);
        m->TorqueM = c.Torque;
        double farthest = 0;
        for (int i = 0; i < 5000; ++i) {
            RunSteps(model, 1);
            // Track the peak rather than the end position, so that a brief slip is noticed too.
            farthest = std::max(farthest, std::fabs(m->PM));
        }
        if (c.Slides) {
            EXPECT_GT(farthest, 10 * 1e-4);
        } else {
            EXPECT_LT(farthest, 1e-4);
            EXPECT_EQ(m->FricM->Mode, 0);
        }
        EXPECT_LT(std::fabs(m->PL), 1e-4);
    }
}

TEST(TwoInertia, StatesAreInternalBlockStates) {
    RecordingSink sink;
    TestModel model;
    Zv2JMech* m = NewMech(model.Bench, Frictionless);
    EXPECT_TRUE(sink.Boxes.empty());
    const std::vector<std::string> names = {"Zv2JMech-vM", "Zv2JMech-pM", "Zv2JMech-vL",
                                            "Zv2JMech-pL"};
    std::vector<ZvStateVar*> states = {m->StateVM, m->StatePM, m->StateVL, m->StatePL};
    for (std::size_t i = 0; i < states.size(); ++i) {
        EXPECT_EQ(states[i]->Name, names[i]);
        EXPECT_TRUE(states[i]->Internal);
        EXPECT_EQ(states[i]->Units, "Null");
        EXPECT_EQ(states[i]->Value, 0.0);
    }
    EXPECT_EQ(model.Bench->StageObjects.back(), m);
    // Two speeds and two positions are integrated.
    EXPECT_EQ(model.Rk().Count, 4);
}

TEST(TwoInertia, ParameterChecks) {
    struct Case {
        int Index;
        double Bad;
        const char* Message;
        double Stored;
        // A pointer to member lets one loop read the field that belongs to the case.
        double Zv2JMech::*Field;
    };
    const Case cases[] = {
        {JM, 0, "Zv2JMech, jM <= 0.", 1e-10, &Zv2JMech::jM},
        {JL, -1, "Zv2JMech, jL <= 0.", 1e-10, &Zv2JMech::jL},
        {KS, 0, "Zv2JMech, kS <= 0.", 1e-10, &Zv2JMech::kS},
        {KCV, 0, "Zv2JMech, kCV <= 0.", 1e-10, &Zv2JMech::kCV},
        {GEAR, 0, "Zv2JMech, Gear <= 0.", 1e-10, &Zv2JMech::Gear},
        {KVM, -0.1, "Zv2JMech, kVM < 0.", 0, &Zv2JMech::kVM},
        {TCM, -1, "Zv2JMech, tCM < 0.", 0, &Zv2JMech::tCM},
        {TSM, -1, "Zv2JMech, tSM < 0.", 0, &Zv2JMech::tSM},
        {PSM, 0, "Zv2JMech, pSM <= 0.", 1e-10, &Zv2JMech::pSM},
        {KVL, -0.1, "Zv2JMech, kVL < 0.", 0, &Zv2JMech::kVL},
        {TCL, -1, "Zv2JMech, tCL < 0.", 0, &Zv2JMech::tCL},
        {TSL, -1, "Zv2JMech, tSL < 0.", 0, &Zv2JMech::tSL},
        {PSL, -1e-4, "Zv2JMech, pSL <= 0.", 1e-10, &Zv2JMech::pSL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        RecordingSink sink;
        TestModel model;
        MechParams p = Frictionless;
        p[c.Index] = c.Bad;
        Zv2JMech* m = NewMech(model.Bench, p);
        // Exactly one message: the friction objects receive the corrected values and do not report
        // the same fault again. This must hold before Boxes[0] is read.
        ASSERT_EQ(sink.Boxes.size(), 1u);
        EXPECT_EQ(sink.Boxes[0].Title, "Error");
        EXPECT_EQ(sink.Boxes[0].Text, c.Message);
        EXPECT_EQ(m->*c.Field, c.Stored);
        // Still built and registered.
        EXPECT_EQ(model.Bench->StageObjects.back(), m);
    }
    RecordingSink sink;
    TestModel model;
    MechParams p = Frictionless;
    p[PSM] = 0;
    Zv2JMech* m = NewMech(model.Bench, p);
    // The replacement value, not the 0 passed in, reaches the friction object.
    EXPECT_EQ(m->FricM->pS, 1e-10);
}

} // namespace
