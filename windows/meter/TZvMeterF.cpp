/*
 * Runs a meter's window: shows the settings and readings of its MeterMeasurement and passes
 * clicks, picks and typed numbers on to it. The measurement holds the settings and the controls
 * mirror them. A typical change goes to the measurement first, then to its control, then to
 * UpdateSetup, which derives the enabled controls, caption, units and window height. Records
 * loaded by the engine come in through EngineRecordLoaded. Number boxes share the table
 * NumberEdits, which BuildControls must fill before a number is shown or applied.
 */
#include "windows/meter/TZvMeterF.h"

#include "core/ZvBenchTop.h"
#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "platform/MessageBoxes.h"

#include <string>
#include <vector>

namespace {

// Returns a reference, so the null case needs a string that outlives the call; a local one would
// be gone by the time it is read.
const std::string& NameOf(const ZvVar* v) {
    static const std::string none;
    return v ? v->Name : none;
}

const std::string& UnitsOf(const ZvVar* v) {
    static const std::string none;
    return v ? v->Units : none;
}

void ShowVariableIn(platform::ComboBox& box, const ZvVar* v) {
    // A null variable, or one missing from the list as an internal variable is, has no index. Its
    // name is then put in as plain text.
    int index = v ? box.IndexOf(v->Name) : -1;
    if (index >= 0)
        box.SetItemIndex(index);
    else
        box.SetText(NameOf(v));
}

} // namespace

TZvMeterF::TZvMeterF(MeterMeasurement& measurement, platform::Form* owner)
    : ZvInstrumentWindow(measurement), Measurement(measurement), Owner(owner),
      Bench(&measurement.Bench) {
    // The order matters: BuildControls fills the table ShowSettings walks, and the boxes need
    // their items before ShowSettings can select a variable in them.
    BuildControls();
    PCSetup.SetActivePage(0);
    Window.StayOnTop = true;
    // Keeps the place the base class took from the instrument but uses the meter's own width. The
    // height is that of the bare top panel until UpdateSetup, called from ShowSettings, adds the
    // panels in use.
    Window.SetBounds(Window.Left, Window.Top, ClientWidth, Window.FrameHeight + TopPanelHeight);
    FillVariableBoxes();
    ShowSettings();
    Window.Show();
}

void TZvMeterF::BuildControls() {
    SetUpExportItems();
    SBShowSetup.Hint = "Show Setup";
    SetupGroup.Add(SBShowSetup);
    // The button is alone in its group, and this lets it come up again, so that a second click can
    // hide the set-up pages.
    SBShowSetup.AllowAllUp = true;
    // The toolkit has toggled the button before it reports the click.
    SBShowSetup.OnClick = [this] { UpdateSetup(); };
    LDeg.Caption = "Deg.";
    PCSetup.Tabs = {"Type", "Advanced", "Harmonic Setup", "Excitation Setup"};

    RBDC.Caption = "DC";
    RBAC.Caption = "AC";
    Coupling.Add(RBDC);
    Coupling.Add(RBAC);
    for (platform::RadioButton* r : {&RBRMS, &RBAverage, &RBHarmonic, &RBCorr})
        Types.Add(*r);
    // A click, unlike a record, leaves the harmonic's window running.
    RBDC.OnClick = [this] {
        Measurement.AcCoupled = false;
        SelectCoupling(false);
        UpdateSetup();
    };
    RBAC.OnClick = [this] {
        Measurement.AcCoupled = true;
        SelectCoupling(true);
        UpdateSetup();
    };
    RBRMS.Caption = "RMS";
    RBAverage.Caption = "Average";
    RBHarmonic.Caption = "Harmonic (Hz)";
    RBCorr.Caption = "Correlation";
    // These clicks use the same functions as other callers, so a click on a type also goes through
    // Measurement.SetType.
    RBRMS.OnClick = [this] { SetRms(); };
    RBAverage.OnClick = [this] { SetAverage(); };
    RBHarmonic.OnClick = [this] { SetHarmonic(); };
    RBCorr.OnClick = [this] { SetCorrelation(); };

    CBUseDB.Caption = "Use dB in Harm Xfer?";
    CBHarmonicXfer.Caption = "Transfer Func?";
    CBHarmonicXfer.OnClick = [this] {
        Measurement.SetTransfer(CBHarmonicXfer.Checked);
        UpdateSetup();
    };
    // No UpdateSetup here: nothing it derives depends on the dB choice.
    CBUseDB.OnClick = [this] { Measurement.UseDB = CBUseDB.Checked; };
    CBUseExcitation.Caption = "Use Excitation";
    // A click, unlike a record, leaves the harmonic's window running.
    CBUseExcitation.OnClick = [this] {
        Measurement.UseExcitation = CBUseExcitation.Checked;
        UpdateSetup();
    };

    CmBVariable.OnChange = [this] { CmBVariableChange(); };
    CmBCorrVar.OnChange = [this] { CmBCorrVarChange(); };
    CmBHarmonicXferVar.OnChange = [this] { CmBHarmonicXferVarChange(); };

    BHarmDown.Caption = "<<";
    BHarmNudgeDown.Caption = "<";
    BHarmDinkyNudgeDown.Caption = "<";
    BHarmDinkyNudgeUp.Caption = ">";
    BHarmNudgeUp.Caption = ">";
    BHarmUp.Caption = ">>";
    BHarmDown.OnClick = [this] { BHarmDownClick(); };
    BHarmNudgeDown.OnClick = [this] { BHarmNudgeDownClick(); };
    BHarmDinkyNudgeDown.OnClick = [this] { BHarmDinkyNudgeDownClick(); };
    BHarmDinkyNudgeUp.OnClick = [this] { BHarmDinkyNudgeUpClick(); };
    BHarmNudgeUp.OnClick = [this] { BHarmNudgeUpClick(); };
    BHarmUp.OnClick = [this] { BHarmUpClick(); };
    LTWindow.Caption = "tWindow";
    ETWindow.Hint = "Approximate time window of sample";

    // Pairs each setting's key with its edit. The loop below swaps the key for the setting itself,
    // which is later followed without a null test, so every key here must be one that
    // FindMeterNumberSetting knows.
    const struct {
        const char* Key;
        platform::Edit* Control;
    } edits[NumberEditCount] = {{"ACHpf", &EACHpf},
                                {"Lpf", &ELpf},
                                {"TSample", &ETSample},
                                {"HarmonicFreq", &EHarmonicFreq},
                                {"TWindow", &ETWindow},
                                {"ExcitationMag", &EExcitationMag},
                                {"ExcitationOff", &EExcitationOff},
                                {"ExcitationMult", &EExcitationMult}};
    for (int k = 0; k < NumberEditCount; ++k)
        NumberEdits[k] = {edits[k].Control, FindMeterNumberSetting(edits[k].Key)};
    for (NumberEdit& e : NumberEdits) {
        // The handlers keep the address of the table entry, not of the loop variable, so the
        // entries must stay in place as long as the edits can call them.
        NumberEdit* entry = &e;
        e.Control->OnExit = [this, entry] { ApplyNumberEdit(*entry); };
        // Takes the number as OnExit does, and also ends the highlight that NumberEditKeyPress
        // switched on.
        e.Control->OnEnter = [this, entry] {
            ApplyNumberEdit(*entry);
            entry->Control->SetHighlighted(false);
        };
    }
}

void TZvMeterF::FillVariableBoxes() {
    std::vector<std::string> names;
    // Internal variables are not offered for picking. If the measurement uses one all the same,
    // ShowVariableIn shows its name as text.
    for (ZvVar* v : Bench->Vars)
        if (!v->Internal) names.push_back(v->Name);
    CmBVariable.SetItems(names);
    CmBCorrVar.SetItems(names);
    CmBHarmonicXferVar.SetItems(names);
}

// Copies from the measurement to the controls only. The number edits are left out, so that
// EngineRecordLoaded can call this without disturbing text being typed.
void TZvMeterF::ShowChoices() {
    ShowVariableIn(CmBVariable, Measurement.Variable);
    ShowVariableIn(CmBCorrVar, Measurement.CorrVariable);
    ShowVariableIn(CmBHarmonicXferVar, Measurement.XferVariable);
    SelectType(Type());
    SelectCoupling(AcCoupled());
    CBHarmonicXfer.SetChecked(Transfer());
    CBUseDB.SetChecked(UseDB());
    CBUseExcitation.SetChecked(UseExcitation());
}

void TZvMeterF::ShowSettings() {
    for (const NumberEdit& e : NumberEdits)
        ShowNumber(e);
    ShowChoices();
    UpdateSetup();
}

void TZvMeterF::EngineRecordLoaded(const ZvFields& fields) {
    // The keyword is the third field. A shorter record does not say what changed, so everything is
    // shown again.
    if (fields.size() < 3) {
        ShowSettings();
        return;
    }
    // A number record leaves the other edits alone: one may hold text still being typed.
    if (NumberEdit* e = FindNumberEdit(fields[2])) {
        ShowNumber(*e);
        return;
    }
    ShowChoices();
    // A record may change a variable after the type record; the caption must follow.
    UpdateSetup();
}

void TZvMeterF::UpdateDisplay() {
    // Without a variable there is nothing to read, and the last text stays in the box.
    if (!Measurement.Variable) return;
    EValue.SetText(FormatNumber(Measurement.Reading()));
    if (Type() == ZvMeterType::Harmonic)
        EHarmonicAngle.SetText(FormatNumber(Measurement.PhaseDegrees()));
}

// Derives everything that follows from the settings and can be called at any time. Code that
// changes the type, a variable, the transfer or excitation choice or the set-up button must call
// it afterwards, or the caption, units and size fall behind.
void TZvMeterF::UpdateSetup() {
    CmBHarmonicXferVar.SetEnabled(Transfer());
    EExcitationMag.SetEnabled(UseExcitation());
    EExcitationOff.SetEnabled(UseExcitation());
    EExcitationMult.SetEnabled(UseExcitation());
    const ZvMeterType type = Type();
    const ZvVar* variable = Measurement.Variable;
    CmBCorrVar.SetEnabled(type == ZvMeterType::Correlation);
    PHarmonic.SetVisible(type == ZvMeterType::Harmonic);
    PSetup.SetVisible(ShowSetup());

    // pair is kept apart from other because the second variable of a pair may be null; NameOf and
    // UnitsOf cope with that.
    const ZvVar* other = nullptr;
    bool pair = true;
    if (type == ZvMeterType::Harmonic)
        other = Measurement.XferVariable;
    else if (type == ZvMeterType::Correlation)
        other = Measurement.CorrVariable;
    else
        pair = false;
    if (pair) {
        // Two variables Vout in V and Iin in A give the caption "Vout/Iin" and the units "V/A"; if
        // both are in V, the units read "(Unitless)".
        Window.Caption = NameOf(variable) + "/" + NameOf(other);
        EUnits.SetText(UnitsOf(variable) == UnitsOf(other)
                           ? std::string("(Unitless)")
                           : UnitsOf(variable) + "/" + UnitsOf(other));
    } else {
        Window.Caption = NameOf(variable);
        EUnits.SetText(UnitsOf(variable));
    }

    // Added up from the top panel each time and not from the present height, so repeated calls do
    // not make the window grow. The width is kept.
    int client = TopPanelHeight;
    if (type == ZvMeterType::Harmonic) client += PhasePanelHeight;
    if (ShowSetup()) client += SetupHeight;
    Window.SetSize(Window.Width, Window.FrameHeight + client);
}

// Sets all four buttons, so exactly the one for type is checked whatever was checked before.
void TZvMeterF::SelectType(ZvMeterType type) {
    RBRMS.SetChecked(type == ZvMeterType::Rms);
    RBAverage.SetChecked(type == ZvMeterType::Average);
    RBHarmonic.SetChecked(type == ZvMeterType::Harmonic);
    RBCorr.SetChecked(type == ZvMeterType::Correlation);
}

void TZvMeterF::SelectCoupling(bool ac) {
    RBDC.SetChecked(!ac);
    RBAC.SetChecked(ac);
}

void TZvMeterF::SetRms() {
    Measurement.SetType(ZvMeterType::Rms);
    SelectType(ZvMeterType::Rms);
    UpdateSetup();
}

void TZvMeterF::SetAverage() {
    Measurement.SetType(ZvMeterType::Average);
    SelectType(ZvMeterType::Average);
    UpdateSetup();
}

void TZvMeterF::SetHarmonic() {
    Measurement.SetType(ZvMeterType::Harmonic);
    SelectType(ZvMeterType::Harmonic);
    UpdateSetup();
}

void TZvMeterF::SetCorrelation() {
    Measurement.SetType(ZvMeterType::Correlation);
    SelectType(ZvMeterType::Correlation);
    UpdateSetup();
}

// Goes through Measurement.SetCoupling, where a click on the DC button writes AcCoupled directly.
// Keep the two ways apart: they treat the harmonic's window differently. SetAc and
// SetUseExcitation differ from their clicks in the same way.
void TZvMeterF::SetDc() {
    Measurement.SetCoupling(false);
    SelectCoupling(false);
    UpdateSetup();
}

void TZvMeterF::SetAc() {
    Measurement.SetCoupling(true);
    SelectCoupling(true);
    UpdateSetup();
}

void TZvMeterF::SetTransfer(bool on) {
    Measurement.SetTransfer(on);
    CBHarmonicXfer.SetChecked(on);
    UpdateSetup();
}

// As with a click on the box, the layout does not depend on this and is not updated.
void TZvMeterF::SetUseDB(bool on) {
    Measurement.UseDB = on;
    CBUseDB.SetChecked(on);
}

void TZvMeterF::SetUseExcitation(bool on) {
    Measurement.SetUseExcitation(on);
    CBUseExcitation.SetChecked(on);
    UpdateSetup();
}

// The measurement is not told: the set-up pages concern only the window, and the button and the
// layout are all that change.
void TZvMeterF::SetShowSetup(bool on) {
    SBShowSetup.SetDown(on);
    UpdateSetup();
}

// key must be one of those listed in BuildControls, since the entry found is used without a test.
// After Apply the box is filled from the measurement and not from v, so it shows what was actually
// kept.
void TZvMeterF::SetNumber(const char* key, double v) {
    NumberEdit* e = FindNumberEdit(std::string(key));
    e->Setting->Apply(Measurement, v);
    ShowNumber(*e);
}

void TZvMeterF::ShowNumber(const NumberEdit& e) {
    // Value is a pointer to a member of MeterMeasurement, so one function can show any of the
    // number settings.
    e.Control->SetText(FormatNumber(Measurement.*e.Setting->Value));
}

void TZvMeterF::SetHarmonicFreq(double v) {
    SetNumber("HarmonicFreq", v);
}

void TZvMeterF::SetHpfFreq(double v) {
    SetNumber("ACHpf", v);
}

void TZvMeterF::SetExcitationMag(double v) {
    SetNumber("ExcitationMag", v);
}

void TZvMeterF::SetExcitationOff(double v) {
    SetNumber("ExcitationOff", v);
}

void TZvMeterF::SetExcitationMult(double v) {
    SetNumber("ExcitationMult", v);
}

void TZvMeterF::SetLpfFreq(double v) {
    SetNumber("Lpf", v);
}

void TZvMeterF::SetSampleTime(double v) {
    SetNumber("TSample", v);
}

void TZvMeterF::SetTWindow(double v) {
    SetNumber("TWindow", v);
}

// Shared by the three variable setters; set names the measurement's own function for the variable
// in question. When that returns false, the box, caption and units stay as they were.
void TZvMeterF::TakeVariableByName(const std::string& name, platform::ComboBox& box,
                                   bool (MeterMeasurement::*set)(const std::string&)) {
    if (!(Measurement.*set)(name)) return;
    ShowVariableIn(box, Bench->Vars.FindByName(name));
    // A record may change a variable after the type record; the caption must follow.
    UpdateSetup();
}

void TZvMeterF::SetVariableByName(const std::string& name) {
    TakeVariableByName(name, CmBVariable, &MeterMeasurement::SetVariableByName);
}

void TZvMeterF::SetCorrVariableByName(const std::string& name) {
    TakeVariableByName(name, CmBCorrVar, &MeterMeasurement::SetCorrVariableByName);
}

void TZvMeterF::SetXferVariableByName(const std::string& name) {
    TakeVariableByName(name, CmBHarmonicXferVar, &MeterMeasurement::SetXferVariableByName);
}

// A pick from a box takes the variable without restarting the harmonic window.
void TZvMeterF::VariableBoxChanged(platform::ComboBox& box, ZvVar* MeterMeasurement::*ref,
                                   const char* message) {
    // ref selects which of the measurement's three variable pointers the box stands for. An
    // unknown name changes none of them: the error is shown and the box goes back to the variable
    // still in use.
    if (ZvVar* v = Bench->Vars.FindByName(box.Text)) {
        Measurement.*ref = v;
    } else {
        ShowError(message);
        ShowVariableIn(box, Measurement.*ref);
    }
    UpdateSetup();
}

void TZvMeterF::CmBVariableChange() {
    VariableBoxChanged(CmBVariable, &MeterMeasurement::Variable,
                       "Error in Meter:  Variable not found.");
}

void TZvMeterF::CmBCorrVarChange() {
    VariableBoxChanged(CmBCorrVar, &MeterMeasurement::CorrVariable,
                       "Error in Meter:  CorrVar not found.");
}

void TZvMeterF::CmBHarmonicXferVarChange() {
    VariableBoxChanged(CmBHarmonicXferVar, &MeterMeasurement::XferVariable,
                       "Error in Meter:  Harm Xfer Var not found.");
}

// Steps from the frequency the measurement holds, not from the text in the box. SetHarmonicFreq
// then applies the result and rewrites the box.
void TZvMeterF::BHarmDownClick() {
    SetHarmonicFreq(NextLowest(Measurement.HarmonicFreq));
}

// The same step taken along the NudgeSteps table; the two Dinky handlers use DinkySteps. Each
// table is passed with its own count, and the two must stay together.
void TZvMeterF::BHarmNudgeDownClick() {
    SetHarmonicFreq(NextLowestThisArray(Measurement.HarmonicFreq, NudgeSteps, NudgeStepCount));
}

void TZvMeterF::BHarmDinkyNudgeDownClick() {
    SetHarmonicFreq(NextLowestThisArray(Measurement.HarmonicFreq, DinkySteps, DinkyStepCount));
}

void TZvMeterF::BHarmDinkyNudgeUpClick() {
    SetHarmonicFreq(NextHighestThisArray(Measurement.HarmonicFreq, DinkySteps, DinkyStepCount));
}

void TZvMeterF::BHarmNudgeUpClick() {
    SetHarmonicFreq(NextHighestThisArray(Measurement.HarmonicFreq, NudgeSteps, NudgeStepCount));
}

void TZvMeterF::BHarmUpClick() {
    SetHarmonicFreq(NextHighest(Measurement.HarmonicFreq));
}

// Finds the entry by the control's address; null for an edit that is not in the table.
TZvMeterF::NumberEdit* TZvMeterF::FindNumberEdit(const platform::Edit& edit) {
    for (NumberEdit& e : NumberEdits)
        if (e.Control == &edit) return &e;
    return nullptr;
}

// The null result is also how EngineRecordLoaded tells a number record from the others.
TZvMeterF::NumberEdit* TZvMeterF::FindNumberEdit(const std::string& key) {
    for (NumberEdit& e : NumberEdits)
        if (key == e.Setting->Key) return &e;
    return nullptr;
}

void TZvMeterF::ApplyNumberEdit(NumberEdit& e) {
    // Text that is not a number falls back to the value in force: with 60 held, typing "abc"
    // applies 60 again and ShowNumber puts 60 back in the box.
    e.Setting->Apply(Measurement, StrToNumberOr(e.Control->Text, Measurement.*e.Setting->Value));
    ShowNumber(e);
}

// Marks the edit as having text not yet taken; the OnEnter handler from BuildControls clears the
// mark. Edits outside the table are ignored.
void TZvMeterF::NumberEditKeyPress(platform::Edit& edit) {
    if (NumberEdit* e = FindNumberEdit(edit)) {
        e->Control->SetHighlighted(true);
    }
}

bool TZvMeterF::NumberEditHighlighted(const platform::Edit& edit) const {
    return edit.Highlighted;
}
