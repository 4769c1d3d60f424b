// The analyzer window's controls: their captions and bindings, and the handlers of the scale
// tabs, the tool bar, the pop-up menu and the set-up dialog.

#include "windows/xfer/TZvXferF.h"

#include "core/ZvUtils.h"
#include "platform/Host.h"
#include "platform/MessageBoxes.h"
#include "platform/Wiring.h"

#include <algorithm>
#include <new>

namespace {

// Kept out of FindTypes because ShowAverages adds and removes it as averaging is turned on and
// off.
const char* const CoherenceMinFind = "Coherence Min";
const char* const FindTypes[] = {"-3 dB", "-90 deg", "0 dB", "-180 deg", "Gain Max", "Gain Min"};

} // namespace

// Gives the controls their starting state and binds their events. The bindings hold this object's
// address, so it must stay in place as long as its controls can raise events.
void TZvXferF::SetUpControls() {
    Window.Caption = "Dynamic Signal Analyzer";
    PBFreqAxis.Vertical = PBSplitFreqAxis.Vertical = false;

    LOutput.Caption = "Output:";
    LInput.Caption = "Input:";
    CBSpectrum.Caption = "Spectrum";
    CBCoherence.Caption = "Coherence";
    CBCoherence.Hint = "The coherence of averaged curves: 1 at the top of the gain plot, 0 at "
                       "its bottom";
    // ShowAverages makes it visible once there is more than one average.
    CBCoherence.Visible = false;
    for (int n = 1; n <= ButtonCount; ++n) {
        platform::Button& b = ChannelButton(n);
        b.Visible = false;
        ChannelGroup.Add(b);
        b.AllowAllUp = true;
        // n is captured by value, so each button keeps its own number, counted from 1.
        b.OnClick = [this, n] { SBButtonClick(n); };
    }
    // An enabled box is the sign that a slot holds a curve: SlotReadable and PMStoreShowPopup both
    // go by it for the memories. At the start no slot has one.
    for (int slot = 0; slot < SlotCount; ++slot) {
        TraceBox(slot).Enabled = false;
        TraceBox(slot).Checked = false;
    }
    PCScales.Tabs = {"Gain", "Phase", "Freq"};
    // Pages count from 0, so this opens on "Freq".
    PCScales.ActivePage = 2;
    LGainScale.Caption = "Scale (dB/div)";
    LGainOffset.Caption = "Offset (dB)";
    LPhaseScale.Caption = "Scale (deg/div)";
    LPhaseOffset.Caption = "Offset (deg)";
    LFreqMin.Caption = "Min (Hz)";
    LFreqMax.Caption = "Max (Hz)";
    EGainScale.Hint = "Vertical Scale";
    EGainOffset.Hint = "Vertical Offset";
    BGainZero.Hint = "Zero Vertical Offset";
    BFreqAuto.Hint = "Frequency Auto Scale";
    PBDataCollect.Hint = "Data Collection";
    PBTopScreen.Hint = "Gain Plot";
    Splitter.OnMoved = [this] { SplitterMoved(); };
    PBBottomScreen.Hint = "Phase Plot";

    SBRun.Caption = "Run";
    // Run is the only member of its group, so it must be allowed up or it could not be released
    // again.
    SBRun.AllowAllUp = true;
    RunGroup.Add(SBRun);
    SBControls.Caption = "Hide/Show Controls";
    SBSetup.Caption = "Setup";
    SBFind.Hint = "Auto Find";
    // The box gets its own copy of the list, which ShowAverages later changes.
    CmBFindType.Items.assign(std::begin(FindTypes), std::end(FindTypes));
    CmBFindType.Text = XferMeasurement::DefaultFindType;
    CmBFindType.OnEnter = [this] { CmBFindTypeEnter(); };
    CmBFindType.OnDoubleClick = [this] { CmBFindTypeDblClick(); };
    Window.OnCloseQuery = [this] { return FormCloseQuery(); };
    SetUpCursorButtons(CursorGroup, SBNoCursors, SBOneCursor, SBTwoCursors);

    MISaveAs.Caption = "Save as";
    MIShow.Caption = "Show";
    MIScreen.Caption = "Screen";
    MIExportData.Caption = "Export Data...";
    SetUpExportItems();
    MISplit.Caption = "Split";
    MISingle.Caption = "Single";
    MICurrent.Caption = "Current";
    platform::MenuItem* saveItems[] = {&MIMemory1, &MIMemory2, &MIMemory3, &MIMemory4};
    platform::MenuItem* showItems[] = {&MIMemory1B, &MIMemory2B, &MIMemory3B, &MIMemory4B};
    // Item i stands for slot i + 1 in both arrays, as slot 0 is the current curve.
    // PMStoreShowPopup relies on the same order.
    for (int i = 0; i < 4; ++i) {
        saveItems[i]->Caption = CurveName(i + 1);
        showItems[i]->Caption = CurveName(i + 1);
    }
    MILoop.Caption = "Loop";
    MIOpenLoop.Caption = "Open Loop";
    MIClosedLoop.Caption = "Closed Loop";
    MINoLoop.Caption = "Not a Loop";
    MIAnnotations.Caption = "Annotations";
    // Anything but a stored "0" turns annotations on, so they are on until the user has switched
    // them off. The members are set directly and not through SetAnnotations, which would write the
    // setting back.
    Annotations = platform::CurrentHost().ReadSetting(AnnotationsKey) != "0";
    MIAnnotations.Checked = Annotations;

    CmBOutput.OnChange = [this] { CmBOutputChange(); };
    CmBInput.OnChange = [this] { CmBInputChange(); };
    CBSpectrum.OnClick = [this] { CBSpectrumClick(); };
    // No state is kept beyond the box itself; the next drawing reads it.
    CBCoherence.OnClick = [this] { Redraw = true; };

    platform::OnExitOrEnter(this, {{EGainScale, &TZvXferF::EGainScaleExit},
                                   {EGainOffset, &TZvXferF::EGainOffsetExit},
                                   {EPhaseScale, &TZvXferF::EPhaseScaleExit},
                                   {EPhaseOffset, &TZvXferF::EPhaseOffsetExit},
                                   {EFreqMin, &TZvXferF::EFreqMinExit},
                                   {EFreqMax, &TZvXferF::EFreqMaxExit}});
    // The third item of an entry is the button's caption; entries without one leave the caption
    // alone, such as Run's, set above.
    platform::OnClicks<platform::Button>(this,
                                         {{BGainScaleDown, &TZvXferF::BGainScaleDownClick, "<"},
                                          {BGainScaleUp, &TZvXferF::BGainScaleUpClick, ">"},
                                          {BGainOffsetDown, &TZvXferF::BGainOffsetDownClick, "<"},
                                          {BGainOffsetUp, &TZvXferF::BGainOffsetUpClick, ">"},
                                          {BGainZero, &TZvXferF::BGainZeroClick, "Zero"},
                                          {BPhaseScaleDown, &TZvXferF::BPhaseScaleDownClick, "<"},
                                          {BPhaseScaleUp, &TZvXferF::BPhaseScaleUpClick, ">"},
                                          {BPhaseOffsetDown, &TZvXferF::BPhaseOffsetDownClick, "<"},
                                          {BPhaseOffsetUp, &TZvXferF::BPhaseOffsetUpClick, ">"},
                                          {BPhaseZero, &TZvXferF::BPhaseZeroClick, "Zero"},
                                          {BFreqMinDown, &TZvXferF::BFreqMinDownClick, "<"},
                                          {BFreqMinUp, &TZvXferF::BFreqMinUpClick, ">"},
                                          {BFreqMaxDown, &TZvXferF::BFreqMaxDownClick, "<"},
                                          {BFreqMaxUp, &TZvXferF::BFreqMaxUpClick, ">"},
                                          {BFreqAuto, &TZvXferF::BFreqAutoClick, "Auto"},
                                          {SBRun, &TZvXferF::SBRunClick},
                                          {SBControls, &TZvXferF::SBControlsClick},
                                          {SBSetup, &TZvXferF::SBSetupClick},
                                          {SBFind, &TZvXferF::SBFindClick},
                                          {SBNoCursors, &TZvXferF::SBNoCursorsClick},
                                          {SBOneCursor, &TZvXferF::SBOneCursorClick},
                                          {SBTwoCursors, &TZvXferF::SBTwoCursorsClick}});
    platform::OnClicks<platform::CheckBox>(this, {{CBColorCurrent, &TZvXferF::CBColorCurrentClick},
                                                  {CBColor1, &TZvXferF::CBColor1Click},
                                                  {CBColor2, &TZvXferF::CBColor2Click},
                                                  {CBColor3, &TZvXferF::CBColor3Click},
                                                  {CBColor4, &TZvXferF::CBColor4Click}});
    // The plain memory items store the current curve in a memory, and those ending in B show or
    // hide it.
    platform::OnClicks<platform::MenuItem>(this, {{MIMemory1, &TZvXferF::MIMemory1Click},
                                                  {MIMemory2, &TZvXferF::MIMemory2Click},
                                                  {MIMemory3, &TZvXferF::MIMemory3Click},
                                                  {MIMemory4, &TZvXferF::MIMemory4Click},
                                                  {MICurrent, &TZvXferF::MICurrentClick},
                                                  {MIMemory1B, &TZvXferF::MIMemory1BClick},
                                                  {MIMemory2B, &TZvXferF::MIMemory2BClick},
                                                  {MIMemory3B, &TZvXferF::MIMemory3BClick},
                                                  {MIMemory4B, &TZvXferF::MIMemory4BClick},
                                                  {MIScreen, &TZvXferF::MIScreenClick},
                                                  {MIExportData, &TZvXferF::MIExportDataClick},
                                                  {MILoop, &TZvXferF::MILoopClick},
                                                  {MIOpenLoop, &TZvXferF::MIOpenLoopClick},
                                                  {MIClosedLoop, &TZvXferF::MIClosedLoopClick},
                                                  {MINoLoop, &TZvXferF::MINoLoopClick},
                                                  {MIAnnotations, &TZvXferF::MIAnnotationsClick},
                                                  {MISplit, &TZvXferF::MISplitClick},
                                                  {MISingle, &TZvXferF::MISingleClick}});
}

// Text that is no number falls back on the scale in force, so a typing slip leaves the measurement
// as it was. The five handlers after this one work the same way.
void TZvXferF::EGainScaleExit() {
    Measurement.SetGainScale(StrToNumberOr(EGainScale.Text, Measurement.GainScale));
}

void TZvXferF::EGainOffsetExit() {
    Measurement.SetGainOffset(StrToNumberOr(EGainOffset.Text, Measurement.GainOffset));
}

void TZvXferF::EPhaseScaleExit() {
    Measurement.SetPhaseScale(StrToNumberOr(EPhaseScale.Text, Measurement.PhaseScale));
}

void TZvXferF::EPhaseOffsetExit() {
    Measurement.SetPhaseOffset(StrToNumberOr(EPhaseOffset.Text, Measurement.PhaseOffset));
}

void TZvXferF::EFreqMinExit() {
    Measurement.SetFreqMin(StrToNumberOr(EFreqMin.Text, Measurement.FreqMin));
}

void TZvXferF::EFreqMaxExit() {
    Measurement.SetFreqMax(StrToNumberOr(EFreqMax.Text, Measurement.FreqMax));
}

// The scale buttons move through the steps of NextLowest and NextHighest instead of by a fixed
// amount.
void TZvXferF::BGainScaleDownClick() {
    Measurement.SetGainScale(NextLowest(Measurement.GainScale));
}

void TZvXferF::BGainScaleUpClick() {
    Measurement.SetGainScale(NextHighest(Measurement.GainScale));
}

// One click moves the curve by one division whatever the scale. At 20 dB/div an offset of 0
// becomes -20; ValueLabels subtracts the offset, so the middle line then reads 20 and the curve
// sits one division lower.
void TZvXferF::BGainOffsetDownClick() {
    Measurement.SetGainOffset(Measurement.GainOffset - Measurement.GainScale);
}

void TZvXferF::BGainOffsetUpClick() {
    Measurement.SetGainOffset(Measurement.GainOffset + Measurement.GainScale);
}

// With no offset, 0 dB is back on the middle line.
void TZvXferF::BGainZeroClick() {
    Measurement.SetGainOffset(0);
}

void TZvXferF::BPhaseScaleDownClick() {
    Measurement.SetPhaseScale(NextLowest(Measurement.PhaseScale));
}

void TZvXferF::BPhaseScaleUpClick() {
    Measurement.SetPhaseScale(NextHighest(Measurement.PhaseScale));
}

// As for the gain, the step is one division: at 45 deg/div an offset of 0 becomes -45.
void TZvXferF::BPhaseOffsetDownClick() {
    Measurement.SetPhaseOffset(Measurement.PhaseOffset - Measurement.PhaseScale);
}

void TZvXferF::BPhaseOffsetUpClick() {
    Measurement.SetPhaseOffset(Measurement.PhaseOffset + Measurement.PhaseScale);
}

void TZvXferF::BPhaseZeroClick() {
    Measurement.SetPhaseOffset(0);
}

// Each limit steps from its own value, so the two ends of the frequency axis move independently.
void TZvXferF::BFreqMinDownClick() {
    Measurement.SetFreqMin(NextLowest(Measurement.FreqMin));
}

void TZvXferF::BFreqMinUpClick() {
    Measurement.SetFreqMin(NextHighest(Measurement.FreqMin));
}

void TZvXferF::BFreqMaxDownClick() {
    Measurement.SetFreqMax(NextLowest(Measurement.FreqMax));
}

void TZvXferF::BFreqMaxUpClick() {
    Measurement.SetFreqMax(NextHighest(Measurement.FreqMax));
}

void TZvXferF::BFreqAutoClick() {
    Measurement.AutoFrequency();
}

// The dialog is made on the first click and kept for later ones. It works on copies of the
// settings, and the measurement changes only after Ok.
void TZvXferF::SBSetupClick() {
    if (!SetupDialog) {
        try {
            SetupDialog = std::make_unique<TZvXferSetupF>();
        } catch (const std::bad_alloc&) {
            // Without a dialog the click ends here with the settings untouched; SetupDialog is
            // still empty, so the next click tries again.
            ShowFatal("Fault in TZvXferF :: SBSetupClick");
            return;
        }
        platform::AnnounceForm(*SetupDialog);
    }
    TZvXferSetupF& d = *SetupDialog;
    // Loaded on each opening, so that edits cancelled last time don't reappear.
    d.SetTiming(Measurement.Timing());
    d.tStartDelay = Measurement.tStartDelay;
    d.ExAmplitude = Measurement.ExAmplitude;
    d.ExOffset = Measurement.ExOffset;
    d.Averages = Measurement.Averages;
    // Cancel is the result unless the dialog sets another, so closing it in any other way than Ok
    // changes nothing. It must be reset each time, because the dialog is reused and would still
    // hold an earlier Ok.
    d.ModalResult = TZvXferSetupF::Result::Cancel;
    // Comes after the fields are filled, since the dialog shows their values from here.
    d.FormShow();
    platform::CurrentHost().ShowModal(d.Window);
    if (d.ModalResult != TZvXferSetupF::Result::Ok) return;
    // Order and sample time first: the end zero time is checked against the record they make.
    Measurement.SetOrder(d.Order);
    Measurement.SetTSample(d.tSample);
    Measurement.SetTEndDelay(d.tEndDelay);
    Measurement.SetTStartDelay(d.tStartDelay);
    Measurement.SetExAmplitude(d.ExAmplitude);
    Measurement.SetExOffset(d.ExOffset);
    // Goes through the window's own SetAverages, not the measurement's, so that the coherence box
    // and the Find list follow.
    SetAverages(d.Averages);
}

// ShowAverages reads the number back from the measurement, so the controls follow the value it
// holds and not the one asked for.
void TZvXferF::SetAverages(int n) {
    Measurement.SetAverages(n);
    ShowAverages();
}

// Brings the coherence box and the Find list into line with the number of averages; calling it
// again without a change does nothing more.
void TZvXferF::ShowAverages() {
    const bool averaging = Measurement.Averages > 1;
    CBCoherence.SetVisible(averaging);
    // Find offers the coherence only while there is one to search.
    auto& types = CmBFindType.Items;
    const auto item = std::find(types.begin(), types.end(), CoherenceMinFind);
    // Returns when the list already agrees. Going from 1 average to 8 adds the entry, and from 8
    // to 16 stops here, so there is never a second one. It also ensures that the erase below has
    // an entry to remove.
    if (averaging == (item != types.end())) return;
    if (averaging)
        types.push_back(CoherenceMinFind);
    else
        types.erase(item);
    // Items was changed directly, so the control has to be told.
    CmBFindType.Notify();
}

void TZvXferF::SBControlsClick() {
    PControls.SetVisible(!PControls.Visible);
    Redraw = true;
}

// Copies the state of the trace boxes to the menu just before it opens, so the items need no
// updating when a box changes.
void TZvXferF::PMStoreShowPopup() {
    MICurrent.SetEnabled(CBColorCurrent.Enabled);
    MICurrent.SetChecked(CBColorCurrent.Checked);
    platform::MenuItem* saveItems[] = {&MIMemory1, &MIMemory2, &MIMemory3, &MIMemory4};
    platform::MenuItem* showItems[] = {&MIMemory1B, &MIMemory2B, &MIMemory3B, &MIMemory4B};
    for (int slot = 1; slot < SlotCount; ++slot) {
        const platform::CheckBox& box = TraceBox(slot);
        // A check on a save item marks a memory already in use, which saving would replace. The
        // show item is available only for such a memory, and its check tells whether the curve is
        // shown.
        saveItems[slot - 1]->SetChecked(box.Enabled);
        showItems[slot - 1]->SetEnabled(box.Enabled);
        showItems[slot - 1]->SetChecked(box.Checked);
    }
}

// Read from the layout at each click, so the checks are right however the plots came to be split
// or joined.
void TZvXferF::MIScreenClick() {
    MISplit.SetChecked(IsSplit());
    MISingle.SetChecked(!IsSplit());
}

// Refuses every request to close and tells the user so; returning false keeps the window open.
bool TZvXferF::FormCloseQuery() {
    ShowNote("DSA cannot be closed.");
    return false;
}
