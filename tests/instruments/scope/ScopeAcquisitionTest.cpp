// A scope on the bench of a running model, without a window: pacing with the bench, screens,
// trigger modes, roll, single shot, delays, the timebase, sweeps released where nothing draws,
// and the trigger settings as models and files make them.

#include "support/ScopeRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The rig's solver step and sample interval, in which the limits below are given. 4000 samples
// make one second, so an interval is 0.00025 s and 400 of them fill a screen of 0.1 s.
constexpr double H = ScopeRig::StepSize;
constexpr double I = ScopeRig::Interval;

// The sample that fires on an edge at time edge is the first one taken at or after it; the
// time recorded with a sample lags the bench time by one solver step.
void ExpectFiredAfterEdge(double fired, double edge) {
    // The 1e-6 allows for sample times being stored as float. For an edge at 0.02 the recorded
    // time may lie up to a step before it, but must stay below 0.02025.
    EXPECT_GE(fired, edge - H - 1e-6);
    EXPECT_LT(fired, edge + I);
}

TEST(ScopeAcquisition, SamplesAtTheFirstStepBoundaryAtOrAfterEachNextSampleTime) {
    ScopeRig rig;
    // With the signal equal to the time, a recorded value tells when it was taken.
    rig.Wave = [](double t) { return t; };
    auto* other = new ScopeAcquisition(rig.Model.Bench, nullptr, 401, 802, "Second");
    // 401 points span 400 intervals over ten divisions, so this scope samples every 0.0000925 s.
    // That does not divide evenly into the rig's 0.00025 s, so the two fall due at changing
    // distances.
    other->SetTimeScale(0.0037);
    ASSERT_DOUBLE_EQ(other->SampleInterval, 0.0037 * 10 / 400);

    ScopeAcquisition* scopes[] = {rig.Acq, other};
    ZvBenchTop& bench = *rig.Model.Bench;
    int samples[2] = {0, 0};
    for (int e = 0; e < 500; ++e) {
        // Noted before the step, because taking a sample moves both the next time and the history
        // index.
        double next[2];
        int index[2];
        for (int k = 0; k < 2; ++k) {
            next[k] = scopes[k]->NextSampleTime();
            index[k] = scopes[k]->HistoryIndex;
        }
        const double wanted = std::min(next[0], next[1]);
        ASSERT_EQ(bench.NextEventTime(), wanted);
        ASSERT_TRUE(rig.Model.Advance());

        // The time variable holds the start of the last step.
        const double stepStart = bench.TimeVar->Value;
        EXPECT_GE(bench.Time, wanted);
        // With the check above this puts the wanted time inside the step just made: after its
        // start, and not after its end. A step too many would fail here.
        if (e > 0) {
            EXPECT_LT(stepStart, wanted) << "event " << e;
        }
        for (int k = 0; k < 2; ++k) {
            // Both scopes can be due at the same event, and one that is not due must leave its
            // history alone.
            const bool due = bench.Time >= next[k];
            EXPECT_EQ(scopes[k]->HistoryIndex != index[k], due) << "event " << e;
            if (!due) continue;
            ++samples[k];
            const int slot = scopes[k]->HistoryIndex;
            EXPECT_EQ(scopes[k]->NextSampleTime(), next[k] + scopes[k]->SampleInterval);
            // The time channel gets the start of the step while the signal already has its value
            // from the end, which is the lag that ExpectFiredAfterEdge allows for. History is
            // float, so the expected values are narrowed too.
            EXPECT_EQ(scopes[k]->TimeChannel->HistorySample(slot), static_cast<float>(stepStart));
            EXPECT_EQ(scopes[k]->Channels[0]->HistorySample(slot), static_cast<float>(bench.Time));
        }
    }
    EXPECT_GE(samples[0] + samples[1], 500) << "every event samples";
    // About 0.00025 / 0.0000925 = 2.70 samples of the second scope for each one of the first.
    EXPECT_NEAR(static_cast<double>(samples[1]) / samples[0], I / other->SampleInterval, 0.05);
}

TEST(ScopeAcquisition, PreTriggerShareOfTheScreen) {
    struct Case {
        double position;
        int pre;
    };
    // The share is taken of 400 in whole percent: 10.7 counts as 10 and gives 40 samples, not 42.
    // Position 0 still keeps two, since a crossing needs one sample at or below the level and one
    // above it.
    for (const Case& c : {Case{0, 2}, Case{10.7, 40}, Case{20, 80}, Case{100, 400}}) {
        ScopeRig rig;
        // The edge times expected in these tests fit a wave that first rises at 0.02 s, then every
        // 0.04 s, and stays high for 0.02 s.
        rig.Wave = ScopeRig::Square;
        rig.Acq->SetNormalMode();
        rig.Acq->SetTriggerPosition(c.position);
        const double fired = rig.RunToNextScreen();
        ExpectFiredAfterEdge(fired, 0.02);
        const ScopeAcquisition& s = *rig.Acq;
        EXPECT_EQ(s.ScreenStart, 0);
        EXPECT_EQ(s.ScreenIndex, c.pre - 1) << c.position;
        // The firing sample is the last one before the trigger point.
        EXPECT_GT(rig.SignalAt(c.pre - 1), 0) << c.position;
        EXPECT_LE(rig.SignalAt(c.pre - 2), 0) << c.position;
        EXPECT_EQ(s.TimeChannel->StartTime, rig.TimeAt(0));
        EXPECT_TRUE(s.ScreenRestarted);
        // The slots left after the trigger point: at position 20, 401 - 80 = 321.
        EXPECT_EQ(rig.RunToFullScreen(), 401 - c.pre) << c.position;
        EXPECT_EQ(s.AcquireState, ScopeAcquisition::WaitingForTrigger);
    }
}

TEST(ScopeAcquisition, NormalModeWaitsForACrossing) {
    ScopeRig rig;
    double level = -1;
    // Level is captured by reference, so setting it to 1 later makes the crossing in the middle of
    // the run.
    rig.Wave = [&](double) { return level; };
    rig.Acq->SetNormalMode();
    rig.Run(4000); // one second, ten screen widths
    EXPECT_EQ(rig.Acq->AcquireState, ScopeAcquisition::WaitingForTrigger);
    EXPECT_FALSE(rig.Acq->SweepToDraw);

    level = 1;
    const double fired = rig.RunToNextScreen(2);
    EXPECT_GT(fired, 0.99);
    EXPECT_TRUE(rig.Acq->Trigger->Fired);
}

TEST(ScopeAcquisition, AutoModeStartsAtOnceAndForcesScreensAfterItsDeadline) {
    ScopeRig rig;
    rig.Wave = [](double) { return 0.5; }; // never comes down to the level: no crossing
    rig.Model.Advance();
    const ScopeAcquisition& s = *rig.Acq;
    EXPECT_EQ(s.AcquireState, ScopeAcquisition::Acquiring);
    EXPECT_EQ(s.ScreenStart, 0);
    EXPECT_EQ(s.ScreenIndex, 1) << "the first screen begins after the zero slot 0";
    EXPECT_EQ(rig.RunToFullScreen(), 399);

    // Each forced screen comes at the first sample whose time is past the deadline, and the
    // next deadline lies 2.05 screen widths after it.
    const double& now = rig.Model.Bench->TimeVar->Value;
    double last = 0;
    for (int screen = 0; screen < 3; ++screen) {
        const double deadline = s.Trigger->AutoDeadline;
        EXPECT_EQ(deadline, last + 2.05 * 0.1) << screen;
        // At the end of the loop, before and last are the times of two neighbouring events, and
        // the deadline must fall between them.
        double before = now;
        while (s.AcquireState == ScopeAcquisition::WaitingForTrigger) {
            before = now;
            rig.Model.Advance();
        }
        last = now;
        EXPECT_GT(last, deadline) << screen;
        EXPECT_LE(before, deadline) << screen;
        EXPECT_EQ(s.ScreenIndex, 399) << "the newest N - 1 samples";
        EXPECT_EQ(rig.TimeAt(399), static_cast<float>(last));
        EXPECT_FALSE(s.Trigger->Fired);
        // A forced screen starts with slots 0 to 399 filled from history, so a single new sample
        // completes it.
        EXPECT_EQ(rig.RunToFullScreen(), 1);
        rig.Acq->Drawn();
    }
}

TEST(ScopeAcquisition, RollAfterTheFirstScreenInAutoAndContinuousOnly) {
    struct Case {
        const char* mode;
        bool rolls;
    };
    for (const Case& c : {Case{"Auto", true}, Case{"Continuous", true}, Case{"Normal", false}}) {
        ScopeRig rig;
        rig.Wave = ScopeRig::Square;
        ScopeAcquisition& s = *rig.Acq;
        const std::string mode = c.mode;
        if (mode == "Continuous") s.SetContinuousMode();
        if (mode == "Normal") s.SetNormalMode();
        s.SetRollMode(true);
        ASSERT_GT(rig.RunToFullScreen(), 0) << c.mode;
        if (!c.rolls) {
            EXPECT_EQ(s.AcquireState, ScopeAcquisition::WaitingForTrigger) << c.mode;
            EXPECT_EQ(s.ScreenStart, 0) << c.mode;
            continue;
        }
        for (int step = 1; step <= 3; ++step) {
            EXPECT_EQ(s.AcquireState, ScopeAcquisition::Acquiring) << c.mode;
            // Each roll frees five slots at the old end of the ring. Start goes 5, 10, 15 while
            // the newest sample sits in slot 400, then 4, then 9, because the index wraps at 401.
            EXPECT_EQ(s.ScreenStart, 5 * step) << c.mode;
            EXPECT_EQ(s.ScreenIndex, (400 + 5 * (step - 1)) % 401) << c.mode;
            EXPECT_EQ(s.TimeChannel->StartTime, rig.TimeAt(s.ScreenStart)) << c.mode;
            EXPECT_TRUE(s.ScreenRestarted);
            s.Drawn();
            EXPECT_EQ(rig.RunToFullScreen(), 5) << c.mode;
        }
    }
}

TEST(ScopeAcquisition, ContinuousScreensFollowWithTwoSamplesOfHistory) {
    ScopeRig rig;
    rig.Wave = [](double t) { return t; };
    ScopeAcquisition& s = *rig.Acq;
    s.SetContinuousMode();
    const int state = s.Trigger->TriggerState;
    rig.RunToFullScreen();
    for (int screen = 0; screen < 2; ++screen) {
        // The last two samples of the finished screen, which have to turn up again in slots 0 and
        // 1 of the next one.
        const double previous[2] = {rig.TimeAt(399), rig.TimeAt(400)};
        s.Drawn();
        rig.Model.Advance();
        EXPECT_EQ(s.AcquireState, ScopeAcquisition::Acquiring);
        EXPECT_EQ(s.ScreenIndex, 2);
        EXPECT_EQ(rig.TimeAt(0), previous[0]);
        EXPECT_EQ(rig.TimeAt(1), previous[1]);
        EXPECT_NEAR(rig.TimeAt(2) - rig.TimeAt(1), I, 1e-6) << "no gap";
        // Two carried samples and one new one are in place, which leaves 401 - 3 = 398.
        EXPECT_EQ(rig.RunToFullScreen(), 398);
    }
    EXPECT_EQ(s.Trigger->TriggerState, state) << "the trigger is not consulted";
    EXPECT_FALSE(s.Trigger->Fired);
}

TEST(ScopeAcquisition, SingleShotStopsTheRunUntilResumedOrUnchecked) {
    ScopeRig rig;
    rig.Wave = ScopeRig::Square;
    ScopeAcquisition& s = *rig.Acq;
    s.SetNormalMode();
    s.SetSingleShot(true);

    // Advance returns false when the single shot halts the run. The bound turns a scope that does
    // not stop into a failed assertion.
    auto runToStop = [&] {
        for (int i = 0; i < 20000; ++i)
            if (!rig.Model.Advance()) return true;
        return false;
    };
    ASSERT_TRUE(runToStop());
    EXPECT_EQ(s.AcquireState, ScopeAcquisition::Stopped);
    EXPECT_TRUE(s.ScreenFull());
    EXPECT_TRUE(rig.Model.AnyScopeSweepPending());
    ExpectFiredAfterEdge(rig.TimeAt(79), 0.02);

    const int history = s.HistoryIndex;
    // The halt is reported once; after that the model can go on while the scope itself stays
    // stopped.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(rig.Model.Advance());
    EXPECT_EQ(s.AcquireState, ScopeAcquisition::Stopped);
    EXPECT_EQ(s.HistoryIndex, history) << "a stopped scope records nothing";

    rig.Model.StartInstruments();
    EXPECT_EQ(s.AcquireState, ScopeAcquisition::WaitingForTrigger);
    ASSERT_TRUE(runToStop());
    EXPECT_GT(rig.TimeAt(79), 0.1);

    // Clearing the setting is enough to arm the scope again at the next step, without
    // StartInstruments.
    s.SetSingleShot(false);
    EXPECT_TRUE(rig.Model.Advance());
    EXPECT_EQ(s.AcquireState, ScopeAcquisition::WaitingForTrigger);
}

TEST(ScopeAcquisition, InitialDelayHoldsOnlyTheFirstArming) {
    ScopeRig rig;
    rig.Wave = ScopeRig::Square;
    ScopeAcquisition& s = *rig.Acq;
    s.SetNormalMode();
    s.SetInitDelay(true);
    s.SetTInitDelay(0.51); // the signal is high then: it arms when it falls at 0.52
    EXPECT_EQ(s.Trigger->TriggerState, ZvTrigger::WaitInitDelay);
    // Arming waits for the signal to come down after the delay, so the rest of the pulse that is
    // high at 0.51 cannot fire; the next rise is at 0.54.
    ExpectFiredAfterEdge(rig.RunToNextScreen(), 0.54);
    rig.RunToFullScreen();
    // The next screen waits only for the holdoff of one screen width, to 0.64.
    ExpectFiredAfterEdge(rig.RunToNextScreen(), 0.66);
}

TEST(ScopeAcquisition, EventCountingStartsAtTheCountedCrossing) {
    struct Case {
        int numEvents;
        double edge;
    };
    // A count of 0 acts like 1 and takes the first crossing. A count of 3 passes over 0.02 and
    // 0.06 and fires at 0.10.
    for (const Case& c : {Case{0, 0.02}, Case{1, 0.02}, Case{3, 0.10}}) {
        ScopeRig rig;
        rig.Wave = ScopeRig::Square;
        rig.Acq->SetNormalMode();
        rig.Acq->SetCountEvents(true);
        rig.Acq->SetNumEvents(c.numEvents);
        ExpectFiredAfterEdge(rig.RunToNextScreen(), c.edge);
    }
}

TEST(ScopeAcquisition, DelayAfterEndsThePreTriggerPartAfterTheDelay) {
    ScopeRig rig;
    rig.Wave = ScopeRig::Square;
    ScopeAcquisition& s = *rig.Acq;
    s.SetNormalMode();
    s.SetDelayAfter(true);
    s.SetTDelayAfter(0.0101); // 40.4 sample intervals: fires 41 samples after the crossing
    rig.RunToNextScreen();
    ASSERT_EQ(s.ScreenIndex, 79);
    // The crossing is already 41 samples old when the trigger fires, so it is found that far back
    // from slot 79, in slot 38.
    const int crossing = 79 - 41;
    EXPECT_GT(rig.SignalAt(crossing), 0);
    EXPECT_LE(rig.SignalAt(crossing - 1), 0);
    ExpectFiredAfterEdge(rig.TimeAt(crossing), 0.02);
    // EventTime keeps the moment of the crossing, not the later one at which the screen starts.
    EXPECT_NEAR(s.Trigger->EventTime, rig.TimeAt(crossing), 1e-7);
    EXPECT_NEAR(rig.TimeAt(79) - rig.TimeAt(crossing), 41 * I, 1e-6);
}

TEST(ScopeAcquisition, TheTimeChannelAsTriggerSource) {
    ScopeRig rig;
    ScopeAcquisition& s = *rig.Acq;
    s.SetNormalMode();
    ASSERT_TRUE(s.SetTriggerChannel("Time"));
    s.SetTriggerLevel(0.3);
    EXPECT_EQ(s.Trigger->Source, s.TimeChannel);
    EXPECT_GT(rig.RunToNextScreen(), 0.3);
    // The sample before the firing one is still at or below the level, so the trigger took the
    // first chance.
    EXPECT_LE(rig.TimeAt(s.ScreenIndex - 1), 0.3);
}

TEST(ScopeAcquisition, ANewTimebaseRestartsWithFlatHistory) {
    ScopeRig rig;
    rig.Wave = [](double t) { return t; };
    ScopeAcquisition& s = *rig.Acq;
    // Few enough samples that the first screen is still filling when the timebase changes.
    rig.Run(100);
    ASSERT_EQ(s.AcquireState, ScopeAcquisition::Acquiring);
    const double next = s.NextSampleTime();
    const int start = s.ScreenStart;
    const int index = s.ScreenIndex;
    const float present = static_cast<float>(rig.Signal->Value);

    s.SetTimeScale(0.02);
    const double interval = 0.02 * 10 / 400;
    EXPECT_EQ(s.SampleInterval, interval);
    EXPECT_EQ(s.NextSampleTime(), next) << "the new interval acts after the next sample";
    EXPECT_EQ(s.AcquireState, ScopeAcquisition::WaitingForTrigger);
    EXPECT_EQ(s.HistoryIndex, 801);
    EXPECT_EQ(s.ScreenStart, start);
    EXPECT_EQ(s.ScreenIndex, index);
    // First, middle and last slots of the history: the old ramp must be gone, replaced by the
    // present value throughout.
    for (int slot : {0, 400, 801})
        EXPECT_EQ(s.Channels[0]->HistorySample(slot), present);
    // The times are laid out backwards from the pending sample at the new spacing, as if it had
    // always applied: slot 801 lies 0.0005 s before it, slot 0 lies 802 * 0.0005 = 0.401 s before
    // it.
    EXPECT_EQ(s.TimeChannel->HistorySample(801), static_cast<float>(next - interval));
    EXPECT_EQ(s.TimeChannel->HistorySample(0), static_cast<float>(next - 802 * interval));

    rig.Model.Advance();
    EXPECT_EQ(s.NextSampleTime(), next + interval);

    // A new drawing area restarts the same way.
    rig.Run(5);
    s.SetScreenSize(200, 320);
    EXPECT_EQ(s.AcquireState, ScopeAcquisition::WaitingForTrigger);
    EXPECT_EQ(s.Channels[0]->ScreenWidth, 200);
    EXPECT_EQ(s.TimeChannel->ScreenWidth, 200);
}

TEST(ScopeAcquisition, WithoutAWindowAReleasedSweepLetsTheRunGoOn) {
    ScopeRig rig;
    rig.Wave = ScopeRig::Square;
    ScopeAcquisition& s = *rig.Acq;
    s.SetNormalMode();
    ZvBenchTop& bench = *rig.Model.Bench;
    ASSERT_GT(rig.RunToFullScreen(), 0);
    EXPECT_TRUE(bench.AnyScopeSweepPending());
    EXPECT_TRUE(s.ScreenRestarted);
    // Does what a window would do by drawing; until then the full sweep counts as pending.
    bench.ReleaseSweeps();
    EXPECT_FALSE(bench.AnyScopeSweepPending());
    EXPECT_FALSE(s.ScreenRestarted) << "shown as it stands";
    // The next screen comes with the first edge after the holdoff of one screen width.
    ExpectFiredAfterEdge(rig.RunToNextScreen(), 0.14);
    EXPECT_GT(rig.RunToFullScreen(), 0);
}

TEST(ScopeAcquisition, InternalChecksOfTheScreenRing) {
    ScopeRig rig;
    rig.Wave = ScopeRig::Square;
    ScopeAcquisition& s = *rig.Acq;
    s.SetSingleShot(true);
    // Single shot makes Advance return false with the screen full, which is the state the first
    // check needs.
    while (rig.Model.Advance()) {
    }
    ASSERT_TRUE(s.ScreenFull());
    const int history = s.HistoryIndex;
    EXPECT_FALSE(s.StoreSample(true));
    EXPECT_EQ(rig.Sink.Last(), "Internal Error: Screen Full");
    EXPECT_EQ(s.HistoryIndex, history) << "the sample is skipped";

    s.StartScreen(20);
    ASSERT_FALSE(s.ScreenFull());
    s.ClearPostTrigger(0.01);
    EXPECT_EQ(rig.Sink.Last(), "Internal Error: Screen Not Full in ClearPostTrigger");
    // A roll keeps the newest 396 of 401 samples. With the newest in slot 79 the start becomes 85:
    // slots 85 to 400 and 0 to 79 make 396. Adding 401 keeps the remainder from going negative.
    EXPECT_EQ(s.ScreenStart, (79 - 396 + 401 + 1) % 401) << "the roll step is still made";
}

TEST(ScopeAcquisition, TriggerSettingsAsModelsAndFilesMakeThem) {
    ScopeRig rig;
    ScopeAcquisition& s = *rig.Acq;
    ZvTrigger& t = *s.Trigger;

    s.SetSingleShot(true);
    EXPECT_TRUE(s.SingleShot);

    // An unknown name is reported and the old source stays.
    EXPECT_FALSE(s.SetTriggerChannel("nothing"));
    EXPECT_EQ(rig.Sink.Texts(), std::vector<std::string>{"Trigger Channel Invalid"});
    EXPECT_EQ(t.Source, s.Channels[0]);

    struct Position {
        double set, stored;
    };
    // Positions are held between 0 and 100 but keep their fraction; it is dropped only when slots
    // are counted. NaN needs its own case, as it fails every comparison and would slip through a
    // plain clamp.
    for (const Position& p : {Position{150, 100}, Position{-5, 0}, Position{10.7, 10.7},
                              Position{std::numeric_limits<double>::quiet_NaN(), 0}}) {
        EXPECT_EQ(s.SetTriggerPosition(p.set), p.stored) << p.set;
        EXPECT_EQ(t.Position, p.stored) << p.set;
    }

    // Settings without re-arm leave a disarmed trigger idle; the others re-arm it.
    t.Disarm();
    s.SetTriggerLevel(2.5);
    s.SetPosSlope(false);
    s.SetRollMode(true);
    s.SetNormalMode();
    EXPECT_EQ(t.TriggerState, ZvTrigger::Idle);
    EXPECT_TRUE(t.IsNormal());
    EXPECT_DOUBLE_EQ(t.Level, 2.5);
    EXPECT_FALSE(t.PosSlope);
    EXPECT_TRUE(t.RollMode);
    // Counting re-arms the trigger, and the countdown of 4 shows that the new number was loaded.
    s.SetCountEvents(true);
    s.SetNumEvents(4);
    EXPECT_EQ(t.TriggerState, ZvTrigger::Arming);
    EXPECT_EQ(t.Countdown, 4);
    EXPECT_TRUE(s.SetTriggerChannel("Time"));
    EXPECT_EQ(t.Source, s.TimeChannel);
    s.SetAutoMode();
    EXPECT_TRUE(t.IsAuto());
    s.SetContinuousMode();
    EXPECT_TRUE(t.IsContinuous());
    // Still just the box for the unknown channel: positions out of range are corrected without a
    // message.
    EXPECT_EQ(rig.Sink.Boxes.size(), 1u);
}

} // namespace
