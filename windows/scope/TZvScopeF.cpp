/*
 * Runs the scope window on top of a ScopeAcquisition: the acquisition holds the settings and
 * samples, and this class mirrors them in controls and on the canvas. Construction sizes the rank
 * table, gives out colours, fills the lists and hooks a callback that the destructor unhooks. Each
 * refresh goes through UpdateDisplay, which runs the trigger lamp, redraws the screen when needed,
 * adds the trace slots acquired since LastDrawn and then tells the acquisition they are drawn.
 * Setters pass a value to the acquisition first and then, where needed, refresh the controls from
 * it.
 */
#include "windows/scope/TZvScopeF.h"

#include "core/ZvBenchTop.h"
#include "core/ZvChannel.h"
#include "core/ZvSolver.h"
#include "core/ZvVar.h"
#include "platform/MessageBoxes.h"

#include <algorithm>
#include <cmath>
#include <exception>

thread_local int TZvScopeF::TriggerLampHold = 0;

TZvScopeF::TZvScopeF(ScopeAcquisition& acquisition, platform::Form* owner)
    : ZvInstrumentWindow(acquisition), Acquisition(acquisition), Owner(owner),
      Bench(acquisition.Bench) {
    if (!Acquisition.TimeChannel) return;
    try {
        // The screen the acquisition maps to until the window reports its drawing area.
        ScreenWidth = Acquisition.TimeChannel->ScreenWidth;
        ScreenHeight = Acquisition.TimeChannel->ScreenHeight;
        Window.Caption = Name == "MainScope" ? "Main Scope" : Name;
        CursorForm.Window.Caption = "Scope Cursors";
        SetUpControls();
        // Sized before AssignColours, which writes DisplayRank by channel index without growing
        // it.
        DisplayRank.assign(Acquisition.ChannelCount, -1);
        AssignColours();
        FillWindowLists();
        Acquisition.HorizontalChannelSet = [this] { ShowHorizontalChannel(); };
    } catch (const std::exception&) {
        Acquisition.Disable();
        ShowFatal("Fault in ZvScope :: ZvScope");
    }
}

TZvScopeF::~TZvScopeF() {
    // The callback captures this window, so it must not outlive it; the acquisition itself must
    // still exist here.
    Acquisition.HorizontalChannelSet = nullptr;
}

std::string TZvScopeF::ChannelLabel(const ZvChannel* channel) {
    return Label(*channel->Var);
}

void TZvScopeF::AssignColours() {
    // Limits the showing channels first, so that no rank runs past ColourTable. Showing, hidden,
    // showing gives ranks 0, -1, 1.
    Acquisition.LimitShowing();
    int rank = 0;
    for (int i = 0; i < Acquisition.ChannelCount; ++i)
        DisplayRank[i] = Acquisition.Channels[i]->Showing ? rank++ : -1;
}

int TZvScopeF::ChannelColour(int i) const {
    if (i < 0 || i >= Acquisition.ChannelCount || DisplayRank[i] < 0) return -1;
    return ColourTable[DisplayRank[i]].Colour;
}

int TZvScopeF::ChannelColourOr(const ZvChannel* channel, int fallback) const {
    for (int i = 0; i < Acquisition.ChannelCount; ++i)
        if (Acquisition.Channels[i] == channel && ChannelColour(i) >= 0) return ChannelColour(i);
    return fallback;
}

void TZvScopeF::UpdateDisplay() {
    if (!Acquisition.TimeChannel) return;
    if (Acquisition.Trigger->TakeFired()) {
        // The same call already counts this down to 4; the fifth update reaches 0 and the sixth
        // turns the lamp silver, if nothing fires meanwhile. Updates of other scopes on the thread
        // count too.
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

    if (Redraw || Acquisition.ScreenRestarted) {
        if (Redraw || TimeStripTrigger() != StripsTrigger) DrawAxisStrips();
        DrawBackground();
        Redraw = false;
        // The background wiped the traces, so drawing resumes from the screen's first slot instead
        // of the last one drawn.
        LastDrawn = Acquisition.ScreenStart;
    }
    if (LastDrawn != Acquisition.ScreenIndex) {
        DrawTraces(LastDrawn, Acquisition.ScreenIndex);
        LastDrawn = Acquisition.ScreenIndex;
    }
    if (!Acquisition.XYMode) ShowCursorReadouts();
    // Comes last, once the slots up to ScreenIndex are on the canvas.
    Acquisition.Drawn();
}

void TZvScopeF::SetTriggerChannel(const std::string& name) {
    if (Acquisition.SetTriggerChannel(name)) UpdateTriggerControls();
}

void TZvScopeF::SetTriggerLevel(double level) {
    Acquisition.SetTriggerLevel(level);
    UpdateTriggerControls();
}

void TZvScopeF::SetTriggerPosition(double percent) {
    // Shows the position the acquisition returns, which may differ from the percentage asked for.
    ShowTriggerPosition(Acquisition.SetTriggerPosition(percent));
}

void TZvScopeF::SetAutoMode() {
    Acquisition.SetAutoMode();
    UpdateTriggerControls();
}

void TZvScopeF::SetContinuousMode() {
    Acquisition.SetContinuousMode();
    UpdateTriggerControls();
}

void TZvScopeF::SetNormalMode() {
    Acquisition.SetNormalMode();
    UpdateTriggerControls();
}

// Roll and slope come from controls that already show them.
void TZvScopeF::SetRollMode(bool on) {
    Acquisition.SetRollMode(on);
}

void TZvScopeF::SetPosSlope(bool on) {
    Acquisition.SetPosSlope(on);
}

void TZvScopeF::SetInitDelay(bool on) {
    Acquisition.SetInitDelay(on);
    UpdateTriggerControls();
}

void TZvScopeF::SetTInitDelay(double seconds) {
    Acquisition.SetTInitDelay(seconds);
    UpdateTriggerControls();
}

void TZvScopeF::SetCountEvents(bool on) {
    Acquisition.SetCountEvents(on);
    UpdateTriggerControls();
}

void TZvScopeF::SetNumEvents(int n) {
    Acquisition.SetNumEvents(n);
    UpdateTriggerControls();
}

void TZvScopeF::SetDelayAfter(bool on) {
    Acquisition.SetDelayAfter(on);
    UpdateTriggerControls();
}

void TZvScopeF::SetTDelayAfter(double seconds) {
    Acquisition.SetTDelayAfter(seconds);
    UpdateTriggerControls();
}

void TZvScopeF::SetSingleShot(bool on) {
    Acquisition.SetSingleShot(on);
    CBSingleShot.SetChecked(on);
}
