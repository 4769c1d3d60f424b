/*
 * Decides, one sample at a time, when the scope may begin a screen. Check walks the states from an
 * optional initial delay through arming and the level crossing to an optional delay after it; Fire
 * then latches the event for TakeFired and sets the holdoff and the auto deadline. After firing,
 * the state stays Idle until Rearm is called. AutoCheck looks at the deadline alone and leaves the
 * state untouched.
 */
#include "instruments/scope/ZvTrigger.h"

#include "core/ZvChannel.h"
#include "core/ZvVar.h"

ZvTrigger::ZvTrigger(ZvChannel* source, ZvTimeChannel* time, double level, bool posSlope,
                     bool armed, bool initDelay, double tInitDelay, bool countEvents, int numEvents,
                     bool delayAfter, double tDelayAfter)
    : CountEvents(countEvents), DelayAfter(delayAfter), PosSlope(posSlope), InitDelay(initDelay),
      Source(source), Level(level), NumEvents(numEvents), TDelayAfter(tDelayAfter),
      TInitDelay(tInitDelay), TimeChannel(time) {
    if (armed)
        Rearm();
    else
        Disarm();
    Position = 20;
    SetAuto();
    RollMode = false;
    HoldoffUntil = CurrentTime();
}

double ZvTrigger::CurrentTime() const {
    return TimeChannel ? TimeChannel->Var->Value : 0.0;
}

double ZvTrigger::ScreenWidth() const {
    return TimeChannel ? 10 * TimeChannel->XScale : 0.0;
}

bool ZvTrigger::Check() {
    const double t = CurrentTime();
    // During holdoff no state advances, so a crossing in that time is neither counted nor
    // remembered.
    if (t < HoldoffUntil || !Source) return false;
    const double v = Source->Var->Value * Source->Var->DisplayFactor;
    switch (TriggerState) {
    case WaitInitDelay:
        if (t < TInitDelay) return false;
        Countdown = CountEvents ? NumEvents : 1;
        TriggerState = Arming;
        [[fallthrough]];
    case Arming:
        // The signal must first be seen on the near side of the level, so one that is already
        // above it can't fire a rising trigger without dipping back.
        if (PosSlope ? v <= Level : v >= Level) TriggerState = Armed;
        return false;
    case Armed:
        if (!(PosSlope ? v > Level : v < Level)) return false;
        // With NumEvents at 3, the first two crossings return to Arming and the third goes on.
        if (--Countdown > 0) {
            TriggerState = Arming;
            return false;
        }
        EventTime = t;
        if (!DelayAfter) {
            TriggerState = Idle;
            Fire(t);
            return true;
        }
        TriggerState = Delaying;
        // Falling through lets a delay of zero fire on the same sample as the crossing.
        [[fallthrough]];
    case Delaying:
        if (EventTime + TDelayAfter > t) return false;
        TriggerState = Idle;
        Fire(t);
        return true;
    default:
        return false;
    }
}

void ZvTrigger::Fire(double t) {
    Fired = true;
    // At 0.01 s per division a screen is 0.1 s: holdoff ends at t + 0.1 and the auto deadline is t
    // + 0.205, which leaves a real trigger about one screen to come first.
    AutoDeadline = t + 2.05 * ScreenWidth();
    HoldoffUntil = t + ScreenWidth();
}

bool ZvTrigger::AutoCheck() {
    if (!AutoMode) return false;
    const double t = CurrentTime();
    if (t <= AutoDeadline) return false;
    AutoDeadline = t + 2.05 * ScreenWidth();
    return true;
}

void ZvTrigger::Rearm() {
    TriggerState = InitDelay ? WaitInitDelay : Arming;
    Countdown = CountEvents ? NumEvents : 1;
}

bool ZvTrigger::TakeFired() {
    bool fired = Fired;
    Fired = false;
    return fired;
}

void ZvTrigger::SetAuto() {
    const double t = CurrentTime();
    AutoMode = true;
    AutoDeadline = t + 2.05 * ScreenWidth();
    HoldoffUntil = t;
    ContinuousMode = false;
    NormalMode = false;
}

void ZvTrigger::SetContinuous() {
    AutoMode = false;
    ContinuousMode = true;
    NormalMode = false;
}

void ZvTrigger::SetNormal() {
    HoldoffUntil = CurrentTime();
    AutoMode = false;
    ContinuousMode = false;
    NormalMode = true;
}

void ZvTrigger::SetSource(ZvChannel* source) {
    SetRearming(Source, source);
}
void ZvTrigger::SetPosSlope(bool on) {
    SetRearming(PosSlope, on);
}
void ZvTrigger::SetInitDelay(bool on) {
    SetRearming(InitDelay, on);
}
void ZvTrigger::SetTInitDelay(double seconds) {
    SetRearming(TInitDelay, seconds);
}
void ZvTrigger::SetCountEvents(bool on) {
    SetRearming(CountEvents, on);
}
void ZvTrigger::SetNumEvents(int n) {
    SetRearming(NumEvents, n);
}
void ZvTrigger::SetDelayAfter(bool on) {
    SetRearming(DelayAfter, on);
}
void ZvTrigger::SetTDelayAfter(double seconds) {
    SetRearming(TDelayAfter, seconds);
}
