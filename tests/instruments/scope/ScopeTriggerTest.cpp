// The trigger's state machine, driven by hand one sample at a time.

#include "core/ZvBenchTop.h"
#include "core/ZvChannel.h"
#include "core/ZvVar.h"
#include "instruments/scope/ZvTrigger.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Time at 0.01 s/div gives a screen of 0.1 s; samples are 1 ms apart.
struct TriggerBench {
    // Members are initialised in declaration order, so Bench exists before the two variables that
    // take its address, and both variables exist before the channels that wrap them. Reordering
    // the members would break that chain.
    TriggerBench(double displayFactor = 1.0)
        : TimeVar(new ZvTimeVar(&Bench, "Time", "sec", 0.01, 1.0)),
          X(new ZvVar(&Bench, "x", "V", 1, 0, displayFactor, true, false)), Source(X, 4, 2),
          Time(TimeVar, 4, 2) {}

    // The fixed arguments build an armed trigger with no initial delay, no event counting and no
    // delay after the crossing, so only level and slope vary. The trigger points into this
    // fixture's channels and must not outlive it.
    ZvTrigger Make(double level, bool posSlope) {
        return ZvTrigger(&Source, &Time, level, posSlope, true, false, 0, false, 1, false, 0);
    }
    // Feeds one value per millisecond, starting at start; returns the sample indexes that fired.
    std::vector<int> Feed(ZvTrigger& trigger, const std::vector<double>& values,
                          double start = 0.001) {
        std::vector<int> fired;
        for (std::size_t k = 0; k < values.size(); ++k) {
            // Time and value are both set before Check, which judges the current sample. With the
            // default start, index 1 falls at 0.002 s. A later Feed on the same trigger needs its
            // own start, or time would jump back to 0.001 s.
            TimeVar->Value = start + 0.001 * static_cast<double>(k);
            X->Value = values[k];
            if (trigger.Check()) fired.push_back(static_cast<int>(k));
        }
        return fired;
    }

    ZvBenchTop Bench;
    ZvTimeVar* TimeVar;
    ZvVar* X;
    ZvChannel Source;
    ZvTimeChannel Time;
};

using Fired = std::vector<int>;

TEST(ZvTrigger, ConstructionArmsInAutoModeWithTwentyPercentPretrigger) {
    TriggerBench b;
    // The clock is set before construction because the trigger takes its holdoff and auto deadline
    // from the time at which it is built.
    b.TimeVar->Value = 0.3;
    ZvTrigger armed = b.Make(0, true);
    EXPECT_EQ(armed.TriggerState, ZvTrigger::Arming);
    EXPECT_EQ(armed.Countdown, 1);
    EXPECT_DOUBLE_EQ(armed.Position, 20);
    EXPECT_TRUE(armed.IsAuto());
    EXPECT_FALSE(armed.IsNormal() || armed.IsContinuous() || armed.RollMode);
    EXPECT_DOUBLE_EQ(armed.HoldoffUntil, 0.3);
    // The auto deadline lies 2.05 screens ahead: 0.3 + 2.05 * 0.1 = 0.505 s.
    EXPECT_DOUBLE_EQ(armed.AutoDeadline, 0.3 + 2.05 * 0.1);

    // Built disarmed, this trigger stays Idle despite its initial delay and event count. Only
    // Rearm puts them to use, entering WaitInitDelay with a countdown of 3.
    ZvTrigger idle(&b.Source, &b.Time, 0, true, false, true, 0.5, true, 3, false, 0);
    EXPECT_EQ(idle.TriggerState, ZvTrigger::Idle);
    idle.Rearm();
    EXPECT_EQ(idle.TriggerState, ZvTrigger::WaitInitDelay);
    EXPECT_EQ(idle.Countdown, 3);
}

TEST(ZvTrigger, CrossingsBySlopeAndLevel) {
    struct Case {
        const char* what;
        bool posSlope;
        double level;
        std::vector<double> values;
        Fired fired;
    };
    // For a rising slope, a sample at or below the level arms and a later one strictly above it
    // fires; a falling slope mirrors this. With level 0.5 falling, {1, 0.6, 0.5, 0.2} arms at 1,
    // passes over 0.5 because it only equals the level, and fires at index 3.
    const Case cases[] = {
        {"rising from below", true, 0, {-1, -0.5, 0.2}, {2}},
        {"starting above must come down first", true, 0, {1, 1, -0.5, 0.2}, {3}},
        {"equal to the level arms but never fires", true, 0, {0, 0, 0, 0}, {}},
        {"a rise from the level fires", true, 0, {0, 0.1}, {1}},
        {"falling", false, 0.5, {1, 0.6, 0.5, 0.2}, {3}},
        {"falling, starting below", false, 0.5, {0, -1, 0.7, 0.4}, {3}},
    };
    for (const Case& c : cases) {
        TriggerBench b;
        ZvTrigger trigger = b.Make(c.level, c.posSlope);
        EXPECT_EQ(b.Feed(trigger, c.values), c.fired) << c.what;
    }
}

TEST(ZvTrigger, LevelIsInDisplayedUnits) {
    TriggerBench b(10.0);
    // With a display factor of 10, a level of 5 corresponds to a raw value of 0.5. The raw 0.4
    // shows as 4 and stays below, while 0.6 shows as 6 and fires.
    ZvTrigger trigger = b.Make(5, true);
    EXPECT_EQ(b.Feed(trigger, {0, 0.4, 0.6}), Fired{2});
}

TEST(ZvTrigger, FiringHoldsOffForOneScreenAndMovesTheAutoDeadline) {
    TriggerBench b;
    ZvTrigger trigger = b.Make(0, true);
    ASSERT_EQ(b.Feed(trigger, {-1, 1}), Fired{1});
    EXPECT_TRUE(trigger.Fired);
    EXPECT_DOUBLE_EQ(trigger.EventTime, 0.002);
    EXPECT_DOUBLE_EQ(trigger.HoldoffUntil, 0.002 + 0.1);
    EXPECT_DOUBLE_EQ(trigger.AutoDeadline, 0.002 + 2.05 * 0.1);
    // One firing leaves the trigger Idle, so nothing more can fire until Rearm is called.
    EXPECT_EQ(trigger.TriggerState, ZvTrigger::Idle);

    trigger.Rearm();
    // Re-arming does not cancel the holdoff, which runs to 0.102 s. These samples at 0.050 and
    // 0.051 s are therefore ignored.
    EXPECT_EQ(b.Feed(trigger, {-1, 1}, 0.05), Fired{}) << "within the holdoff";
    // The first sample, at 0.103 s, is past the holdoff and arms; the second, at 0.104 s, fires.
    EXPECT_EQ(b.Feed(trigger, {-1, 1}, 0.103), Fired{1});

    // TakeFired reports the firing and clears it, so one event is handed out once.
    EXPECT_TRUE(trigger.TakeFired());
    EXPECT_FALSE(trigger.TakeFired());
}

TEST(ZvTrigger, CountsCrossings) {
    struct Case {
        bool countEvents;
        int numEvents;
        Fired fired;
    };
    // The wave rises at indexes 1, 3, 5 and 7, so the third crossing is at 5. Without counting,
    // the number 3 is ignored, and a count of 0 behaves like a count of 1.
    const std::vector<double> square = {-1, 1, -1, 1, -1, 1, -1, 1};
    for (const Case& c :
         {Case{false, 3, {1}}, Case{true, 0, {1}}, Case{true, 1, {1}}, Case{true, 3, {5}}}) {
        TriggerBench b;
        ZvTrigger trigger(&b.Source, &b.Time, 0, true, true, false, 0, c.countEvents, c.numEvents,
                          false, 0);
        EXPECT_EQ(b.Feed(trigger, square), c.fired)
            << "count " << c.countEvents << " of " << c.numEvents;
    }
}

TEST(ZvTrigger, CountingReArmsBetweenCrossings) {
    TriggerBench b;
    ZvTrigger trigger(&b.Source, &b.Time, 0, true, true, false, 0, true, 3, false, 0);
    b.Feed(trigger, {-1, 1});
    // A counted crossing that is not the last lowers the countdown from 3 to 2 and returns to
    // Arming, so the signal must come back to the level or below before the next one counts.
    EXPECT_EQ(trigger.TriggerState, ZvTrigger::Arming);
    EXPECT_EQ(trigger.Countdown, 2);
    b.Feed(trigger, {1, 1, 1}, 0.003);
    EXPECT_EQ(trigger.Countdown, 2) << "staying high is not another crossing";
}

TEST(ZvTrigger, DelayAfterFiresAtTheFirstSampleAfterTheDelay) {
    struct Case {
        double delay;
        Fired fired;
    };
    // Crossing at sample 1 (t = 0.002); samples are 1 ms apart.
    for (const Case& c : {Case{0, {1}}, Case{0.0025, {4}}, Case{0.0032, {5}}}) {
        TriggerBench b;
        // The delay runs from the crossing at 0.002 s. A delay of 0.0025 ends at 0.0045 s, so the
        // sample at 0.005 s, index 4, fires; 0.0032 ends at 0.0052 s and waits for index 5.
        ZvTrigger trigger(&b.Source, &b.Time, 0, true, true, false, 0, false, 1, true, c.delay);
        EXPECT_EQ(b.Feed(trigger, {-1, 1, -1, -1, -1, -1}), c.fired) << c.delay;
        // EventTime keeps the crossing itself, not the later sample at which the delay ran out.
        EXPECT_DOUBLE_EQ(trigger.EventTime, 0.002);
    }
}

TEST(ZvTrigger, InitialDelayIsAnAbsoluteTime) {
    TriggerBench b;
    ZvTrigger trigger(&b.Source, &b.Time, 0, true, true, true, 0.0045, false, 1, false, 0);
    // Crossings at samples 1 and 3 come before 0.0045 s; arming starts at sample 4.
    EXPECT_EQ(b.Feed(trigger, {-1, 1, -1, 1, -1, 1, -1}), Fired{5});

    // Rearm enters WaitInitDelay again, but 0.2 s is already past 0.0045 s, so the first sample
    // arms at once. It is also past the holdoff left by the firing at 0.006 s.
    trigger.Rearm();
    EXPECT_EQ(trigger.TriggerState, ZvTrigger::WaitInitDelay);
    EXPECT_EQ(b.Feed(trigger, {-1, 1}, 0.2), Fired{1}) << "a later re-arm waits no more";
}

TEST(ZvTrigger, AutoCheckForcesAScreenAfterTheDeadline) {
    TriggerBench b;
    b.TimeVar->Value = 0.1;
    ZvTrigger trigger = b.Make(0, true);
    const double deadline = 0.1 + 2.05 * 0.1;
    b.TimeVar->Value = deadline;
    // Exactly on the deadline is not yet late: the comparison is strict.
    EXPECT_FALSE(trigger.AutoCheck());
    b.TimeVar->Value = deadline + 1e-9;
    EXPECT_TRUE(trigger.AutoCheck());
    // A forced screen moves the deadline on from the current time, which is why the next call at
    // the same time returns false.
    EXPECT_DOUBLE_EQ(trigger.AutoDeadline, deadline + 1e-9 + 2.05 * 0.1);
    EXPECT_FALSE(trigger.AutoCheck());

    trigger.SetNormal();
    b.TimeVar->Value = 10;
    EXPECT_FALSE(trigger.AutoCheck());
}

TEST(ZvTrigger, ModeChangesAreExclusiveAndDoNotReArm) {
    TriggerBench b;
    ZvTrigger trigger = b.Make(0, true);
    // Starting from Idle makes an unwanted re-arm visible in the state checked at the end.
    trigger.Disarm();
    b.TimeVar->Value = 0.4;

    trigger.SetNormal();
    EXPECT_TRUE(trigger.IsNormal() && !trigger.IsAuto() && !trigger.IsContinuous());
    // Switching to normal mode restarts the holdoff from the current time, as switching to auto
    // does below, where the auto deadline is renewed too.
    EXPECT_DOUBLE_EQ(trigger.HoldoffUntil, 0.4);
    trigger.SetContinuous();
    EXPECT_TRUE(trigger.IsContinuous() && !trigger.IsAuto() && !trigger.IsNormal());
    b.TimeVar->Value = 0.5;
    trigger.SetAuto();
    EXPECT_TRUE(trigger.IsAuto() && !trigger.IsContinuous() && !trigger.IsNormal());
    EXPECT_DOUBLE_EQ(trigger.HoldoffUntil, 0.5);
    EXPECT_DOUBLE_EQ(trigger.AutoDeadline, 0.5 + 2.05 * 0.1);

    trigger.SetLevel(2);
    trigger.SetPosition(55);
    trigger.SetRollMode(true);
    EXPECT_EQ(trigger.TriggerState, ZvTrigger::Idle);
}

TEST(ZvTrigger, SettersThatReArm) {
    TriggerBench b;
    ZvChannel other(b.X, 4, 2);
    struct Case {
        const char* what;
        std::function<void(ZvTrigger&)> set;
        int state;
        int countdown;
    };
    // The countdown takes the event count only while counting is on: CountEvents picks up the 4
    // given at construction, whereas NumEvents set to 7 with counting off still gives 1. Likewise
    // TInitDelay alone leads to Arming, since the initial delay is off.
    const Case cases[] = {
        {"Source", [&](ZvTrigger& t) { t.SetSource(&other); }, ZvTrigger::Arming, 1},
        {"PosSlope", [](ZvTrigger& t) { t.SetPosSlope(false); }, ZvTrigger::Arming, 1},
        {"InitDelay", [](ZvTrigger& t) { t.SetInitDelay(true); }, ZvTrigger::WaitInitDelay, 1},
        {"TInitDelay", [](ZvTrigger& t) { t.SetTInitDelay(2); }, ZvTrigger::Arming, 1},
        {"CountEvents", [](ZvTrigger& t) { t.SetCountEvents(true); }, ZvTrigger::Arming, 4},
        {"NumEvents", [](ZvTrigger& t) { t.SetNumEvents(7); }, ZvTrigger::Arming, 1},
        {"DelayAfter", [](ZvTrigger& t) { t.SetDelayAfter(true); }, ZvTrigger::Arming, 1},
        {"TDelayAfter", [](ZvTrigger& t) { t.SetTDelayAfter(3); }, ZvTrigger::Arming, 1},
    };
    for (const Case& c : cases) {
        ZvTrigger trigger(&b.Source, &b.Time, 0, true, true, false, 0, false, 4, false, 0);
        // Disarming first means that any state other than Idle afterwards must come from the
        // setter.
        trigger.Disarm();
        c.set(trigger);
        EXPECT_EQ(trigger.TriggerState, c.state) << c.what;
        EXPECT_EQ(trigger.Countdown, c.countdown) << c.what;
    }
}

} // namespace
