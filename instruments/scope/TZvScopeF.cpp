/*
 * Puts a window on a ScopeAcquisition: the acquisition samples and fills screens, and the code
 * here draws them and passes settings on. The constructor builds the acquisition first and sets up
 * the window only if that left a time channel. UpdateDisplay then runs repeatedly, drawing the
 * slots filled since its last call and finally telling the acquisition that the screen was drawn,
 * which lets a waiting run go on. Most trigger setters change the acquisition's trigger and then
 * refresh the controls, so a loaded file and the window show the same settings.
 */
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

TZvScopeF::TZvScopeF(platform::Form* owner, ZvTrigger* trigger, int pointsPerScreen,
                     int requestedHistory, std::string name, ZvBenchTop* bench)
    : ZvInstrument(std::move(name)), Owner(owner), Bench(bench),
      Acquisition(bench, trigger, pointsPerScreen, requestedHistory) {
    // Registered first so that the bench owns the scope even when the rest fails.
    if (Bench) Bench->AddScope(this);
    // The acquisition has already reported its failure, so the window is left without controls and
    // no second message appears.
    if (!Acquisition.TimeChannel) return;
    try {
        Window.Caption = Name == "MainScope" ? "Main Scope" : Name;
        Window.SetBounds(DesignLeft, DesignTop, DesignWidth, DesignHeight);
        CursorForm.Window.Caption = "Scope Cursors";
        SetUpControls();
        // Must be sized before AssignColours, which writes it by channel index.
        DisplayRank.assign(Acquisition.ChannelCount, -1);
        AssignColours();
        FillWindowLists();
        Relayout();
    } catch (const std::exception&) {
        // Without a time channel the scope takes no samples and draws nothing.
        delete Acquisition.TimeChannel;
        // Cleared because the acquisition's destructor deletes this pointer too, and because
        // drawing, saving and loading test it for null.
        Acquisition.TimeChannel = nullptr;
        ShowFatal("Fault in ZvScope :: ZvScope");
    }
}

TZvScopeF::~TZvScopeF() = default;

std::string TZvScopeF::ChannelLabel(const ZvChannel* channel) {
    return Label(*channel->Var);
}

void TZvScopeF::AssignColours() {
    int rank = 0;
    for (int i = 0; i < Acquisition.ChannelCount; ++i) {
        ZvChannel* c = Acquisition.Channels[i];
        // Hidden before the rank is taken, so a ninth showing channel gets -1 and no rank runs
        // past the eight entries of ColourTable. Showing, hidden, showing gives 0, -1, 1.
        if (c->Showing && rank >= MaxShowing) c->Hide();
        DisplayRank[i] = c->Showing ? rank++ : -1;
    }
}

int TZvScopeF::ChannelColour(int i) const {
    if (i < 0 || i >= Acquisition.ChannelCount || DisplayRank[i] < 0) return -1;
    return ColourTable[DisplayRank[i]].Colour;
}

int TZvScopeF::ChannelColourOr(const ZvChannel* channel, int fallback) const {
    // The time channel is not in the array, so it gets the fallback, as does a channel that is not
    // showing.
    for (int i = 0; i < Acquisition.ChannelCount; ++i)
        if (Acquisition.Channels[i] == channel && ChannelColour(i) >= 0) return ChannelColour(i);
    return fallback;
}

void TZvScopeF::UpdateDisplay() {
    if (!Acquisition.TimeChannel) return;
    if (Acquisition.Trigger->TakeFired()) {
        // The same call already counts this down to 4, so the lamp stays lime for five updates and
        // turns silver on the sixth if nothing fires. Scopes sharing the counter each count it
        // down, which shortens that.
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

    // A new screen moves its first slot, so the old traces are wiped and drawing resumes from
    // ScreenStart.
    if (Redraw || Acquisition.ScreenRestarted) {
        if (Redraw || TimeStripTrigger() != StripsTrigger) DrawAxisStrips();
        DrawBackground();
        Redraw = false;
        LastDrawn = Acquisition.ScreenStart;
    }
    // Slots form a ring, so the end can be below the beginning: when a full 500-point screen rolls
    // by 0.01, ScreenStart becomes 5 while new samples go into slots 0, 1 and on.
    if (LastDrawn != Acquisition.ScreenIndex) {
        DrawTraces(LastDrawn, Acquisition.ScreenIndex);
        LastDrawn = Acquisition.ScreenIndex;
    }
    if (!Acquisition.XYMode) ShowCursorReadouts();
    // Has to come last: it clears ScreenRestarted, which is tested above, and the pending sweep
    // the run loop waits for.
    Acquisition.Drawn();
}

void TZvScopeF::SetTriggerChannel(const std::string& name) {
    ZvChannel* c = FindChannel(name);
    if (!c) {
        ShowError("Trigger Channel Invalid");
        return;
    }
    Acquisition.Trigger->SetSource(c);
    UpdateTriggerControls();
}

void TZvScopeF::SetTriggerLevel(double level) {
    Acquisition.Trigger->SetLevel(level);
    UpdateTriggerControls();
}

void TZvScopeF::SetTriggerPosition(double percent) {
    // Shows the position actually applied, so a request for 130 appears as 100.
    ShowTriggerPosition(Acquisition.SetTriggerPosition(percent));
}

void TZvScopeF::SetAutoMode() {
    Acquisition.Trigger->SetAuto();
    UpdateTriggerControls();
}

void TZvScopeF::SetContinuousMode() {
    Acquisition.Trigger->SetContinuous();
    UpdateTriggerControls();
}

void TZvScopeF::SetNormalMode() {
    Acquisition.Trigger->SetNormal();
    UpdateTriggerControls();
}

void TZvScopeF::SetRollMode(bool on) {
    Acquisition.Trigger->SetRollMode(on);
}

void TZvScopeF::SetPosSlope(bool on) {
    Acquisition.Trigger->PosSlope = on;
}

void TZvScopeF::SetInitDelay(bool on) {
    Acquisition.Trigger->SetInitDelay(on);
    UpdateTriggerControls();
}

void TZvScopeF::SetTInitDelay(double seconds) {
    Acquisition.Trigger->SetTInitDelay(seconds);
    UpdateTriggerControls();
}

void TZvScopeF::SetCountEvents(bool on) {
    Acquisition.Trigger->SetCountEvents(on);
    UpdateTriggerControls();
}

void TZvScopeF::SetNumEvents(int n) {
    Acquisition.Trigger->SetNumEvents(n);
    UpdateTriggerControls();
}

void TZvScopeF::SetDelayAfter(bool on) {
    Acquisition.Trigger->SetDelayAfter(on);
    UpdateTriggerControls();
}

void TZvScopeF::SetTDelayAfter(double seconds) {
    Acquisition.Trigger->SetTDelayAfter(seconds);
    UpdateTriggerControls();
}

void TZvScopeF::SetSingleShot(bool on) {
    Acquisition.SingleShot = on;
    CBSingleShot.SetChecked(on);
}
