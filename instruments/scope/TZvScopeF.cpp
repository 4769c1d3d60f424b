#include "instruments/scope/TZvScopeF.h"

#include "core/ZvBenchTop.h"
#include "core/ZvChannel.h"
#include "core/ZvSolver.h"
#include "core/ZvVar.h"
#include "platform/MessageBoxes.h"

#include <algorithm>
#include <cmath>
#include <exception>

thread_local int TZvScopeF::TriggerLampHold = 0;

namespace {
// The smallest screen on which a roll step can both keep and free two samples.
constexpr int MinPointsPerScreen = 4;
} // namespace

TZvScopeF::TZvScopeF(platform::Form* owner, ZvTrigger* trigger, int pointsPerScreen,
                     int requestedHistory, std::string name, ZvBenchTop* bench)
    : ZvInstrument(std::move(name)), Owner(owner), Bench(bench), Trigger(trigger) {
    try {
        Build(pointsPerScreen, requestedHistory);
    } catch (const std::exception&) {
        // Without a time channel the scope takes no samples and draws nothing.
        delete TimeChannel;
        TimeChannel = nullptr;
        ShowFatal("Fault in ZvScope :: ZvScope");
    }
}

void TZvScopeF::Build(int pointsPerScreen, int requestedHistory) {
    // Registered first so that the bench owns the scope even when the rest fails.
    if (Bench) Bench->AddScope(this);
    if (!Bench || !Bench->TimeVar || pointsPerScreen < MinPointsPerScreen) {
        ShowFatal("Fault in ZvScope :: ZvScope");
        return;
    }
    Window.Caption = Name == "MainScope" ? "Main Scope" : Name;
    Window.SetBounds(DesignLeft, DesignTop, DesignWidth, DesignHeight);
    CursorForm.Window.Caption = "Scope Cursors";
    SetUpControls();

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

    AssignColours();
    FillWindowLists();
    Relayout();
}

void TZvScopeF::BuildChannelArray() {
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
    DisplayRank.assign(ChannelCount, -1);
}

TZvScopeF::~TZvScopeF() {
    delete Trigger;
    delete TimeChannel;
    for (ZvChannel* c : Channels)
        delete c;
}

double TZvScopeF::NextSampleTime() {
    return TimeChannel ? NextSampleAt : -1.0;
}

ZvChannel* TZvScopeF::FindChannel(const std::string& name) const {
    if (TimeChannel && TimeChannel->Var->Name == name) return TimeChannel;
    for (ZvChannel* c : Channels)
        if (c->Var->Name == name) return c;
    return nullptr;
}

std::string TZvScopeF::ChannelLabel(const ZvChannel* channel) {
    return Label(*channel->Var);
}

void TZvScopeF::AssignColours() {
    int rank = 0;
    for (int i = 0; i < ChannelCount; ++i) {
        ZvChannel* c = Channels[i];
        if (c->Showing && rank >= MaxShowing) c->Hide();
        DisplayRank[i] = c->Showing ? rank++ : -1;
    }
}

int TZvScopeF::ChannelColour(int i) const {
    if (i < 0 || i >= ChannelCount || DisplayRank[i] < 0) return -1;
    return ColourTable[DisplayRank[i]].Colour;
}

void TZvScopeF::Relayout() {
    for (ZvChannel* c : Channels)
        c->SetDimensions(ScreenHeight, ScreenWidth);
    TimeChannel->SetDimensions(ScreenHeight, ScreenWidth);
    ResetTimebase();
}

void TZvScopeF::ResetTimebase() {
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

void TZvScopeF::StartScreen(double percent) {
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
    Redraw = true;
}

bool TZvScopeF::StoreSample(bool toScreen) {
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

void TZvScopeF::ClearPostTrigger(double fraction) {
    if (!ScreenFull()) ShowError("Internal Error: Screen Not Full in ClearPostTrigger");
    int k = static_cast<int>(std::ceil(Length * fraction));
    if (k < 2) k = 2;
    if (k > Length - 2) k = Length - 2;
    const int keep = Length - k;
    ScreenStart = (ScreenIndex - keep + Length + 1) % Length;
    TimeChannel->SetStartTime(ScreenStart);
    Redraw = true;
}

bool TZvScopeF::Step(double t) {
    if (!TimeChannel || t < NextSampleAt) return true;
    NextSampleAt += SampleInterval;
    // An interval shorter than a solver step would ask again for a time already reached and
    // hold simulated time still: take the next sample one step on instead. Longer intervals
    // keep the running sum, catching up from behind included.
    if (NextSampleAt <= t && Bench->Solver && SampleInterval < Bench->Solver->FixedStep())
        NextSampleAt = std::nextafter(t, HUGE_VAL);
    if (!CBSingleShot.Checked && AcquireState == Stopped) AcquireState = WaitingForTrigger;
    if (Trigger->IsContinuous() && AcquireState == WaitingForTrigger) {
        StartScreen(ContinuousPosition);
        AcquireState = Acquiring;
    }
    // The first sample of a new model, at time 0, begins a screen at once.
    if (t == 0 && Trigger->IsAuto()) AcquireState = Acquiring;

    if (AcquireState == Acquiring) {
        if (!StoreSample(true)) return true;
        SweepToDraw = true;
        if (CBSingleShot.Checked) {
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

void TZvScopeF::ResumeIfStopped() {
    if (AcquireState == Stopped) AcquireState = WaitingForTrigger;
}

void TZvScopeF::UpdateDisplay() {
    if (!TimeChannel) return;
    if (Trigger->TakeFired()) {
        TriggerLampHold = 5;
        TriggerLampColour = LampLime;
        PTrigLamp.SetColour(TriggerLampColour);
    }
    if (TriggerLampHold > 0) {
        --TriggerLampHold;
    } else if (TriggerLampColour != LampSilver) {
        TriggerLampColour = LampSilver;
        PTrigLamp.SetColour(TriggerLampColour);
    }

    if (Redraw) {
        DrawBackground();
        Redraw = false;
        LastDrawn = ScreenStart;
    }
    if (LastDrawn != ScreenIndex) {
        DrawTraces(LastDrawn, ScreenIndex);
        LastDrawn = ScreenIndex;
    }
    if (!XYMode) ShowCursorReadouts();
    SweepToDraw = false;
}

void TZvScopeF::SetTriggerChannel(const std::string& name) {
    ZvChannel* c = FindChannel(name);
    if (!c) {
        ShowError("Trigger Channel Invalid");
        return;
    }
    Trigger->SetSource(c);
    UpdateTriggerControls();
}

void TZvScopeF::SetTriggerLevel(double level) {
    Trigger->SetLevel(level);
    UpdateTriggerControls();
}

void TZvScopeF::SetTriggerPosition(double percent) {
    // Written so that a NaN ends at 0 like any other value below the range.
    if (!(percent >= 0)) percent = 0;
    if (percent > 100) percent = 100;
    Trigger->SetPosition(percent);
    ShowTriggerPosition(percent);
}

void TZvScopeF::SetAutoMode() {
    Trigger->SetAuto();
    UpdateTriggerControls();
}

void TZvScopeF::SetContinuousMode() {
    Trigger->SetContinuous();
    UpdateTriggerControls();
}

void TZvScopeF::SetNormalMode() {
    Trigger->SetNormal();
    UpdateTriggerControls();
}

void TZvScopeF::SetRollMode(bool on) {
    Trigger->SetRollMode(on);
}

void TZvScopeF::SetPosSlope(bool on) {
    Trigger->PosSlope = on;
}

void TZvScopeF::SetInitDelay(bool on) {
    Trigger->SetInitDelay(on);
    UpdateTriggerControls();
}

void TZvScopeF::SetTInitDelay(double seconds) {
    Trigger->SetTInitDelay(seconds);
    UpdateTriggerControls();
}

void TZvScopeF::SetCountEvents(bool on) {
    Trigger->SetCountEvents(on);
    UpdateTriggerControls();
}

void TZvScopeF::SetNumEvents(int n) {
    Trigger->SetNumEvents(n);
    UpdateTriggerControls();
}

void TZvScopeF::SetDelayAfter(bool on) {
    Trigger->SetDelayAfter(on);
    UpdateTriggerControls();
}

void TZvScopeF::SetTDelayAfter(double seconds) {
    Trigger->SetTDelayAfter(seconds);
    UpdateTriggerControls();
}

void TZvScopeF::SetSingleShot(bool on) {
    CBSingleShot.SetChecked(on);
}

void TZvScopeF::SetTimeScale(double secondsPerDivision) {
    if (secondsPerDivision == 0) return;
    TimeChannel->SetXScale(secondsPerDivision);
    ResetTimebase();
}
