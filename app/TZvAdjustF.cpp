/*
 * Keeps one adjust dialog per constant, created at its first opening, then hidden and shown again
 * rather than destroyed. A button click goes through Apply to an operation of the constant, and
 * the bench is then told to show the value, while typed text goes to the bench as text. Showing a
 * dialog must fill in the value text before activation, because activation copies that text as the
 * value Cancel returns to. Until a constant has been attached, the handlers that would change one
 * do nothing.
 */
#include "app/TZvAdjustF.h"

#include "core/ZvBenchTop.h"

#include <new>

namespace {
void InitButton(platform::Button& b, const char* caption, const char* hint,
                platform::Event onClick) {
    b.Caption = caption;
    b.Hint = hint;
    b.OnClick = std::move(onClick);
}

const char* const UnitsGap = "      ";
} // namespace

// The handlers capture this, so the dialog must stay at one address for as long as its controls
// can fire.
TZvAdjustF::TZvAdjustF(platform::Form* owner) : Owner(owner) {
    Window.StayOnTop = true;
    Window.SetBounds(DesignLeft, DesignTop, DesignClientWidth, DesignClientHeight);
    // The close box is Cancel.
    Window.OnCloseQuery = [this] {
        FormClose();
        // Closing is always allowed: FormClose has already put the entry value back and hidden the
        // window.
        return true;
    };
    Window.OnActivate = [this] { FormActivate(); };
    EValue.OnExit = [this] { EValueExit(); };
    // Pressing Enter takes the same path as leaving the edit, so both commit the text under the
    // same rules.
    EValue.OnEnter = [this] { EValueKeyPress(EnterKey); };
    InitButton(BChgSign, "+/-", "", [this] { BChgSignClick(); });
    InitButton(BBDown, "<<", "~100%", [this] { BBDownClick(); });
    InitButton(BBNudgeDown, "<", "~20%", [this] { BBNudgeDownClick(); });
    InitButton(BBDinkyNudgeDown, "<", "~4%", [this] { BBDinkyNudgeDownClick(); });
    InitButton(BBDinkyNudgeUp, ">", "~4%", [this] { BBDinkyNudgeUpClick(); });
    InitButton(BBNudgeUp, ">", "~20%", [this] { BBNudgeUpClick(); });
    InitButton(BBUp, ">>", "~100%", [this] { BBUpClick(); });
    InitButton(BBOK, "OK", "", [this] { BBOKClick(); });
    InitButton(BBCancel, "Cancel", "", [this] { BBCancelClick(); });
}

// Compares addresses, not captions, so b must be one of this dialog's own buttons. Captions could
// not decide it: the medium and the fine steps share "<" and ">".
bool TZvAdjustF::IsBold(const platform::Button& b) const {
    return &b == &BBDown || &b == &BBNudgeDown || &b == &BBNudgeUp || &b == &BBUp;
}

void TZvAdjustF::Apply(void (ZvConst::*operation)()) {
    if (!Constant) return;
    (Constant->*operation)();
    // Every scope's grid row of this constant, and this dialog, through the bench.
    Constant->Bench->ShowConstantValue(*Constant);
}

bool TZvAdjustF::EValueKeyPress(char key) {
    if (key != EnterKey) return false;
    EValueExit();
    return true;
}

void TZvAdjustF::EValueExit() {
    if (!Constant) return;
    // Leaving the edit untouched must not round the value to the 5 digits of its text.
    if (EValue.Text == Constant->ValueText) {
        // Even without a new value the step buttons are brought into line with the limits.
        UpdateButtons();
        return;
    }
    Constant->Bench->SetConstantFromText(*Constant, EValue.Text);
}

void TZvAdjustF::BChgSignClick() {
    Apply(&ZvConst::ChangeSign);
}
void TZvAdjustF::BBDownClick() {
    Apply(&ZvConst::StepDown);
}
void TZvAdjustF::BBNudgeDownClick() {
    Apply(&ZvConst::NudgeDown);
}
void TZvAdjustF::BBDinkyNudgeDownClick() {
    Apply(&ZvConst::DinkyNudgeDown);
}
void TZvAdjustF::BBDinkyNudgeUpClick() {
    Apply(&ZvConst::DinkyNudgeUp);
}
void TZvAdjustF::BBNudgeUpClick() {
    Apply(&ZvConst::NudgeUp);
}
void TZvAdjustF::BBUpClick() {
    Apply(&ZvConst::StepUp);
}
void TZvAdjustF::LUnitsDblClick() {
    Apply(&ZvConst::SetNearZero);
}

// There is nothing left to apply for the steps, since each took effect when it was clicked.
void TZvAdjustF::BBOKClick() {
    Window.Hide();
}

// Goes back by setting the entry text through the bench, whatever number of steps was made since,
// instead of undoing them one by one.
void TZvAdjustF::BBCancelClick() {
    if (Constant) Constant->Bench->SetConstantFromText(*Constant, EntryText);
    Window.Hide();
}

void TZvAdjustF::FormClose() {
    BBCancelClick();
}

// Runs at each activation, so bringing an open dialog to the front again makes the text it then
// shows the new target of Cancel.
void TZvAdjustF::FormActivate() {
    if (Constant && Constant->IsList) BChgSign.SetVisible(false);
    EntryText = EValue.Text;
    UpdateButtons();
}

void TZvAdjustF::UpdateButtons() {
    if (!Constant) return;
    // The maximum is tested first: a constant with Min == Max can only step down.
    const bool atMax = Constant->IsAtMax();
    const bool atMin = !atMax && Constant->IsAtMin();
    for (platform::Button* b : {&BBDown, &BBNudgeDown, &BBDinkyNudgeDown})
        b->SetEnabled(!atMin);
    for (platform::Button* b : {&BBUp, &BBNudgeUp, &BBDinkyNudgeUp})
        b->SetEnabled(!atMax);
}

// Finds the dialog by the constant's address, so two constants with equal names or values still
// have separate dialogs.
TZvAdjustF* TZvAdjustForms::DialogOf(const ZvConst& c) const {
    for (const std::unique_ptr<TZvAdjustF>& d : Dialogs)
        if (d->Constant == &c) return d.get();
    return nullptr;
}

// Returns the existing dialog untouched, so row matters only at the first opening. When memory
// runs out the list stays as it was and the callers pass the null on.
TZvAdjustF* TZvAdjustForms::Prepare(ZvConst& c, int row) {
    if (TZvAdjustF* existing = DialogOf(c)) return existing;
    try {
        Dialogs.push_back(std::make_unique<TZvAdjustF>(Owner));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    TZvAdjustF& d = *Dialogs.back();
    d.Constant = &c;
    // The row also shifts the window by 20 a row, wrapped at 195 across and 205 down. Row 3 gives
    // left 265 and top 180; row 10 gives 200 % 195 = 5, so left 210, and top 320.
    d.Row = row;
    d.Window.Caption = c.Name;
    d.LUnits.Caption = c.Units + UnitsGap;
    // A sign change needs a range with zero strictly inside: -5 to 5 enables the button, 0 to 5
    // does not.
    d.BChgSign.Enabled = c.Min < 0 && 0 < c.Max;
    // Dialogs of neighbouring rows must not cover each other exactly.
    d.Window.Move(TZvAdjustF::DesignLeft + 20 * row % 195, TZvAdjustF::DesignTop + 20 * row % 205);
    // Called after the fields are filled and before the first Show, so the listener sees a
    // complete dialog.
    if (Created) Created(d);
    return &d;
}

void TZvAdjustForms::Show(TZvAdjustF& dialog) {
    dialog.EValue.SetText(dialog.Constant->ValueText);
    dialog.Window.Show();
    // Showing brings the dialog to the front, which activates it.
    dialog.FormActivate();
}

platform::Form* TZvAdjustForms::Open(ZvConst& c, int row) {
    TZvAdjustF* d = Prepare(c, row);
    if (!d) return nullptr;
    Show(*d);
    return &d->Window;
}

// Unlike Open, this moves a dialog that already exists as well.
platform::Form* TZvAdjustForms::OpenAt(ZvConst& c, int row, int left, int top) {
    TZvAdjustF* d = Prepare(c, row);
    if (!d) return nullptr;
    d->Window.Move(left, top);
    Show(*d);
    return &d->Window;
}

platform::Form* TZvAdjustForms::Find(const ZvConst& c) const {
    TZvAdjustF* d = DialogOf(c);
    return d ? &d->Window : nullptr;
}

// Leaves EntryText alone, so Cancel still returns to the value from the last activation after any
// number of steps.
void TZvAdjustForms::ShowValueText(const ZvConst& c) {
    if (TZvAdjustF* d = DialogOf(c)) {
        d->EValue.SetText(c.ValueText);
        d->UpdateButtons();
    }
}

// Hides the windows without calling the Cancel handler, so the constants keep their present
// values.
void TZvAdjustForms::HideAll() {
    for (const std::unique_ptr<TZvAdjustF>& d : Dialogs)
        d->Window.Hide();
}
