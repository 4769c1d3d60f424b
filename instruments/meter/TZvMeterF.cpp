/*
 * Builds and runs a meter's window: it wires the controls to a MeterMeasurement, which does the
 * measuring, and keeps what the window shows in step with it. Create makes the meter, and the
 * constructor registers it with the bench as its last act. From then on type clicks and typed
 * numbers go through setters that change Measurement first and the controls after it. UpdateSetup
 * then derives caption, units, enabled boxes and window height from that state, so it has to run
 * after a change to any of them. Coupling, excitation and setup visibility are held by their
 * buttons alone and read back from there.
 */
#include "instruments/meter/TZvMeterF.h"

#include "core/ZvBenchTop.h"
#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "platform/MessageBoxes.h"

#include <exception>
#include <string>
#include <vector>

namespace {

// Returns a reference, so the null case needs a string that outlives the call; hence the static.
// UnitsOf does the same.
const std::string& NameOf(const ZvVar* v) {
    static const std::string none;
    return v ? v->Name : none;
}

const std::string& UnitsOf(const ZvVar* v) {
    static const std::string none;
    return v ? v->Units : none;
}

// Selects v's entry in the box, or writes its name as plain text when the list lacks it. That
// happens for an Internal variable, which FillVariableBoxes leaves out of the lists. A null v
// gives index -1 and so takes the text path too.
void ShowVariableIn(platform::ComboBox& box, const ZvVar* v) {
    int index = v ? box.IndexOf(v->Name) : -1;
    if (index >= 0)
        box.SetItemIndex(index);
    else
        box.SetText(NameOf(v));
}

} // namespace

TZvMeterF* TZvMeterF::Create(platform::Form* owner, const std::string& name, ZvBenchTop* bench) {
    // With 15 meters on the bench the test 15 >= 15 refuses the next one. A null bench must be
    // caught here, because the constructor dereferences it.
    if (!bench || static_cast<int>(bench->Meters.size()) >= MaxMetersPerBench) return nullptr;
    try {
        auto* meter = new TZvMeterF(owner, name, bench);
        // Announced only once construction is complete, when the window has its controls, size and
        // variables. The returned pointer is borrowed, as the bench owns the meter.
        meter->Announce();
        return meter;
    } catch (const std::exception&) {
        // A std::exception from the constructor or from Announce ends here, so the caller gets
        // null and a message, the same null as for a full bench but without the caller having to
        // report it.
        ShowFatal("Fault in TZvMeterF :: TZvMeterF");
        return nullptr;
    }
}

TZvMeterF::TZvMeterF(platform::Form* owner, const std::string& name, ZvBenchTop* bench)
    : ZvInstrument(name), Owner(owner), Bench(bench), Measurement(*bench) {
    // Has to come first: it fills the NumberEdits table, whose pointers the loop below follows.
    BuildControls();
    PCSetup.SetActivePage(0);

    // Cascades new windows, wrapping each axis on its own. Slot 0 lands at top 10, left 100 and
    // slot 1 at top 60, left 125; slot 6 gives 300 % 260 + 10 = 50 for top, and slot 9 gives 225 %
    // 220 + 100 = 105 for left. The long long keeps slot * 50 from overflowing int when the count
    // is large.
    const long long slot = MeterCount;
    const int top = static_cast<int>((slot * 50) % 260 + 10);
    const int left = static_cast<int>((slot * 25) % 220 + 100);
    ++MeterCount;
    Window.StayOnTop = true;
    Window.SetBounds(left, top, ClientWidth, Window.FrameHeight + TopPanelHeight);

    // The edits show the measurement's defaults.
    for (NumberEdit& e : NumberEdits)
        e.Control->SetText(FormatNumber(Measurement.*e.Value));
    // These two mark buttons only. The type that UpdateSetup and UpdateDisplay act on is the one
    // held in Measurement.
    SelectType(ZvMeterType::Rms);
    SelectCoupling(false);

    // The variables must be chosen before UpdateSetup, which puts their names and units in the
    // caption and the units box.
    FillVariableBoxes();
    UpdateSetup();
    Window.Show();
    // Kept last so that an exception thrown earlier in the constructor cannot leave the bench
    // holding a pointer to a destroyed meter.
    bench->AddMeter(this);
}

// Sets captions, groups and handlers, and fills the NumberEdits table. The handlers capture this,
// so they are valid only while the meter stays at its address; the deleted copy operations see to
// that.
void TZvMeterF::BuildControls() {
    SetUpExportItems();
    SBShowSetup.Hint = "Show Setup";
    SetupGroup.Add(SBShowSetup);
    // The group has this one button, so it must be allowed to come up again, or the setup pages
    // could not be hidden once shown.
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
    // Coupling is stored nowhere but in the two buttons: AcCoupled reads RBAC.Checked. A click
    // changes the buttons without calling StartWindow, which SetDc and SetAc do.
    RBDC.OnClick = [this] {
        SelectCoupling(false);
        UpdateSetup();
    };
    RBAC.OnClick = [this] {
        SelectCoupling(true);
        UpdateSetup();
    };
    RBRMS.Caption = "RMS";
    RBAverage.Caption = "Average";
    RBHarmonic.Caption = "Harmonic (Hz)";
    RBCorr.Caption = "Correlation";
    RBRMS.OnClick = [this] { SetRms(); };
    RBAverage.OnClick = [this] { SetAverage(); };
    RBHarmonic.OnClick = [this] { SetHarmonic(); };
    RBCorr.OnClick = [this] { SetCorrelation(); };

    CBUseDB.Caption = "Use dB in Harm Xfer?";
    CBHarmonicXfer.Caption = "Transfer Func?";
    // The box already holds its new state here, so only Measurement and the layout have to follow.
    // SetTransfer is the way in from code and sets the box as well.
    CBHarmonicXfer.OnClick = [this] {
        Measurement.SetTransfer(CBHarmonicXfer.Checked);
        UpdateSetup();
    };
    // No UpdateSetup, as nothing in the caption, units or layout depends on UseDB.
    CBUseDB.OnClick = [this] { Measurement.UseDB = CBUseDB.Checked; };
    CBUseExcitation.Caption = "Use Excitation";
    CBUseExcitation.OnClick = [this] { UpdateSetup(); };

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

    // Each row ties an edit to the field it shows and the setter that changes it, so one pair of
    // handlers serves all eight. A new number edit needs a row here and a larger NumberEditCount.
    NumberEdits[0] = {"ACHpf", &EACHpf, &MeterMeasurement::HpfFreq, &TZvMeterF::SetHpfFreq};
    NumberEdits[1] = {"Lpf", &ELpf, &MeterMeasurement::LpfFreq, &TZvMeterF::SetLpfFreq};
    NumberEdits[2] = {"TSample", &ETSample, &MeterMeasurement::SampleTime,
                      &TZvMeterF::SetSampleTime};
    NumberEdits[3] = {"HarmonicFreq", &EHarmonicFreq, &MeterMeasurement::HarmonicFreq,
                      &TZvMeterF::SetHarmonicFreq};
    NumberEdits[4] = {"TWindow", &ETWindow, &MeterMeasurement::TWindow, &TZvMeterF::SetTWindow};
    NumberEdits[5] = {"ExcitationMag", &EExcitationMag, &MeterMeasurement::ExcitationMag,
                      &TZvMeterF::SetExcitationMag};
    NumberEdits[6] = {"ExcitationOff", &EExcitationOff, &MeterMeasurement::ExcitationOff,
                      &TZvMeterF::SetExcitationOff};
    NumberEdits[7] = {"ExcitationMult", &EExcitationMult, &MeterMeasurement::ExcitationMult,
                      &TZvMeterF::SetExcitationMult};
    for (NumberEdit& e : NumberEdits) {
        // A pointer to the table row is captured by value. The row is a member of the meter, so it
        // lives as long as the handlers that use it.
        NumberEdit* entry = &e;
        e.Control->OnExit = [this, entry] { ApplyNumberEdit(*entry); };
        e.Control->OnEnter = [this, entry] {
            ApplyNumberEdit(*entry);
            // Enter has applied the text, so the mark set by NumberEditKeyPress for a pending edit
            // is removed.
            entry->Control->SetHighlighted(false);
        };
    }
}

// Offers the bench's non-internal variables in the three boxes and picks defaults. The names and
// listed vectors grow together, so an index means the same variable in both: with A, an internal
// B, and C, index 1 is C. The first becomes the measured variable and the second both the
// correlation and the transfer partner. With a single variable the partners keep what they had,
// and with none nothing is chosen.
void TZvMeterF::FillVariableBoxes() {
    std::vector<std::string> names;
    std::vector<ZvVar*> listed;
    for (ZvVar* v : Bench->Vars)
        if (!v->Internal) {
            names.push_back(v->Name);
            listed.push_back(v);
        }
    CmBVariable.SetItems(names);
    CmBCorrVar.SetItems(names);
    CmBHarmonicXferVar.SetItems(names);
    if (!listed.empty()) {
        Measurement.Variable = listed[0];
        CmBVariable.SetItemIndex(0);
    }
    if (listed.size() >= 2) {
        Measurement.CorrVariable = listed[1];
        Measurement.XferVariable = listed[1];
        CmBCorrVar.SetItemIndex(1);
        CmBHarmonicXferVar.SetItemIndex(1);
    }
}

void TZvMeterF::UpdateDisplay() {
    // A bench without listed variables leaves Variable unset, and there is then no reading to ask
    // for.
    if (!Measurement.Variable) return;
    EValue.SetText(FormatNumber(Measurement.Reading()));
    // The angle sits on PHarmonic, which UpdateSetup shows for the harmonic type only.
    if (Type() == ZvMeterType::Harmonic)
        EHarmonicAngle.SetText(FormatNumber(Measurement.PhaseDegrees()));
}

// Recomputes everything in the window that depends on type, variables and options, from the
// current state and not from what changed. It can therefore be called at any time and repeatedly,
// and callers must store the new state before calling it.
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

    const ZvVar* other = nullptr;
    bool pair = true;
    if (type == ZvMeterType::Harmonic)
        other = Measurement.XferVariable;
    else if (type == ZvMeterType::Correlation)
        other = Measurement.CorrVariable;
    else
        pair = false;
    if (pair) {
        Window.Caption = NameOf(variable) + "/" + NameOf(other);
        // Equal units cancel, so V over V shows "(Unitless)" while V over A shows "V/A".
        EUnits.SetText(UnitsOf(variable) == UnitsOf(other)
                           ? std::string("(Unitless)")
                           : UnitsOf(variable) + "/" + UnitsOf(other));
    } else {
        Window.Caption = NameOf(variable);
        EUnits.SetText(UnitsOf(variable));
    }

    // The height is summed from the visible parts: 30 for a plain meter, 30 + 26 = 56 for
    // harmonic, and 30 + 26 + 259 = 315 for harmonic with setup. The frame is added on top and the
    // width is kept.
    int client = TopPanelHeight;
    if (type == ZvMeterType::Harmonic) client += PhasePanelHeight;
    if (ShowSetup()) client += SetupHeight;
    Window.SetSize(Window.Width, Window.FrameHeight + client);
}

// Marks the one matching button and clears the other three. It leaves Measurement alone, so
// callers set the type there themselves.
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

// Serves both the radio button and callers in code. Measurement takes the type first because
// UpdateSetup reads it from there; the three methods below follow the same order.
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

// Starts a new measuring window, so that samples taken under the old coupling are not carried on
// under the new one.
void TZvMeterF::SetDc() {
    Measurement.StartWindow();
    SelectCoupling(false);
    UpdateSetup();
}

void TZvMeterF::SetAc() {
    Measurement.StartWindow();
    SelectCoupling(true);
    UpdateSetup();
}

void TZvMeterF::SetTransfer(bool on) {
    Measurement.SetTransfer(on);
    CBHarmonicXfer.SetChecked(on);
    UpdateSetup();
}

void TZvMeterF::SetUseDB(bool on) {
    Measurement.UseDB = on;
    CBUseDB.SetChecked(on);
}

void TZvMeterF::SetUseExcitation(bool on) {
    // CBUseExcitation itself holds the option, and UpdateSetup reads it to enable the three
    // excitation edits, so the box has to be set first.
    Measurement.StartWindow();
    CBUseExcitation.SetChecked(on);
    UpdateSetup();
}

void TZvMeterF::SetShowSetup(bool on) {
    SBShowSetup.SetDown(on);
    UpdateSetup();
}

// The edit is rewritten from the stored field and not from v, so it shows the value the
// measurement really holds, whatever its setter made of v. The other number setters work the same
// way.
void TZvMeterF::SetHarmonicFreq(double v) {
    Measurement.SetHarmonicFreq(v);
    EHarmonicFreq.SetText(FormatNumber(Measurement.HarmonicFreq));
}

void TZvMeterF::SetHpfFreq(double v) {
    Measurement.SetHpfFreq(v);
    EACHpf.SetText(FormatNumber(Measurement.HpfFreq));
}

void TZvMeterF::SetExcitationMag(double v) {
    Measurement.SetExcitationMag(v);
    EExcitationMag.SetText(FormatNumber(Measurement.ExcitationMag));
}

void TZvMeterF::SetExcitationOff(double v) {
    Measurement.SetExcitationOff(v);
    EExcitationOff.SetText(FormatNumber(Measurement.ExcitationOff));
}

void TZvMeterF::SetExcitationMult(double v) {
    Measurement.SetExcitationMult(v);
    EExcitationMult.SetText(FormatNumber(Measurement.ExcitationMult));
}

void TZvMeterF::SetLpfFreq(double v) {
    Measurement.SetLpfFreq(v);
    ELpf.SetText(FormatNumber(Measurement.LpfFreq));
}

void TZvMeterF::SetSampleTime(double v) {
    Measurement.SetSampleTime(v);
    ETSample.SetText(FormatNumber(Measurement.SampleTime));
}

void TZvMeterF::SetTWindow(double v) {
    Measurement.SetTWindow(v);
    ETWindow.SetText(FormatNumber(Measurement.TWindow));
}

void TZvMeterF::TakeVariableByName(const std::string& name, platform::ComboBox& box,
                                   void (MeterMeasurement::*set)(ZvVar*),
                                   const std::string& failure) {
    // An unknown name is reported and changes nothing: the old variable stays both in Measurement
    // and in the box.
    ZvVar* v = Bench->Vars.FindByName(name);
    if (!v) {
        ShowError(failure);
        return;
    }
    (Measurement.*set)(v);
    ShowVariableIn(box, v);
    // A record may change a variable after the type record; the caption must follow.
    UpdateSetup();
}

void TZvMeterF::SetVariableByName(const std::string& name) {
    TakeVariableByName(name, CmBVariable, &MeterMeasurement::SetVariable,
                       "Error in Meter:  Variable " + name + " not found.");
}

void TZvMeterF::SetCorrVariableByName(const std::string& name) {
    TakeVariableByName(name, CmBCorrVar, &MeterMeasurement::SetCorrVariable,
                       "Error in Meter:  Corr Variable " + name + " not found.");
}

void TZvMeterF::SetXferVariableByName(const std::string& name) {
    TakeVariableByName(name, CmBHarmonicXferVar, &MeterMeasurement::SetXferVariable,
                       "Error in Meter:  Harm. Xfer Variable " + name + " not found.");
}

// A pick from a box takes the variable without restarting the harmonic window.
void TZvMeterF::VariableBoxChanged(platform::ComboBox& box, ZvVar* MeterMeasurement::*ref,
                                   const char* message) {
    // The lookup uses the box's text and not its index, so a typed name works as well as a picked
    // one.
    if (ZvVar* v = Bench->Vars.FindByName(box.Text)) {
        Measurement.*ref = v;
    } else {
        ShowError(message);
        // The failed text is replaced by the variable still in use, so box and measurement agree
        // again.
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

// The step buttons start from the stored frequency, not from the edit's text, so text that was
// typed but not applied is overwritten. They end in SetHarmonicFreq, which refreshes the edit.
void TZvMeterF::BHarmDownClick() {
    SetHarmonicFreq(NextLowest(Measurement.HarmonicFreq));
}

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

// Compares addresses, so it finds only this meter's own edits. Null is the answer for an edit
// outside the table, such as EValue.
TZvMeterF::NumberEdit* TZvMeterF::FindNumberEdit(const platform::Edit& edit) {
    for (NumberEdit& e : NumberEdits)
        if (e.Control == &edit) return &e;
    return nullptr;
}

// The field's current value is the fallback for text that is no number. The setter runs in that
// case too, which puts the stored value back into the edit.
void TZvMeterF::ApplyNumberEdit(NumberEdit& e) {
    (this->*e.Setter)(StrToNumberOr(e.Control->Text, Measurement.*e.Value));
}

void TZvMeterF::NumberEditKeyPress(platform::Edit& edit) {
    // Edits outside the table are ignored.
    if (NumberEdit* e = FindNumberEdit(edit)) {
        e->Control->SetHighlighted(true);
    }
}

bool TZvMeterF::NumberEditHighlighted(const platform::Edit& edit) const {
    return edit.Highlighted;
}
