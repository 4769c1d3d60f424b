#include "instruments/scope/ScopeAcquisition.h"

#include "core/ZvBenchTop.h"
#include "core/ZvChannel.h"
#include "core/ZvSolver.h"
#include "core/ZvVar.h"
#include "platform/MessageBoxes.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace {
// The smallest screen on which a roll step can both keep and free two samples.
constexpr int MinPointsPerScreen = 4;
} // namespace

ScopeAcquisition::ScopeAcquisition(ZvBenchTop* bench, ZvTrigger* trigger, int pointsPerScreen,
                                   int requestedHistory, std::string name)
    : ZvInstrument(std::move(name), "Scope", DesignPlacement), Bench(bench), Trigger(trigger) {
    if (Bench) Bench->AddScope(this);
    try {
        Build(pointsPerScreen, requestedHistory);
        if (TimeChannel) SetScreenSize(DefaultScreenWidth, DefaultScreenHeight);
    } catch (const std::exception&) {
        Disable();
        ShowFatal("Fault in ZvScope :: ZvScope");
    }
}

void ScopeAcquisition::Disable() {
    // The trigger outlives the channel it may refer to.
    if (Trigger && Trigger->TimeChannel == TimeChannel) Trigger->TimeChannel = nullptr;
    if (Trigger && Trigger->Source == TimeChannel) Trigger->Source = nullptr;
    delete TimeChannel;
    TimeChannel = nullptr;
}

void ScopeAcquisition::Build(int pointsPerScreen, int requestedHistory) {
    if (!Bench || !Bench->TimeVar || pointsPerScreen < MinPointsPerScreen) {
        ShowFatal("Fault in ZvScope :: ZvScope");
        return;
    }
    Length = pointsPerScreen;
    HistoryLength = std::max(2 * pointsPerScreen, requestedHistory);
    TimeChannel = new ZvTimeChannel(Bench->TimeVar, HistoryLength, Length);
    BuildChannelArray();

    if (!Trigger) {
        ZvChannel* source = Channels.empty() ? TimeChannel : Channels.front();
        for (ZvChannel* c : Channels)
            if (c->Showing) {
                source = c;
                break;
            }
        Trigger = new ZvTrigger(source, TimeChannel, 0, true, true, false, 0, false, 1, false, 0);
    } else {
        if (!Trigger->TimeChannel) Trigger->TimeChannel = TimeChannel;
        if (!Trigger->Source) Trigger->Source = TimeChannel;
    }
}

void ScopeAcquisition::BuildChannelArray() {
    ChannelCount = Bench->Vars.CountVisible();
    Channels.reserve(ChannelCount);
    int showing = 0;
    for (int i = 0; i < Bench->Vars.Count(); ++i) {
        ZvVar* v = Bench->VarAt(i);
        if (!v || v->Internal) continue;
        if (static_cast<int>(Channels.size()) >= ChannelCount) {
            ShowError("Internal Error Building ChannelArray");
            continue;
        }
        auto* c = new ZvChannel(v, HistoryLength, Length);
        if (c->Showing) {
            if (showing < MaxShowing)
                ++showing;
            else
                c->Hide();
        }
        Channels.push_back(c);
    }
    // Fewer variables than counted must not leave empty entries behind.
    ChannelCount = static_cast<int>(Channels.size());
}

ScopeAcquisition::~ScopeAcquisition() {
    delete Trigger;
    delete TimeChannel;
    for (ZvChannel* c : Channels)
        delete c;
}

ZvChannel* ScopeAcquisition::FindChannel(const std::string& name) const {
    if (TimeChannel && TimeChannel->Var->Name == name) return TimeChannel;
    for (ZvChannel* c : Channels)
        if (c->Var->Name == name) return c;
    return nullptr;
}

ZvChannel* ScopeAcquisition::HorizontalChannel() const {
    if (TimeChannel && TimeChannel->XMapped) return TimeChannel;
    for (ZvChannel* c : Channels)
        if (c->XMapped) return c;
    ShowError("Internal Error: No Horiz Channel");
    return nullptr;
}

void ScopeAcquisition::SetHorizontalChannel(ZvChannel& channel) {
    TimeChannel->XMapped = false;
    for (ZvChannel* c : Channels)
        c->XMapped = false;
    channel.SetXMapped();
    XYMode = &channel != TimeChannel;
    if (HorizontalChannelSet) HorizontalChannelSet();
}

void ScopeAcquisition::LimitShowing() {
    int showing = 0;
    for (ZvChannel* c : Channels)
        if (c->Showing && showing++ >= MaxShowing) c->Hide();
}

void ScopeAcquisition::SetScreenSize(int width, int height) {
    for (ZvChannel* c : Channels)
        c->SetDimensions(height, width);
    TimeChannel->SetDimensions(height, width);
    ResetTimebase();
}

void ScopeAcquisition::ResetTimebase() {
    // A negative scale read from a file would make the interval negative and the scope
    // sample at every event without ever moving its next sample time forward.
    SampleInterval = std::fabs(TimeChannel->XScale) * HorizontalDivisions / (Length - 1);
    HistoryIndex = HistoryLength - 1;
    for (int i = 0; i < HistoryLength; ++i)
        TimeChannel->SetHistorySample(static_cast<float>(NextSampleAt - (i + 1) * SampleInterval),
                                      HistoryLength - 1 - i);
    for (ZvChannel* c : Channels)
        for (int s = 0; s < HistoryLength; ++s)
            c->StoreSample(s);
    AcquireState = WaitingForTrigger;
}

void ScopeAcquisition::SetTimeScale(double secondsPerDivision) {
    if (secondsPerDivision == 0) return;
    TimeChannel->SetXScale(secondsPerDivision);
    ResetTimebase();
}

void ScopeAcquisition::StartScreen(double percent) {
    int pre = static_cast<int>(std::floor(Length * percent * 0.01));
    if (pre < 2) pre = 2;
    if (pre >= Length) pre = Length - 1;
    ScreenStart = 0;
    ScreenIndex = -1;
    int s = (HistoryIndex - pre + HistoryLength + 1) % HistoryLength;
    for (int k = 0; k < pre; ++k) {
        ++ScreenIndex;
        TimeChannel->CopyToScreen(s, ScreenIndex);
        for (ZvChannel* c : Channels)
            c->CopyToScreen(s, ScreenIndex);
        s = (s + 1) % HistoryLength;
    }
    TimeChannel->SetStartTime(0);
    ScreenRestarted = true;
}

bool ScopeAcquisition::StoreSample(bool toScreen) {
    if (!toScreen) {
        HistoryIndex = (HistoryIndex + 1) % HistoryLength;
        TimeChannel->StoreSample(HistoryIndex);
        for (ZvChannel* c : Channels)
            c->StoreSample(HistoryIndex);
        return true;
    }
    if (ScreenFull()) {
        ShowError("Internal Error: Screen Full");
        return false;
    }
    HistoryIndex = (HistoryIndex + 1) % HistoryLength;
    ScreenIndex = (ScreenIndex + 1) % Length;
    TimeChannel->StoreAndShow(HistoryIndex, ScreenIndex);
    for (ZvChannel* c : Channels)
        c->StoreAndShow(HistoryIndex, ScreenIndex);
    return ScreenFull();
}

void ScopeAcquisition::ClearPostTrigger(double fraction) {
    if (!ScreenFull()) ShowError("Internal Error: Screen Not Full in ClearPostTrigger");
    int k = static_cast<int>(std::ceil(Length * fraction));
    if (k < 2) k = 2;
    if (k > Length - 2) k = Length - 2;
    const int keep = Length - k;
    ScreenStart = (ScreenIndex - keep + Length + 1) % Length;
    TimeChannel->SetStartTime(ScreenStart);
    ScreenRestarted = true;
}

bool ScopeAcquisition::Step(double t) {
    if (!TimeChannel || t < NextSampleAt) return true;
    NextSampleAt += SampleInterval;
    // An interval shorter than a solver step would ask again for a time already reached and
    // hold simulated time still: take the next sample one step on instead. Longer intervals
    // keep the running sum, catching up from behind included.
    if (NextSampleAt <= t && Bench->Solver && SampleInterval < Bench->Solver->FixedStep())
        NextSampleAt = std::nextafter(t, HUGE_VAL);
    // While an analyzer measures, the desktop's run goes on past a full screen instead of
    // waiting for the display: the screen is kept whole, the samples going to history only,
    // until it was drawn.
    if (SweepToDraw && Bench->AnyAnalyzerRunning()) {
        StoreSample(false);
        return true;
    }
    if (!SingleShot && AcquireState == Stopped) AcquireState = WaitingForTrigger;
    if (Trigger->IsContinuous() && AcquireState == WaitingForTrigger) {
        StartScreen(ContinuousPosition);
        AcquireState = Acquiring;
    }
    // The first sample of a new model, at time 0, begins a screen at once.
    if (t == 0 && Trigger->IsAuto()) AcquireState = Acquiring;

    if (AcquireState == Acquiring) {
        if (!StoreSample(true)) return true;
        SweepToDraw = true;
        if (SingleShot) {
            AcquireState = Stopped;
            return false;
        }
        if ((Trigger->IsContinuous() || Trigger->IsAuto()) && Trigger->RollMode) {
            ClearPostTrigger(RollFraction);
            return true;
        }
        AcquireState = WaitingForTrigger;
        return true;
    }
    if (AcquireState == WaitingForTrigger) {
        // The firing sample is stored first, so it ends the pre-trigger part of the screen.
        StoreSample(false);
        if (Trigger->Check()) {
            Trigger->Rearm();
            StartScreen(static_cast<int>(Trigger->Position));
            AcquireState = Acquiring;
        }
        if (Trigger->AutoCheck()) {
            Trigger->Rearm();
            StartScreen(100);
            AcquireState = Acquiring;
        }
    }
    return true;
}

// A scope whose construction failed before it had a trigger takes no trigger settings.
bool ScopeAcquisition::SetTriggerChannel(const std::string& name) {
    ZvChannel* c = FindChannel(name);
    if (!c) {
        ShowError("Trigger Channel Invalid");
        return false;
    }
    if (Trigger) Trigger->SetSource(c);
    return true;
}

void ScopeAcquisition::SetTriggerLevel(double level) {
    if (Trigger) Trigger->SetLevel(level);
}

double ScopeAcquisition::SetTriggerPosition(double percent) {
    // Written so that a NaN ends at 0 like any other value below the range.
    if (!(percent >= 0)) percent = 0;
    if (percent > 100) percent = 100;
    if (Trigger) Trigger->SetPosition(percent);
    return percent;
}

void ScopeAcquisition::SetAutoMode() {
    if (Trigger) Trigger->SetAuto();
}

void ScopeAcquisition::SetContinuousMode() {
    if (Trigger) Trigger->SetContinuous();
}

void ScopeAcquisition::SetNormalMode() {
    if (Trigger) Trigger->SetNormal();
}

void ScopeAcquisition::SetRollMode(bool on) {
    if (Trigger) Trigger->SetRollMode(on);
}

void ScopeAcquisition::SetPosSlope(bool on) {
    if (Trigger) Trigger->PosSlope = on;
}

void ScopeAcquisition::SetInitDelay(bool on) {
    if (Trigger) Trigger->SetInitDelay(on);
}

void ScopeAcquisition::SetTInitDelay(double seconds) {
    if (Trigger) Trigger->SetTInitDelay(seconds);
}

void ScopeAcquisition::SetCountEvents(bool on) {
    if (Trigger) Trigger->SetCountEvents(on);
}

void ScopeAcquisition::SetNumEvents(int n) {
    if (Trigger) Trigger->SetNumEvents(n);
}

void ScopeAcquisition::SetDelayAfter(bool on) {
    if (Trigger) Trigger->SetDelayAfter(on);
}

void ScopeAcquisition::SetTDelayAfter(double seconds) {
    if (Trigger) Trigger->SetTDelayAfter(seconds);
}
