/*
 * Ties the analyzer's controls to its Measurement object, which takes the samples and holds the
 * channels. User clicks and calls from the program meet in the same functions, which pass the
 * change to the measurement, bring the controls into line and set the shared Redraw flag for the
 * display. Step carries model time to the measurement and catches the moment it completes, when
 * Run is released. A new record length or sample time first halts the measurement and, once
 * accepted, turns the stored traces off.
 */
#include "instruments/xfer/TZvXferF.h"

#include "core/ZvBenchTop.h"
#include "core/ZvSolver.h"
#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "instruments/xfer/BodeAxes.h"
#include "platform/MessageBoxes.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Needs a list that is already sorted; an item equal to one present goes after it. Items is
// changed directly, so Notify has to follow.
void InsertSorted(platform::ComboBox& box, const std::string& item) {
    box.Items.insert(std::upper_bound(box.Items.begin(), box.Items.end(), item), item);
    box.Notify();
}

void ShowInSelector(platform::ComboBox& box, const ZvXferChannel* c) {
    box.SetItemIndex(box.IndexOf(c->GetLabel()));
}

// Entry n - 1 is button n, the same indexing as ButtonPairs, so the separately named controls can
// be reached by number. The accessors don't check the range; callers must.
constexpr platform::Button TZvXferF::*ButtonMembers[TZvXferF::ButtonCount] = {
    &TZvXferF::SBButton1, &TZvXferF::SBButton2, &TZvXferF::SBButton3, &TZvXferF::SBButton4,
    &TZvXferF::SBButton5, &TZvXferF::SBButton6, &TZvXferF::SBButton7, &TZvXferF::SBButton8,
    &TZvXferF::SBButton9, &TZvXferF::SBButton10};

constexpr ZvTraceCheckBox TZvXferF::*TraceBoxMembers[ZvXferChannel::SlotCount] = {
    &TZvXferF::CBColorCurrent, &TZvXferF::CBColor1, &TZvXferF::CBColor2, &TZvXferF::CBColor3,
    &TZvXferF::CBColor4};

} // namespace

TZvXferF::TZvXferF(platform::Form*, int maxOrder, ZvBenchTop* bench)
    : ZvInstrument("MainXFer"), Bench(bench), Measurement(*bench, maxOrder),
      PhaseScreen(&PBBottomScreen), GainScreen(&PBTopScreen) {
    SetUpControls();
    SetSplit(true);

    for (int slot = 0; slot < SlotCount; ++slot) {
        TraceBox(slot).Colour = TraceColours[slot];
        Cursors.SlotButton(slot).Colour = TraceColours[slot];
    }
    Cursors.SlotSelected = [this] { Redraw = true; };
    Bench->AddXfer(this);
    // The new records hold nothing yet.
    Halt();
    DisableMemories();
    // Must come after the measurement is built, as the axis limits are worked out from its sample
    // time and point count.
    AutoFrequency();
    SetGainScale(20);
    SetGainOffset(0);
    SetPhaseScale(90);
    SetPhaseOffset(0);
    for (const auto& c : Measurement.Channels)
        AddVarToSelectors(*c->Var);
    if (Measurement.InputChannel) CmBInput.SetText(Measurement.InputChannel->Var->Name);
    if (Measurement.OutputChannel) CmBOutput.SetText(Measurement.OutputChannel->Var->Name);
}

TZvXferF::~TZvXferF() = default;

platform::Button& TZvXferF::ChannelButton(int n) {
    return this->*ButtonMembers[n - 1];
}

const platform::Button& TZvXferF::ChannelButton(int n) const {
    return this->*ButtonMembers[n - 1];
}

ZvTraceCheckBox& TZvXferF::TraceBox(int slot) {
    return this->*TraceBoxMembers[slot];
}

const ZvTraceCheckBox& TZvXferF::TraceBox(int slot) const {
    return this->*TraceBoxMembers[slot];
}

void TZvXferF::AddVarToSelectors(const ZvVar& var) {
    std::string label = Label(var);
    InsertSorted(CmBOutput, label);
    InsertSorted(CmBInput, label);
}

bool TZvXferF::Step(double t) {
    // Comparing the state before and after the step makes the completion work run once per
    // measurement, not on each step after it.
    const bool wasComplete = Measurement.MeasurementComplete();
    Measurement.Step(t);
    if (!wasComplete && Measurement.MeasurementComplete()) MeasurementCompleted();
    return true;
}

void TZvXferF::MeasurementCompleted() {
    // Only a disabled box is enabled and ticked here, as after the first measurement. Later ones
    // leave a trace the user has hidden as it is.
    if (!CBColorCurrent.Enabled) {
        CBColorCurrent.SetEnabled(true);
        SetTraceShown(0, true);
    }
    SBRun.SetDown(false);
    Redraw = true;
}

void TZvXferF::StartMeasurement() {
    // The constants' texts are taken at the start, so they describe the model as it was when
    // measuring began. A start that fails goes through Halt, which releases Run.
    if (Measurement.Start())
        TakenWith[0] = ConstantTexts();
    else
        Halt();
}

void TZvXferF::Halt() {
    Measurement.Halt();
    SBRun.SetDown(false);
    Redraw = true;
}

void TZvXferF::SetSpectrum(bool on) {
    // Nothing is reapplied when the mode is already right. A click skips this test, because the
    // box has changed by the time its event comes.
    if (CBSpectrum.Checked == on) return;
    CBSpectrum.SetChecked(on);
    ApplySpectrum(on);
}

void TZvXferF::CBSpectrumClick() {
    ApplySpectrum(CBSpectrum.Checked);
}

void TZvXferF::ApplySpectrum(bool on) {
    // A spectrum concerns the output alone, so the input selector and the pair buttons are out of
    // use meanwhile.
    CmBInput.SetEnabled(!on);
    for (int n = 1; n <= ButtonCount; ++n)
        ChannelButton(n).SetEnabled(!on);
    Redraw = true;
    if (!Measurement.SetSpectrum(on)) Halt();
}

void TZvXferF::StoreToMemory(int slot) {
    // Slot 0 is the source of the copy and is refused as a target.
    if (slot < 1 || slot >= SlotCount) return;
    Measurement.StoreToMemory(slot);
    TakenWith[slot] = TakenWith[0];
    SetTraceShown(slot, true);
    TraceBox(slot).SetEnabled(true);
    // Enabled here as well, because SetTraceShown does nothing for a box already ticked and so
    // would not reach the cursor button.
    Cursors.SlotButton(slot).SetEnabled(true);
    Redraw = true;
}

void TZvXferF::DisableMemories() {
    for (int slot = 1; slot < SlotCount; ++slot) {
        // Unticking a shown trace also runs TraceBoxClick, which disables its cursor button.
        SetTraceShown(slot, false);
        TraceBox(slot).SetEnabled(false);
    }
}

void TZvXferF::TraceBoxClick(int slot) {
    // The box already shows its new state here, whether the user or SetTraceShown changed it.
    const bool shown = TraceBox(slot).Checked;
    Cursors.SlotButton(slot).SetEnabled(shown);
    if (!shown && Cursors.Window.Visible && Cursors.SelectedSlot == slot)
        ShowNote("Turning off cursor waveform");
    Redraw = true;
}

void TZvXferF::SetTraceShown(int slot, bool on) {
    if (TraceBox(slot).Checked == on) return;
    TraceBox(slot).SetChecked(on);
    TraceBoxClick(slot);
}

void TZvXferF::ToggleTrace(int slot) {
    // A disabled box is left alone, so a memory with nothing stored cannot be shown this way.
    if (TraceBox(slot).Enabled) SetTraceShown(slot, !TraceBox(slot).Checked);
}

void TZvXferF::SetOrder(int n) {
    // Setting the order in force again keeps both a running measurement and the memories. Any
    // other value halts first, so the record length never changes under a running measurement; the
    // memories go only if the value is accepted.
    if (n == Measurement.Order) return;
    Halt();
    if (Measurement.SetOrder(n)) DisableMemories();
}

void TZvXferF::SetTSample(double t) {
    if (t == Measurement.tSample) return;
    Halt();
    if (Measurement.SetTSample(t)) DisableMemories();
}

void TZvXferF::SetInputChannel(ZvXferChannel* c) {
    // Null is ignored, so the result of FindChannel can be passed straight in.
    if (!c || c == Measurement.InputChannel) return;
    Measurement.InputChannel = c;
    ShowInSelector(CmBInput, c);
    RefreshChannelButtons();
    Redraw = true;
}

void TZvXferF::SetOutputChannel(ZvXferChannel* c) {
    if (!c || c == Measurement.OutputChannel) return;
    Measurement.OutputChannel = c;
    ShowInSelector(CmBOutput, c);
    RefreshChannelButtons();
    Redraw = true;
}

void TZvXferF::CmBInputChange() {
    std::string name = StripUnits(CmBInput.Text);
    if (ZvXferChannel* c = FindChannel(name))
        SetInputChannel(c);
    else
        ShowError("Cannot find channel " + name);
    // Puts the selector back to the channel in force, so an unknown name does not stay in the box
    // after the error.
    if (Measurement.InputChannel) ShowInSelector(CmBInput, Measurement.InputChannel);
}

void TZvXferF::CmBOutputChange() {
    std::string name = StripUnits(CmBOutput.Text);
    if (ZvXferChannel* c = FindChannel(name))
        SetOutputChannel(c);
    else
        ShowError("Cannot find channel " + name);
    if (Measurement.OutputChannel) ShowInSelector(CmBOutput, Measurement.OutputChannel);
}

void TZvXferF::RefreshChannelButtons() {
    const auto& channels = Measurement.Channels;
    // A button not yet set up still has the pair 0, 0, so even its positions need at least one
    // channel.
    if (channels.empty()) return;
    for (int n = 1; n <= ButtonCount; ++n) {
        const ZvXferButtonPair& pair = ButtonPairs[n - 1];
        ChannelButton(n).SetDown(channels[pair.Input].get() == Measurement.InputChannel &&
                                 channels[pair.Output].get() == Measurement.OutputChannel);
    }
}

void TZvXferF::SBButtonClick(int n) {
    if (n < 1 || n > ButtonCount) return;
    const auto& channels = Measurement.Channels;
    // Only a button that went down selects its pair. One released by the user falls through to the
    // refresh, which presses it again if its pair is still the selected one.
    if (ChannelButton(n).Down && !channels.empty()) {
        const ZvXferButtonPair& pair = ButtonPairs[n - 1];
        Measurement.InputChannel = channels[pair.Input].get();
        Measurement.OutputChannel = channels[pair.Output].get();
        ShowInSelector(CmBInput, Measurement.InputChannel);
        ShowInSelector(CmBOutput, Measurement.OutputChannel);
        Redraw = true;
    }
    RefreshChannelButtons();
}

void TZvXferF::SetChannelButton(int n, const std::string& caption, const std::string& inputName,
                                const std::string& outputName) {
    // Both names are looked up before anything changes, so an unknown one leaves the button as it
    // was.
    int output = Measurement.ChannelPosition(outputName);
    if (output < 0) {
        ShowError("Call to Set Xfer Channel with unknown output channel: " + outputName);
        return;
    }
    int input = Measurement.ChannelPosition(inputName);
    if (input < 0) {
        ShowError("Call to Set Xfer Channel with with unknown input channel: " + inputName);
        return;
    }
    if (n >= 1 && n <= ButtonCount) {
        platform::Button& b = ChannelButton(n);
        bool wasInvisible = !b.Visible;
        b.SetCaption(caption);
        b.SetVisible(true);
        ButtonPairs[n - 1] = {input, output};
        // The first showing of button 1 selects its pair as the starting choice; defining it again
        // while visible leaves the selection alone.
        if (n == 1 && wasInvisible) {
            b.SetDown(true);
            SBButtonClick(1);
        }
    } else {
        ShowError("Call to Set Xfer Channel Button with Button out of range");
    }
    RefreshChannelButtons();
}

void TZvXferF::EnableChannelButton(int n, bool visible) {
    if (n < 1 || n > ButtonCount) {
        ShowError("Call to Enable Xfer Channel Button with Illegal Value");
        return;
    }
    ChannelButton(n).SetVisible(visible);
}

void TZvXferF::AutoFrequency() {
    const double tSample = Measurement.tSample;
    if (tSample <= 0) return;
    // At 0.001 s and 1024 points the maximum is 250 Hz, half the Nyquist frequency, and the
    // minimum is the bin spacing of 0.977 Hz passed through NextHighest.
    double fMax = 0.25 / tSample;
    double fMin = NextHighest(1 / (tSample * Measurement.Points));
    // The maximum is never set below the current minimum, so when the axis moves down past
    // its old minimum the minimum has to go first.
    if (fMax < 1.01 * FreqMin) {
        // With a current minimum of 1000 and a new maximum of 250, setting the maximum first would
        // raise it to 1010.
        SetFreqMin(fMin);
        SetFreqMax(fMax);
    } else {
        // With both limits still 0 the maximum has to go first, since SetFreqMin would cut any
        // minimum down to 0.99 * 0.
        SetFreqMax(fMax);
        SetFreqMin(fMin);
    }
}

void TZvXferF::SetFreqMin(double f) {
    if (f <= 0) {
        ShowError("Attempt to set Xfer FreqMin <= 0");
        return;
    }
    // Keeps the minimum at least 1% under the maximum: with FreqMax at 1000, a request for 2000
    // becomes 990.
    if (f > 0.99 * FreqMax) f = 0.99 * FreqMax;
    if (f != FreqMin) Redraw = true;
    FreqMin = f;
    // Written even when the value has not changed, so the box shows the limit in force after
    // clamping and not what was asked for.
    EFreqMin.SetText(FormatNumber(FreqMin));
}

void TZvXferF::SetFreqMax(double f) {
    if (f < 1.01 * FreqMin) f = 1.01 * FreqMin;
    if (f != FreqMax) Redraw = true;
    FreqMax = f;
    EFreqMax.SetText(FormatNumber(FreqMax));
}

void TZvXferF::SetGainScale(double s) {
    // A scale must be positive, while the offsets take any value. A refused scale leaves the old
    // one in force.
    if (s <= 0) {
        ShowError("Attempt to set Xfer Gain Scale <= 0");
        return;
    }
    if (s != GainScale) Redraw = true;
    GainScale = s;
    EGainScale.SetText(FormatNumber(GainScale));
}

void TZvXferF::SetGainOffset(double o) {
    if (o != GainOffset) Redraw = true;
    GainOffset = o;
    EGainOffset.SetText(FormatNumber(GainOffset));
}

void TZvXferF::SetPhaseScale(double s) {
    if (s <= 0) {
        ShowError("Attempt to set Xfer Phase Scale <= 0");
        return;
    }
    if (s != PhaseScale) Redraw = true;
    PhaseScale = s;
    EPhaseScale.SetText(FormatNumber(PhaseScale));
}

void TZvXferF::SetPhaseOffset(double o) {
    if (o != PhaseOffset) Redraw = true;
    PhaseOffset = o;
    EPhaseOffset.SetText(FormatNumber(PhaseOffset));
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
    // SBRunClick acts on the button's state, so that is set first, as a user's click would have
    // done.
    SBRun.SetDown(true);
    SBRunClick();
}

void TZvXferF::ReleaseRun() {
    SBRun.SetDown(false);
    SBRunClick();
}

bool TZvXferF::SelectPair(const std::string& inputName, const std::string& outputName) {
    // The old pair is put back after the measurement has accepted the new one. Otherwise the
    // setters would find the channels already selected and return early, leaving the selectors and
    // buttons on the old pair.
    ZvXferChannel* input = Measurement.InputChannel;
    ZvXferChannel* output = Measurement.OutputChannel;
    if (!Measurement.SelectPair(inputName, outputName)) return false;
    // The measurement has the new pair; the selectors and buttons follow it.
    Measurement.InputChannel = input;
    Measurement.OutputChannel = output;
    SetInputChannel(FindChannel(inputName));
    SetOutputChannel(FindChannel(outputName));
    return true;
}

bool TZvXferF::SelectButtonPair(int n) {
    // A hidden button counts as not defined, since SetChannelButton is what shows it; one hidden
    // by EnableChannelButton is refused too.
    if (n < 1 || n > ButtonCount || !ChannelButton(n).Visible) return false;
    ChannelButton(n).SetDown(true);
    SBButtonClick(n);
    return true;
}
