/*
 * Keeps the window's controls and an XferMeasurement in step. Handlers for the selectors, pair
 * buttons and spectrum box pass the user's change to the measurement, and the hooks set in
 * FollowMeasurement lead back to the Show methods, which copy its state into the controls. Drawing
 * is not done here: changes that affect the plots set Redraw, which the next display refresh picks
 * up. Slot 0 is the current curve and the slots above it are memories, with the trace box, cursor
 * button and TakenWith entry of a slot sharing its index.
 */
#include "windows/xfer/TZvXferF.h"

#include "core/ZvBenchTop.h"
#include "core/ZvSolver.h"
#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "instruments/xfer/BodeAxes.h"
#include "platform/MessageBoxes.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace {

// The items must already be in order, as upper_bound is a binary search; a label equal to one
// present goes in after it.
void InsertSorted(platform::ComboBox& box, const std::string& item) {
    box.Items.insert(std::upper_bound(box.Items.begin(), box.Items.end(), item), item);
    box.Notify();
}

// Finds the item by its text, so the channel's label must already be in the box; c is dereferenced
// and must not be null.
void ShowInSelector(platform::ComboBox& box, const ZvXferChannel* c) {
    box.SetItemIndex(box.IndexOf(c->GetLabel()));
}

// The position in the table is the button's number less one: button 1 is at index 0, button 10 at
// index 9.
constexpr platform::Button TZvXferF::*ButtonMembers[TZvXferF::ButtonCount] = {
    &TZvXferF::SBButton1, &TZvXferF::SBButton2, &TZvXferF::SBButton3, &TZvXferF::SBButton4,
    &TZvXferF::SBButton5, &TZvXferF::SBButton6, &TZvXferF::SBButton7, &TZvXferF::SBButton8,
    &TZvXferF::SBButton9, &TZvXferF::SBButton10};

// Indexed directly by slot, so the current curve's box has to stay first.
constexpr platform::CheckBox TZvXferF::*TraceBoxMembers[ZvXferChannel::SlotCount] = {
    &TZvXferF::CBColorCurrent, &TZvXferF::CBColor1, &TZvXferF::CBColor2, &TZvXferF::CBColor3,
    &TZvXferF::CBColor4};

} // namespace

TZvXferF::TZvXferF(XferMeasurement& measurement, platform::Form*)
    : ZvInstrumentWindow(measurement), Bench(&measurement.Bench), Measurement(measurement),
      PhaseScreen(&PBBottomScreen), GainScreen(&PBTopScreen) {
    SetUpControls();
    SetSplit(true);

    for (int slot = 0; slot < SlotCount; ++slot) {
        TraceBox(slot).Colour = TraceColours[slot];
        Cursors.SlotButton(slot).Colour = TraceColours[slot];
    }
    Cursors.SlotSelected = [this] { Redraw = true; };
    for (XferAxis axis : {XferAxis::FreqMin, XferAxis::FreqMax, XferAxis::GainScale,
                          XferAxis::GainOffset, XferAxis::PhaseScale, XferAxis::PhaseOffset})
        ShowAxis(axis);
    // The selectors need their labels before ShowSelection looks the chosen channels up in them.
    for (const auto& c : Measurement.Channels)
        AddVarToSelectors(*c->Var);
    // Until a pair is chosen the selectors hold bare variable names, as a fresh analyzer's do.
    if (Measurement.SelectedPair() != 0) {
        ShowSelection(true, true);
    } else {
        if (Measurement.InputChannel) CmBInput.SetText(Measurement.InputChannel->Var->Name);
        if (Measurement.OutputChannel) CmBOutput.SetText(Measurement.OutputChannel->Var->Name);
    }
    ShowPairs();
    ShowSpectrum();
    ShowAverages();
    // Run stays up: it is down only while a measurement its press started runs.
    FollowMeasurement();
}

// The hooks capture this window, and the measurement is only referenced, not owned, so a hook left
// set could call into a destroyed window.
TZvXferF::~TZvXferF() {
    XferMeasurement& m = Measurement;
    m.OnHalt = nullptr;
    m.OnMemoriesCleared = nullptr;
    m.OnComplete = nullptr;
    m.OnPairsChanged = nullptr;
    m.OnSelection = nullptr;
    m.OnSpectrumChanged = nullptr;
    m.OnAxisSet = nullptr;
}

void TZvXferF::FollowMeasurement() {
    XferMeasurement& m = Measurement;
    m.OnHalt = [this] { Halted(); };
    m.OnMemoriesCleared = [this] { DisableMemories(); };
    m.OnComplete = [this] { MeasurementCompleted(); };
    m.OnPairsChanged = [this] { ShowPairs(); };
    m.OnSelection = [this](bool input, bool output) {
        ShowSelection(input, output);
        Redraw = true;
    };
    m.OnSpectrumChanged = [this] { ShowSpectrum(); };
    // The edit is rewritten even when nothing changed, so text that did not become the axis's
    // value gives way to the value in force; only a real change costs a redraw.
    m.OnAxisSet = [this](XferAxis axis, bool changed) {
        if (changed) Redraw = true;
        ShowAxis(axis);
    };
}

// Buttons count from 1 and n is not checked here, so callers must keep it within 1 to ButtonCount.
platform::Button& TZvXferF::ChannelButton(int n) {
    return this->*ButtonMembers[n - 1];
}

const platform::Button& TZvXferF::ChannelButton(int n) const {
    return this->*ButtonMembers[n - 1];
}

platform::CheckBox& TZvXferF::TraceBox(int slot) {
    return this->*TraceBoxMembers[slot];
}

const platform::CheckBox& TZvXferF::TraceBox(int slot) const {
    return this->*TraceBoxMembers[slot];
}

void TZvXferF::AddVarToSelectors(const ZvVar& var) {
    std::string label = Label(var);
    InsertSorted(CmBOutput, label);
    InsertSorted(CmBInput, label);
}

// The disabled box marks that no record has completed yet. Only the first completion turns the
// trace on; after that the box stays enabled, so a user who hid the current curve keeps it hidden
// through later runs.
void TZvXferF::MeasurementCompleted() {
    if (!CBColorCurrent.Enabled) {
        CBColorCurrent.SetEnabled(true);
        SetTraceShown(0, true);
    }
    SBRun.SetDown(false);
    Redraw = true;
}

// The constants are noted only for a start that succeeded, so after a refused one TakenWith[0]
// keeps its earlier texts.
void TZvXferF::StartMeasurement() {
    // A refused start halts, and Run comes up with it.
    if (Measurement.Start()) TakenWith[0] = ConstantTexts();
}

void TZvXferF::Halted() {
    SBRun.SetDown(false);
    Redraw = true;
}

void TZvXferF::CBSpectrumClick() {
    Measurement.SetSpectrum(CBSpectrum.Checked);
}

// With the spectrum on, the input selector and the pair buttons are disabled, while the output
// selector stays usable.
void TZvXferF::ShowSpectrum() {
    const bool on = Measurement.Spectrum;
    CBSpectrum.SetChecked(on);
    CmBInput.SetEnabled(!on);
    for (int n = 1; n <= ButtonCount; ++n)
        ChannelButton(n).SetEnabled(!on);
    Redraw = true;
}

void TZvXferF::StoreToMemory(int slot) {
    // Slot 0 is refused too, being the source of the copy.
    if (slot < 1 || slot >= SlotCount) return;
    Measurement.StoreToMemory(slot);
    // The constants go with the curve, so that CurveLabel can still compare them after a new start
    // has replaced those of slot 0.
    TakenWith[slot] = TakenWith[0];
    SetTraceShown(slot, true);
    TraceBox(slot).SetEnabled(true);
    // SetTraceShown does nothing when the box is already checked, as when a shown memory is
    // overwritten, so the cursor button and the redraw are seen to here as well.
    Cursors.SlotButton(slot).SetEnabled(true);
    Redraw = true;
}

// Starts at slot 1, leaving the current curve alone. Unchecking a box goes through TraceBoxClick,
// which also disables the slot's cursor button.
void TZvXferF::DisableMemories() {
    for (int slot = 1; slot < SlotCount; ++slot) {
        SetTraceShown(slot, false);
        TraceBox(slot).SetEnabled(false);
    }
}

void TZvXferF::TraceBoxClick(int slot) {
    const bool shown = TraceBox(slot).Checked;
    Cursors.SlotButton(slot).SetEnabled(shown);
    // The note appears only if the hidden trace is the one an open cursor window is reading.
    if (!shown && Cursors.Window.Visible && Cursors.SelectedSlot == slot)
        ShowNote("Turning off cursor waveform");
    Redraw = true;
}

// Runs TraceBoxClick itself after a change, so a box set by the program has the same effects as
// one the user clicked. Without a change it does nothing, not even a redraw.
void TZvXferF::SetTraceShown(int slot, bool on) {
    if (TraceBox(slot).Checked == on) return;
    TraceBox(slot).SetChecked(on);
    TraceBoxClick(slot);
}

// A disabled box belongs to a slot with no curve to show, so the menu's toggle is ignored for it.
void TZvXferF::ToggleTrace(int slot) {
    if (TraceBox(slot).Enabled) SetTraceShown(slot, !TraceBox(slot).Checked);
}

void TZvXferF::ShowSelection(bool input, bool output) {
    if (input) ShowInSelector(CmBInput, Measurement.InputChannel);
    if (output) ShowInSelector(CmBOutput, Measurement.OutputChannel);
    // The buttons are refreshed whichever side changed, because a pair depends on both channels.
    RefreshChannelButtons();
}

void TZvXferF::CmBInputChange() {
    std::string name = StripUnits(CmBInput.Text);
    if (ZvXferChannel* c = FindChannel(name))
        Measurement.SetInputChannel(c);
    else
        ShowError("Cannot find channel " + name);
    // Read back from the measurement rather than from the text, so an unknown name is replaced by
    // the channel still in force; with no channel chosen yet the text stays as typed.
    if (Measurement.InputChannel) ShowInSelector(CmBInput, Measurement.InputChannel);
}

void TZvXferF::CmBOutputChange() {
    std::string name = StripUnits(CmBOutput.Text);
    if (ZvXferChannel* c = FindChannel(name))
        Measurement.SetOutputChannel(c);
    else
        ShowError("Cannot find channel " + name);
    if (Measurement.OutputChannel) ShowInSelector(CmBOutput, Measurement.OutputChannel);
}

// SelectedPair gives 0 when no pair is chosen, which matches no n, so all the buttons come up.
void TZvXferF::RefreshChannelButtons() {
    const int down = Measurement.SelectedPair();
    for (int n = 1; n <= ButtonCount; ++n)
        ChannelButton(n).SetDown(n == down);
}

void TZvXferF::ShowPairs() {
    for (int n = 1; n <= ButtonCount; ++n) {
        const XferPair& pair = Measurement.Pair(n);
        platform::Button& b = ChannelButton(n);
        b.SetCaption(pair.Caption);
        b.SetVisible(pair.Visible);
    }
    // Comes last because new pairs can change which button, if any, matches the selected channels.
    RefreshChannelButtons();
}

// SelectPair is tried only for a button that went down. A release or a failed selection ends in
// RefreshChannelButtons, which puts the buttons back to the pair in force.
void TZvXferF::SBButtonClick(int n) {
    if (n < 1 || n > ButtonCount) return;
    // The pair selected, the measurement has the window show it; a button released stays
    // down while its pair is the selection.
    if (!ChannelButton(n).Down || !Measurement.SelectPair(n)) RefreshChannelButtons();
}

void TZvXferF::ShowAxis(XferAxis axis) {
    const XferMeasurement& m = Measurement;
    // In the order of XferAxis.
    const std::pair<platform::Edit*, double> edits[] = {
        {&EFreqMin, m.FreqMin},       {&EFreqMax, m.FreqMax},       {&EGainScale, m.GainScale},
        {&EGainOffset, m.GainOffset}, {&EPhaseScale, m.PhaseScale}, {&EPhaseOffset, m.PhaseOffset}};
    // The axis is used unchecked as an index, so a new XferAxis value needs its entry at the same
    // position in the table.
    const auto& [edit, value] = edits[static_cast<int>(axis)];
    edit->SetText(FormatNumber(value));
}

void TZvXferF::SBRunClick() {
    if (SBRun.Down) {
        StartMeasurement();
    } else {
        StopMeasurement();
        Redraw = true;
    }
}

void TZvXferF::PressRun() {
    // The button's state is set first because SBRunClick reads it to choose between starting and
    // stopping.
    SBRun.SetDown(true);
    SBRunClick();
}

void TZvXferF::ReleaseRun() {
    SBRun.SetDown(false);
    SBRunClick();
}
