#include "instruments/meter/TZvMeterF.h"

#include "core/ZvBenchTop.h"
#include "core/ZvSolver.h"
#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "platform/MessageBoxes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <memory>
#include <numbers>
#include <ostream>
#include <vector>

namespace {

const std::string& NameOf(const ZvVar* v) {
    static const std::string none;
    return v ? v->Name : none;
}

const std::string& UnitsOf(const ZvVar* v) {
    static const std::string none;
    return v ? v->Units : none;
}

// A missing second variable reads as a plain factor of one.
double FactorOf(const ZvVar* v) {
    return v ? v->DisplayFactor : 1.0;
}

double PhaseOf(double s, double c) {
    if (c == 0) return s >= 0 ? 1.5707963 : -1.5707963;
    return std::atan2(c, s);
}

const char* Flag(bool on) {
    return on ? "1" : "0";
}

void ShowVariableIn(platform::ComboBox& box, const ZvVar* v) {
    int index = v ? box.IndexOf(v->Name) : -1;
    if (index >= 0)
        box.SetItemIndex(index);
    else
        box.SetText(NameOf(v));
}

} // namespace

TZvMeterF* TZvMeterF::Create(platform::Form* owner, const std::string& name, ZvBenchTop* bench) {
    if (!bench || static_cast<int>(bench->Meters.size()) >= MaxMetersPerBench) return nullptr;
    try {
        auto* meter = new TZvMeterF(owner, name, bench);
        meter->Announce();
        return meter;
    } catch (const std::exception&) {
        ShowFatal("Fault in TZvMeterF :: TZvMeterF");
        return nullptr;
    }
}

TZvMeterF::TZvMeterF(platform::Form* owner, const std::string& name, ZvBenchTop* bench)
    : ZvInstrument(name), Owner(owner), Bench(bench) {
    BuildControls();
    PCSetup.SetActivePage(0);

    const long long slot = MeterCount;
    const int top = static_cast<int>((slot * 50) % 260 + 10);
    const int left = static_cast<int>((slot * 25) % 220 + 100);
    ++MeterCount;
    Window.StayOnTop = true;
    Window.SetBounds(left, top, ClientWidth, Window.FrameHeight + TopPanelHeight);

    HarmonicFreq = 1;
    EHarmonicFreq.SetText(FormatNumber(HarmonicFreq));
    StartWindow();
    SetExcitationMag(0);
    SetExcitationOff(0);
    SetExcitationMult(1);
    SetTWindow(0.1);
    SetSampleTime(0.00025);
    NextSampleAt = 0;
    CBUseDB.SetChecked(false);
    SetHpfFreq(30);
    SetLpfFreq(1);
    SelectType(ZvMeterType::Rms);
    SelectCoupling(false);

    FillVariableBoxes();
    UpdateSetup();
    Window.Show();
    bench->AddMeter(this);
}

void TZvMeterF::BuildControls() {
    SBShowSetup.Hint = "Show Setup";
    SetupGroup.Add(SBShowSetup);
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
    CBHarmonicXfer.OnClick = [this] {
        StartWindow();
        UpdateSetup();
    };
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

    NumberEdits[0] = {"ACHpf", &EACHpf, &TZvMeterF::HpfFreq, &TZvMeterF::SetHpfFreq};
    NumberEdits[1] = {"Lpf", &ELpf, &TZvMeterF::LpfFreq, &TZvMeterF::SetLpfFreq};
    NumberEdits[2] = {"TSample", &ETSample, &TZvMeterF::SampleTime, &TZvMeterF::SetSampleTime};
    NumberEdits[3] = {"HarmonicFreq", &EHarmonicFreq, &TZvMeterF::HarmonicFreq,
                      &TZvMeterF::SetHarmonicFreq};
    NumberEdits[4] = {"TWindow", &ETWindow, &TZvMeterF::TWindow, &TZvMeterF::SetTWindow};
    NumberEdits[5] = {"ExcitationMag", &EExcitationMag, &TZvMeterF::ExcitationMag,
                      &TZvMeterF::SetExcitationMag};
    NumberEdits[6] = {"ExcitationOff", &EExcitationOff, &TZvMeterF::ExcitationOff,
                      &TZvMeterF::SetExcitationOff};
    NumberEdits[7] = {"ExcitationMult", &EExcitationMult, &TZvMeterF::ExcitationMult,
                      &TZvMeterF::SetExcitationMult};
    for (NumberEdit& e : NumberEdits) {
        NumberEdit* entry = &e;
        e.Control->OnExit = [this, entry] { ApplyNumberEdit(*entry); };
        e.Control->OnEnter = [this, entry] {
            ApplyNumberEdit(*entry);
            entry->Control->SetHighlighted(false);
        };
    }
}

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
        Variable = listed[0];
        CmBVariable.SetItemIndex(0);
    }
    if (listed.size() >= 2) {
        CorrVariable = listed[1];
        XferVariable = listed[1];
        CmBCorrVar.SetItemIndex(1);
        CmBHarmonicXferVar.SetItemIndex(1);
    }
}

double TZvMeterF::WindowPeriods() const {
    // Kept as a double: a long window at a high frequency must not overflow an integer.
    double n = std::trunc(TWindow * HarmonicFreq + 0.999);
    return n < 1 ? 1 : n;
}

void TZvMeterF::StartWindow() {
    WindowEnd = Bench->Time + WindowPeriods() / HarmonicFreq;
    SinSum = 0;
    CosSum = 0;
    XferSinSum = 0;
    XferCosSum = 0;
}

bool TZvMeterF::Step(double t) {
    if (t < NextSampleAt) return true;
    NextSampleAt += SampleTime;
    // A sample time shorter than a solver step must not hold simulated time still; longer
    // ones keep the running sum, catching up from behind included.
    if (NextSampleAt <= t && Bench->Solver && SampleTime < Bench->Solver->FixedStep())
        NextSampleAt = std::nextafter(t, HUGE_VAL);
    if (!Variable) return true;

    const double x = Variable->Value;
    const double a = LpfCoef;
    switch (MeterType) {
    case ZvMeterType::Rms:
        RmsValue = std::sqrt(a * (RmsValue * RmsValue) + (1 - a) * (x * x));
        break;
    case ZvMeterType::Average:
        AvgValue = a * AvgValue + (1 - a) * x;
        break;
    case ZvMeterType::Harmonic: {
        const double w = 2 * 3.1415926 * HarmonicFreq * t;
        const double sinW = std::sin(w);
        const double cosW = std::cos(w);
        SinSum += sinW * x * SampleTime;
        CosSum += cosW * x * SampleTime;
        if (Transfer()) {
            const double y = XferVariable ? XferVariable->Value : 0.0;
            XferSinSum += sinW * y * SampleTime;
            XferCosSum += cosW * y * SampleTime;
        }
        if (t >= WindowEnd) EndWindow();
        break;
    }
    case ZvMeterType::Correlation:
        if (CorrVariable) {
            const double y = CorrVariable->Value;
            CorrXY = a * CorrXY + (1 - a) * x * y;
            CorrYY = a * CorrYY + (1 - a) * (y * y);
            if (CorrYY != 0) CorrRatio = CorrXY / CorrYY;
        }
        break;
    }
    return true;
}

void TZvMeterF::EndWindow() {
    const double d = WindowPeriods() / HarmonicFreq;
    const double s = SinSum / d;
    const double c = CosSum / d;
    if (!Transfer()) {
        Magnitude = 2 * std::sqrt(s * s + c * c);
        Phase = PhaseOf(s, c);
    } else {
        const double s2 = XferSinSum / d;
        const double c2 = XferCosSum / d;
        if (s2 != 0 || c2 != 0) {
            const double r = std::sqrt((s * s + c * c) / (s2 * s2 + c2 * c2));
            if (UseDB())
                Magnitude = r > 0 ? 20 * Log10(r) : -200;
            else
                Magnitude = r;
        }
        Phase = PhaseOf(s, c) - PhaseOf(s2, c2);
    }
    StartWindow();
    if (Phase > 1.5707963) {
        Phase -= 6.2831852;
        if (Phase > 1.5707963) Phase -= 6.2831852;
    }
    if (Phase < -4.7123889) {
        Phase += 6.2831852;
        if (Phase < -4.7123889) Phase += 6.2831852;
    }
}

double TZvMeterF::HarmonicDisplayValue() const {
    const double f = Variable->DisplayFactor;
    // Without transfer the reading is an amplitude of Variable alone.
    if (!Transfer()) return Magnitude * f;
    if (!UseDB()) return Magnitude * f / FactorOf(XferVariable);
    // A ratio of display units in decibels: the factors shift the reading, not scale it.
    const double ratio = f / FactorOf(XferVariable);
    if (ratio > 0 && Magnitude > -200) return Magnitude + 20 * Log10(ratio);
    return Magnitude;
}

void TZvMeterF::UpdateDisplay() {
    if (!Variable) return;
    const double f = Variable->DisplayFactor;
    switch (MeterType) {
    case ZvMeterType::Rms:
        EValue.SetText(FormatNumber(RmsValue * f));
        break;
    case ZvMeterType::Average:
        EValue.SetText(FormatNumber(AvgValue * f));
        break;
    case ZvMeterType::Harmonic:
        EValue.SetText(FormatNumber(HarmonicDisplayValue()));
        EHarmonicAngle.SetText(FormatNumber(Phase * 180 / std::numbers::pi));
        break;
    case ZvMeterType::Correlation:
        // The gain relates the two variables as displayed.
        EValue.SetText(FormatNumber(CorrRatio * f / FactorOf(CorrVariable)));
        break;
    }
}

void TZvMeterF::UpdateSetup() {
    CmBHarmonicXferVar.SetEnabled(Transfer());
    EExcitationMag.SetEnabled(UseExcitation());
    EExcitationOff.SetEnabled(UseExcitation());
    EExcitationMult.SetEnabled(UseExcitation());
    CmBCorrVar.SetEnabled(MeterType == ZvMeterType::Correlation);
    PHarmonic.SetVisible(MeterType == ZvMeterType::Harmonic);
    PSetup.SetVisible(ShowSetup());

    const ZvVar* other = nullptr;
    bool pair = true;
    if (MeterType == ZvMeterType::Harmonic)
        other = XferVariable;
    else if (MeterType == ZvMeterType::Correlation)
        other = CorrVariable;
    else
        pair = false;
    if (pair) {
        Window.Caption = NameOf(Variable) + "/" + NameOf(other);
        EUnits.SetText(UnitsOf(Variable) == UnitsOf(other)
                           ? std::string("(Unitless)")
                           : UnitsOf(Variable) + "/" + UnitsOf(other));
    } else {
        Window.Caption = NameOf(Variable);
        EUnits.SetText(UnitsOf(Variable));
    }

    int client = TopPanelHeight;
    if (MeterType == ZvMeterType::Harmonic) client += PhasePanelHeight;
    if (ShowSetup()) client += SetupHeight;
    Window.SetSize(Window.Width, Window.FrameHeight + client);
}

void TZvMeterF::SelectType(ZvMeterType type) {
    MeterType = type;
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
    RmsValue = 0;
    SelectType(ZvMeterType::Rms);
    UpdateSetup();
}

void TZvMeterF::SetAverage() {
    AvgValue = 0;
    SelectType(ZvMeterType::Average);
    UpdateSetup();
}

void TZvMeterF::SetHarmonic() {
    StartWindow();
    SelectType(ZvMeterType::Harmonic);
    UpdateSetup();
}

void TZvMeterF::SetCorrelation() {
    CorrXY = 0;
    CorrYY = 0;
    CorrRatio = 0;
    SelectType(ZvMeterType::Correlation);
    UpdateSetup();
}

void TZvMeterF::SetDc() {
    StartWindow();
    SelectCoupling(false);
    UpdateSetup();
}

void TZvMeterF::SetAc() {
    StartWindow();
    SelectCoupling(true);
    UpdateSetup();
}

void TZvMeterF::SetTransfer(bool on) {
    StartWindow();
    CBHarmonicXfer.SetChecked(on);
    UpdateSetup();
}

void TZvMeterF::SetUseExcitation(bool on) {
    StartWindow();
    CBUseExcitation.SetChecked(on);
    UpdateSetup();
}

void TZvMeterF::SetShowSetup(bool on) {
    SBShowSetup.SetDown(on);
    UpdateSetup();
}

void TZvMeterF::SetHarmonicFreq(double v) {
    // A frequency of zero or below has no window length; it is ignored like a bad window.
    if (v > 0) HarmonicFreq = v;
    StartWindow();
    EHarmonicFreq.SetText(FormatNumber(HarmonicFreq));
}

void TZvMeterF::SetHpfFreq(double v) {
    StartWindow();
    HpfFreq = v;
    EACHpf.SetText(FormatNumber(HpfFreq));
}

void TZvMeterF::SetExcitationMag(double v) {
    StartWindow();
    ExcitationMag = v;
    EExcitationMag.SetText(FormatNumber(ExcitationMag));
}

void TZvMeterF::SetExcitationOff(double v) {
    StartWindow();
    ExcitationOff = v;
    EExcitationOff.SetText(FormatNumber(ExcitationOff));
}

void TZvMeterF::SetExcitationMult(double v) {
    StartWindow();
    ExcitationMult = v;
    EExcitationMult.SetText(FormatNumber(ExcitationMult));
}

void TZvMeterF::SetLpfFreq(double v) {
    LpfFreq = v;
    LpfCoef = std::exp(-6.2831852 * LpfFreq * SampleTime);
    ELpf.SetText(FormatNumber(LpfFreq));
}

void TZvMeterF::SetSampleTime(double v) {
    if (v <= 0) {
        ShowError("Attempt to set Meter Sample Time < 0");
    } else {
        SampleTime = v;
        StartWindow();
        LpfCoef = std::exp(-6.2831852 * LpfFreq * SampleTime);
    }
    ETSample.SetText(FormatNumber(SampleTime));
}

void TZvMeterF::SetTWindow(double v) {
    if (v > 0) TWindow = v;
    StartWindow();
    ETWindow.SetText(FormatNumber(TWindow));
}

void TZvMeterF::TakeVariableByName(const std::string& name, platform::ComboBox& box, ZvVar*& ref,
                                   bool restart, const std::string& failure) {
    ZvVar* v = Bench->Vars.FindByName(name);
    if (!v) {
        ShowError(failure);
        return;
    }
    if (restart) StartWindow();
    ref = v;
    ShowVariableIn(box, v);
    // A record may change a variable after the type record; the caption must follow.
    UpdateSetup();
}

void TZvMeterF::SetVariableByName(const std::string& name) {
    TakeVariableByName(name, CmBVariable, Variable, true,
                       "Error in Meter:  Variable " + name + " not found.");
}

void TZvMeterF::SetCorrVariableByName(const std::string& name) {
    TakeVariableByName(name, CmBCorrVar, CorrVariable, false,
                       "Error in Meter:  Corr Variable " + name + " not found.");
}

void TZvMeterF::SetXferVariableByName(const std::string& name) {
    TakeVariableByName(name, CmBHarmonicXferVar, XferVariable, true,
                       "Error in Meter:  Harm. Xfer Variable " + name + " not found.");
}

void TZvMeterF::VariableBoxChanged(platform::ComboBox& box, ZvVar*& ref, const char* message) {
    if (ZvVar* v = Bench->Vars.FindByName(box.Text)) {
        ref = v;
    } else {
        ShowError(message);
        ShowVariableIn(box, ref);
    }
    UpdateSetup();
}

void TZvMeterF::CmBVariableChange() {
    VariableBoxChanged(CmBVariable, Variable, "Error in Meter:  Variable not found.");
}

void TZvMeterF::CmBCorrVarChange() {
    VariableBoxChanged(CmBCorrVar, CorrVariable, "Error in Meter:  CorrVar not found.");
}

void TZvMeterF::CmBHarmonicXferVarChange() {
    VariableBoxChanged(CmBHarmonicXferVar, XferVariable,
                       "Error in Meter:  Harm Xfer Var not found.");
}

void TZvMeterF::BHarmDownClick() {
    SetHarmonicFreq(NextLowest(HarmonicFreq));
}

void TZvMeterF::BHarmNudgeDownClick() {
    SetHarmonicFreq(NextLowestThisArray(HarmonicFreq, NudgeSteps, NudgeStepCount));
}

void TZvMeterF::BHarmDinkyNudgeDownClick() {
    SetHarmonicFreq(NextLowestThisArray(HarmonicFreq, DinkySteps, DinkyStepCount));
}

void TZvMeterF::BHarmDinkyNudgeUpClick() {
    SetHarmonicFreq(NextHighestThisArray(HarmonicFreq, DinkySteps, DinkyStepCount));
}

void TZvMeterF::BHarmNudgeUpClick() {
    SetHarmonicFreq(NextHighestThisArray(HarmonicFreq, NudgeSteps, NudgeStepCount));
}

void TZvMeterF::BHarmUpClick() {
    SetHarmonicFreq(NextHighest(HarmonicFreq));
}

TZvMeterF::NumberEdit* TZvMeterF::FindNumberEdit(const platform::Edit& edit) {
    for (NumberEdit& e : NumberEdits)
        if (e.Control == &edit) return &e;
    return nullptr;
}

void TZvMeterF::ApplyNumberEdit(NumberEdit& e) {
    (this->*e.Setter)(StrToNumberOr(e.Control->Text, this->*e.Value));
}

void TZvMeterF::NumberEditKeyPress(platform::Edit& edit) {
    if (NumberEdit* e = FindNumberEdit(edit)) {
        e->Control->SetHighlighted(true);
    }
}

bool TZvMeterF::NumberEditHighlighted(const platform::Edit& edit) const {
    return edit.Highlighted;
}

void TZvMeterF::SaveRecords(std::ostream& file) {
    auto record = [&](const char* key, const std::string& value) {
        file << AppendLineEnd("Meter," + Name + "," + key + "," + value);
    };
    // Numbers are written from the settings, which are what the edits show once applied; an
    // edit still holding typed text (perhaps with a comma) must not reach the file.
    auto number = [&](const char* key, double v) { record(key, FormatNumber(v)); };
    // A missing variable has no name to write; its record would not read back.
    auto variable = [&](const char* key, const ZvVar* v) {
        if (v) record(key, v->Name);
    };
    record("Display", std::to_string(Window.Left) + "," + std::to_string(Window.Top));
    record("ShowSetup", Flag(ShowSetup()));
    variable("VariableVar", Variable);
    record("DC", Flag(RBDC.Checked));
    record("AC", Flag(RBAC.Checked));
    number("ACHpf", HpfFreq);
    record("RMS", Flag(MeterType == ZvMeterType::Rms));
    record("Average", Flag(MeterType == ZvMeterType::Average));
    record("Harmonic", Flag(MeterType == ZvMeterType::Harmonic));
    number("HarmonicFreq", HarmonicFreq);
    record("HarmonicXfer", Flag(Transfer()));
    variable("HarmonicXferVar", XferVariable);
    record("Corr", Flag(MeterType == ZvMeterType::Correlation));
    variable("CorrVar", CorrVariable);
    number("Lpf", LpfFreq);
    record("UseExcite", Flag(UseExcitation()));
    number("ExcitationMag", ExcitationMag);
    number("ExcitationOff", ExcitationOff);
    number("ExcitationMult", ExcitationMult);
    number("TSample", SampleTime);
    record("UseDB", Flag(UseDB()));
    number("TWindow", TWindow);
}

void TZvMeterF::LoadRecord(const ZvFields& fields, const std::string& line, bool) {
    if (fields.size() == 5) {
        Window.Show();
        if (fields[2] != "Display") {
            ShowError("Bad data in " + line);
            return;
        }
        const int left =
            TruncateToInt(StrToNumberOr(fields[3], Window.Left), INT_MIN, INT_MAX, INT_MIN);
        const int top =
            TruncateToInt(StrToNumberOr(fields[4], Window.Top), INT_MIN, INT_MAX, INT_MIN);
        Window.Move(left, top);
        return;
    }
    if (fields.size() != 4) {
        ShowError("Wrong number of entries in " + line);
        return;
    }

    const std::string& key = fields[2];
    const std::string& v = fields[3];
    const bool on = v == "1";

    static const struct {
        const char* Key;
        void (TZvMeterF::*Set)(bool);
    } flags[] = {{"ShowSetup", &TZvMeterF::SetShowSetup},
                 {"HarmonicXfer", &TZvMeterF::SetTransfer},
                 {"UseExcite", &TZvMeterF::SetUseExcitation}};
    static const struct {
        const char* Key;
        void (TZvMeterF::*Select)();
    } selectors[] = {{"DC", &TZvMeterF::SetDc},
                     {"AC", &TZvMeterF::SetAc},
                     {"RMS", &TZvMeterF::SetRms},
                     {"Average", &TZvMeterF::SetAverage},
                     {"Harmonic", &TZvMeterF::SetHarmonic},
                     {"Corr", &TZvMeterF::SetCorrelation}};
    static const struct {
        const char* Key;
        void (TZvMeterF::*Set)(const std::string&);
    } variables[] = {{"VariableVar", &TZvMeterF::SetVariableByName},
                     {"CorrVar", &TZvMeterF::SetCorrVariableByName},
                     {"HarmonicXferVar", &TZvMeterF::SetXferVariableByName}};

    if (key == "UseDB") {
        CBUseDB.SetChecked(on);
        return;
    }
    for (const auto& f : flags)
        if (key == f.Key) {
            (this->*f.Set)(on);
            return;
        }
    for (const auto& s : selectors)
        if (key == s.Key) {
            if (on) (this->*s.Select)();
            return;
        }
    for (const auto& n : variables)
        if (key == n.Key) {
            (this->*n.Set)(v);
            return;
        }
    for (NumberEdit& e : NumberEdits)
        if (key == e.Key) {
            (this->*e.Setter)(StrToNumberOr(v, this->*e.Value));
            return;
        }
}

std::string MainMenuMeterName(const std::string& date, const std::string& time) {
    return "Meter from Main Menu " + date + " " + time;
}

namespace {

bool MeterNameUsed(const ZvBenchTop& bench, const std::string& name) {
    for (const ZvInstrument* m : bench.Meters)
        if (m->Name == name) return true;
    return false;
}

} // namespace

TZvMeterF* OpenMeter(ZvBenchTop& bench, const std::string& name, platform::Form* owner) {
    // The time text may have no seconds; two meters of one name would merge on reloading.
    std::string unique = name;
    for (int k = 2; MeterNameUsed(bench, unique); ++k)
        unique = name + " (" + std::to_string(k) + ")";
    TZvMeterF* meter = TZvMeterF::Create(owner, unique, &bench);
    if (meter) meter->SetShowSetup(true);
    return meter;
}

TZvMeterF* AddMeterFromMainMenu(ZvBenchTop& bench, platform::Form* owner, const std::string& date,
                                const std::string& time) {
    if (static_cast<int>(bench.Meters.size()) >= TZvMeterF::MaxMetersPerBench) {
        ShowError("Too many meters");
        return nullptr;
    }
    return OpenMeter(bench, MainMenuMeterName(date, time), owner);
}

std::function<ZvInstrument*(ZvBenchTop& bench, const std::string& name)>
MeterRecordFactory(platform::Form* owner) {
    // One box per refused meter, not one per record: a meter is saved as 22 records.
    auto refused = std::make_shared<std::vector<std::string>>();
    return [owner, refused](ZvBenchTop& bench, const std::string& name) -> ZvInstrument* {
        if (static_cast<int>(bench.Meters.size()) >= TZvMeterF::MaxMetersPerBench) {
            if (std::find(refused->begin(), refused->end(), name) == refused->end()) {
                refused->push_back(name);
                ShowError("Too many meters");
            }
            return nullptr;
        }
        return TZvMeterF::Create(owner, name, &bench);
    };
}
