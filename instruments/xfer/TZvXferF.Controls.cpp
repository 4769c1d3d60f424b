// The analyzer window's controls: their captions and bindings, and the handlers of the scale
// tabs, the tool bar, the pop-up menu and the set-up dialog.

#include "instruments/xfer/TZvXferF.h"

#include "core/ZvUtils.h"
#include "platform/Host.h"
#include "platform/MessageBoxes.h"

#include <new>

namespace {

// These become the find box's list in this order. SetUpControls sets the box's initial text to the
// first entry through a separate literal, so a change of wording here has to be made there too.
const char* const FindTypes[] = {"-3 dB", "-90 deg", "0 dB", "-180 deg", "Gain Max", "Gain Min"};

} // namespace

// Gives the controls their starting state first and binds most of their handlers after it, the
// repetitive ones through small tables. Each handler captures this, so the form has to stay at its
// address for as long as a control can still call it.
void TZvXferF::SetUpControls() {
    Window.Caption = "Dynamic Signal Analyzer";
    Window.Width = 302;
    Window.Height = 410;

    LOutput.Caption = "Output:";
    LInput.Caption = "Input:";
    CBSpectrum.Caption = "Spectrum";
    // Channel buttons are numbered from 1, and the lambda takes n by value so that each button
    // keeps its own number after the loop has moved on. They all start hidden.
    for (int n = 1; n <= ButtonCount; ++n) {
        platform::Button& b = ChannelButton(n);
        b.Visible = false;
        ChannelGroup.Add(b);
        b.AllowAllUp = true;
        b.OnClick = [this, n] { SBButtonClick(n); };
    }
    // Slots count from 0, unlike the buttons. The boxes get their click handlers further down, so
    // clearing them here cannot run one.
    for (int slot = 0; slot < SlotCount; ++slot) {
        TraceBox(slot).Enabled = false;
        TraceBox(slot).Checked = false;
    }
    PCScales.Tabs = {"Gain", "Phase", "Freq"};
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
    SBRun.AllowAllUp = true;
    RunGroup.Add(SBRun);
    SBControls.Caption = "Hide/Show Controls";
    SBSetup.Caption = "Setup";
    SBFind.Hint = "Auto Find";
    CmBFindType.Items.assign(std::begin(FindTypes), std::end(FindTypes));
    CmBFindType.Text = "-3 dB";
    CmBFindType.OnEnter = [this] { CmBFindTypeEnter(); };
    CmBFindType.OnDoubleClick = [this] { CmBFindTypeDblClick(); };
    Window.OnCloseQuery = [this] { return FormCloseQuery(); };
    SBNoCursors.Caption = "No Cursors";
    SBOneCursor.Caption = "One Cursor";
    SBTwoCursors.Caption = "Two Cursors";
    for (platform::Button* b : {&SBNoCursors, &SBOneCursor, &SBTwoCursors})
        CursorGroup.Add(*b);
    // The cursor buttons do not get AllowAllUp, which the channel and run buttons do, and one of
    // them starts down. Their click handlers are bound later, so setting Down here cannot run one.
    SBNoCursors.Down = true;

    MISaveAs.Caption = "Save as";
    MIShow.Caption = "Show";
    MIScreen.Caption = "Screen";
    MISplit.Caption = "Split";
    MISingle.Caption = "Single";
    MICurrent.Caption = "Current";
    const char* const memoryNames[] = {"Red Trace", "Black Trace", "Green Trace", "Purple Trace"};
    // The three arrays run in parallel: entry i of each belongs to the same memory.
    // PMStoreShowPopup repeats the two item arrays in the same order and pairs entry i with slot i
    // + 1, so the orders have to be kept in step.
    platform::MenuItem* saveItems[] = {&MIMemory1, &MIMemory2, &MIMemory3, &MIMemory4};
    platform::MenuItem* showItems[] = {&MIMemory1B, &MIMemory2B, &MIMemory3B, &MIMemory4B};
    for (int i = 0; i < 4; ++i) {
        saveItems[i]->Caption = memoryNames[i];
        showItems[i]->Caption = memoryNames[i];
    }

    CmBOutput.OnChange = [this] { CmBOutputChange(); };
    CmBInput.OnChange = [this] { CmBInputChange(); };
    CBSpectrum.OnClick = [this] { CBSpectrumClick(); };

    using Handler = void (TZvXferF::*)();
    // One row per edit box. The handler is a pointer to a member function, so a new box needs only
    // a row here and a method of the same shape.
    struct EditBinding {
        platform::Edit& Box;
        Handler Exit;
    };
    for (const EditBinding& e : {EditBinding{EGainScale, &TZvXferF::EGainScaleExit},
                                 EditBinding{EGainOffset, &TZvXferF::EGainOffsetExit},
                                 EditBinding{EPhaseScale, &TZvXferF::EPhaseScaleExit},
                                 EditBinding{EPhaseOffset, &TZvXferF::EPhaseOffsetExit},
                                 EditBinding{EFreqMin, &TZvXferF::EFreqMinExit},
                                 EditBinding{EFreqMax, &TZvXferF::EFreqMaxExit}}) {
        // The pointer is copied into a local and captured by value, because the table is a
        // temporary that is gone once the loop ends, while the lambda stays with the control.
        Handler exit = e.Exit;
        e.Box.OnExit = [this, exit] { (this->*exit)(); };
        // Enter does what leaving the box does; the key itself is consumed.
        e.Box.OnEnter = e.Box.OnExit;
    }
    // A row with a null Caption binds the click only. SBRun, for example, keeps the "Run" it was
    // given above, while the scale and offset buttons get their text from the row.
    struct ButtonBinding {
        platform::Button& Button;
        const char* Caption;
        Handler Click;
    };
    for (const ButtonBinding& b :
         {ButtonBinding{BGainScaleDown, "<", &TZvXferF::BGainScaleDownClick},
          ButtonBinding{BGainScaleUp, ">", &TZvXferF::BGainScaleUpClick},
          ButtonBinding{BGainOffsetDown, "<", &TZvXferF::BGainOffsetDownClick},
          ButtonBinding{BGainOffsetUp, ">", &TZvXferF::BGainOffsetUpClick},
          ButtonBinding{BGainZero, "Zero", &TZvXferF::BGainZeroClick},
          ButtonBinding{BPhaseScaleDown, "<", &TZvXferF::BPhaseScaleDownClick},
          ButtonBinding{BPhaseScaleUp, ">", &TZvXferF::BPhaseScaleUpClick},
          ButtonBinding{BPhaseOffsetDown, "<", &TZvXferF::BPhaseOffsetDownClick},
          ButtonBinding{BPhaseOffsetUp, ">", &TZvXferF::BPhaseOffsetUpClick},
          ButtonBinding{BPhaseZero, "Zero", &TZvXferF::BPhaseZeroClick},
          ButtonBinding{BFreqMinDown, "<", &TZvXferF::BFreqMinDownClick},
          ButtonBinding{BFreqMinUp, ">", &TZvXferF::BFreqMinUpClick},
          ButtonBinding{BFreqMaxDown, "<", &TZvXferF::BFreqMaxDownClick},
          ButtonBinding{BFreqMaxUp, ">", &TZvXferF::BFreqMaxUpClick},
          ButtonBinding{BFreqAuto, "Auto", &TZvXferF::BFreqAutoClick},
          ButtonBinding{SBRun, nullptr, &TZvXferF::SBRunClick},
          ButtonBinding{SBControls, nullptr, &TZvXferF::SBControlsClick},
          ButtonBinding{SBSetup, nullptr, &TZvXferF::SBSetupClick},
          ButtonBinding{SBFind, nullptr, &TZvXferF::SBFindClick},
          ButtonBinding{SBNoCursors, nullptr, &TZvXferF::SBNoCursorsClick},
          ButtonBinding{SBOneCursor, nullptr, &TZvXferF::SBOneCursorClick},
          ButtonBinding{SBTwoCursors, nullptr, &TZvXferF::SBTwoCursorsClick}}) {
        if (b.Caption) b.Button.Caption = b.Caption;
        Handler click = b.Click;
        b.Button.OnClick = [this, click] { (this->*click)(); };
    }
    struct BoxBinding {
        platform::CheckBox& Box;
        Handler Click;
    };
    for (const BoxBinding& b : {BoxBinding{CBColorCurrent, &TZvXferF::CBColorCurrentClick},
                                BoxBinding{CBColor1, &TZvXferF::CBColor1Click},
                                BoxBinding{CBColor2, &TZvXferF::CBColor2Click},
                                BoxBinding{CBColor3, &TZvXferF::CBColor3Click},
                                BoxBinding{CBColor4, &TZvXferF::CBColor4Click}}) {
        Handler click = b.Click;
        b.Box.OnClick = [this, click] { (this->*click)(); };
    }
    // Items without the B belong to the save menu's memories and those with it to the show menu's,
    // so MIMemory2 and MIMemory2B act on the same memory through different handlers.
    struct MenuBinding {
        platform::MenuItem& Item;
        Handler Click;
    };
    for (const MenuBinding& m : {MenuBinding{MIMemory1, &TZvXferF::MIMemory1Click},
                                 MenuBinding{MIMemory2, &TZvXferF::MIMemory2Click},
                                 MenuBinding{MIMemory3, &TZvXferF::MIMemory3Click},
                                 MenuBinding{MIMemory4, &TZvXferF::MIMemory4Click},
                                 MenuBinding{MICurrent, &TZvXferF::MICurrentClick},
                                 MenuBinding{MIMemory1B, &TZvXferF::MIMemory1BClick},
                                 MenuBinding{MIMemory2B, &TZvXferF::MIMemory2BClick},
                                 MenuBinding{MIMemory3B, &TZvXferF::MIMemory3BClick},
                                 MenuBinding{MIMemory4B, &TZvXferF::MIMemory4BClick},
                                 MenuBinding{MIScreen, &TZvXferF::MIScreenClick},
                                 MenuBinding{MISplit, &TZvXferF::MISplitClick},
                                 MenuBinding{MISingle, &TZvXferF::MISingleClick}}) {
        Handler click = m.Click;
        m.Item.OnClick = [this, click] { (this->*click)(); };
    }
}

// The current value is handed over as the fallback for text that gives no number, and the setter
// is called either way. The five handlers that follow work in the same way on their own box and
// value.
void TZvXferF::EGainScaleExit() {
    SetGainScale(StrToNumberOr(EGainScale.Text, GainScale));
}

void TZvXferF::EGainOffsetExit() {
    SetGainOffset(StrToNumberOr(EGainOffset.Text, GainOffset));
}

void TZvXferF::EPhaseScaleExit() {
    SetPhaseScale(StrToNumberOr(EPhaseScale.Text, PhaseScale));
}

void TZvXferF::EPhaseOffsetExit() {
    SetPhaseOffset(StrToNumberOr(EPhaseOffset.Text, PhaseOffset));
}

void TZvXferF::EFreqMinExit() {
    SetFreqMin(StrToNumberOr(EFreqMin.Text, FreqMin));
}

void TZvXferF::EFreqMaxExit() {
    SetFreqMax(StrToNumberOr(EFreqMax.Text, FreqMax));
}

// The step starts from the stored GainScale, not from the text in the edit box.
void TZvXferF::BGainScaleDownClick() {
    SetGainScale(NextLowest(GainScale));
}

void TZvXferF::BGainScaleUpClick() {
    SetGainScale(NextHighest(GainScale));
}

// An offset moves by one division, which is the current scale: at 20 dB/div an offset of 0 is
// asked to go to -20, and at 5 dB/div to -5.
void TZvXferF::BGainOffsetDownClick() {
    SetGainOffset(GainOffset - GainScale);
}

void TZvXferF::BGainOffsetUpClick() {
    SetGainOffset(GainOffset + GainScale);
}

void TZvXferF::BGainZeroClick() {
    SetGainOffset(0);
}

void TZvXferF::BPhaseScaleDownClick() {
    SetPhaseScale(NextLowest(PhaseScale));
}

void TZvXferF::BPhaseScaleUpClick() {
    SetPhaseScale(NextHighest(PhaseScale));
}

// As with gain, one division per click: at 45 deg/div an offset of -90 is asked to go to -135.
void TZvXferF::BPhaseOffsetDownClick() {
    SetPhaseOffset(PhaseOffset - PhaseScale);
}

void TZvXferF::BPhaseOffsetUpClick() {
    SetPhaseOffset(PhaseOffset + PhaseScale);
}

void TZvXferF::BPhaseZeroClick() {
    SetPhaseOffset(0);
}

// The frequency axis has no scale per division to add or subtract, so its two ends are stepped
// like the scales, each from its own stored value.
void TZvXferF::BFreqMinDownClick() {
    SetFreqMin(NextLowest(FreqMin));
}

void TZvXferF::BFreqMinUpClick() {
    SetFreqMin(NextHighest(FreqMin));
}

void TZvXferF::BFreqMaxDownClick() {
    SetFreqMax(NextLowest(FreqMax));
}

void TZvXferF::BFreqMaxUpClick() {
    SetFreqMax(NextHighest(FreqMax));
}

void TZvXferF::BFreqAutoClick() {
    AutoFrequency();
}

// The dialog is created on the first click and kept for later ones. Its fields are filled again
// from the measurement at each opening, so edits that were cancelled do not come back.
void TZvXferF::SBSetupClick() {
    if (!SetupDialog) {
        try {
            SetupDialog = std::make_unique<TZvXferSetupF>();
        } catch (const std::bad_alloc&) {
            // SetupDialog is still null after a failed allocation, so the next click tries again.
            ShowFatal("Fault in TZvXferF :: SBSetupClick");
            return;
        }
        platform::AnnounceForm(*SetupDialog);
    }
    TZvXferSetupF& d = *SetupDialog;
    // The two order limits only go in; they are not read back after the dialog.
    d.MinOrder = Measurement.MinOrder;
    d.MaxOrder = Measurement.MaxOrder;
    d.Order = Measurement.Order;
    d.tSample = Measurement.tSample;
    d.tEndDelay = Measurement.tEndDelay;
    d.tStartDelay = Measurement.tStartDelay;
    d.ExAmplitude = Measurement.ExAmplitude;
    d.ExOffset = Measurement.ExOffset;
    // The kept dialog still holds the result of its last use. Without this reset, an earlier Ok
    // could be taken for the answer when the dialog closes without setting a new one.
    d.ModalResult = TZvXferSetupF::Result::Cancel;
    // Called by hand once the fields are filled, so that it finds the values of this opening.
    d.FormShow();
    platform::CurrentHost().ShowModal(d.Window);
    // Nothing has been written to the measurement up to here, so any other result leaves it as it
    // was.
    if (d.ModalResult != TZvXferSetupF::Result::Ok) return;
    // Order and sample time first: the end zero time is checked against the record they make.
    SetOrder(d.Order);
    // Order and sample time go through the form's own setters, whereas the four values after them
    // go straight to the measurement.
    SetTSample(d.tSample);
    Measurement.SetTEndDelay(d.tEndDelay);
    Measurement.SetTStartDelay(d.tStartDelay);
    Measurement.SetExAmplitude(d.ExAmplitude);
    Measurement.SetExOffset(d.ExOffset);
}

void TZvXferF::SBControlsClick() {
    PControls.SetVisible(!PControls.Visible);
    // Only a flag is raised here; the handler does not call the drawing itself.
    Redraw = true;
}

// Copies the state of the trace boxes into the menu items, which keep no state of their own in
// step with the boxes. It therefore has to run before the menu is seen.
void TZvXferF::PMStoreShowPopup() {
    MICurrent.SetEnabled(CBColorCurrent.Enabled);
    MICurrent.SetChecked(CBColorCurrent.Checked);
    platform::MenuItem* saveItems[] = {&MIMemory1, &MIMemory2, &MIMemory3, &MIMemory4};
    platform::MenuItem* showItems[] = {&MIMemory1B, &MIMemory2B, &MIMemory3B, &MIMemory4B};
    // Slot 0 has no save item and is left out, so slot 3 uses entry 2, MIMemory3 and MIMemory3B.
    // The arrays hold four entries, so SlotCount must not exceed 5 unless they grow with it.
    for (int slot = 1; slot < SlotCount; ++slot) {
        const ZvTraceCheckBox& box = TraceBox(slot);
        // A tick on a save item mirrors the box being enabled, not its being checked. The show
        // item needs both: enabled decides whether it can be chosen, checked whether it is ticked.
        saveItems[slot - 1]->SetChecked(box.Enabled);
        showItems[slot - 1]->SetEnabled(box.Enabled);
        showItems[slot - 1]->SetChecked(box.Checked);
    }
}

// Changes no layout: it only refreshes the ticks of the two choices. Both come from IsSplit, so
// exactly one is ticked.
void TZvXferF::MIScreenClick() {
    MISplit.SetChecked(IsSplit());
    MISingle.SetChecked(!IsSplit());
}

// OnCloseQuery passes this result on, so every close request that asks it gets the note and a
// refusal.
bool TZvXferF::FormCloseQuery() {
    ShowNote("DSA cannot be closed.");
    return false;
}
