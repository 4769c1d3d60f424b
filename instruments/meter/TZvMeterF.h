#pragma once
// A meter window: one reading of a model variable (filtered RMS, filtered average, a harmonic
// with its phase, optionally as a transfer ratio, or a correlation gain), sampled at the
// bench's events and shown at each display refresh.

#include "core/ZvInstrument.h"
#include "platform/Host.h"
#include "platform/Controls.h"
#include "platform/Form.h"

#include <functional>
#include <iosfwd>
#include <string>

class ZvBenchTop;
class ZvVar;

enum class ZvMeterType { Rms, Average, Harmonic, Correlation };

class TZvMeterF : public ZvInstrument {
public:
    void Announce() override { platform::AnnounceForm(*this); }
    static constexpr int MaxMetersPerBench = 15;
    static constexpr int ClientWidth = 134;
    static constexpr int TopPanelHeight = 30;
    static constexpr int PhasePanelHeight = 26;
    static constexpr int SetupHeight = 259;

    // Meters created since program start, shared by all meters; places new windows. Per thread,
    // so benches run side by side on other threads neither race nor shift each other's windows.
    inline static thread_local int MeterCount = 0;

    // A new meter on bench, or null when the bench already holds MaxMetersPerBench meters
    // (the caller reports that). The bench owns the meter.
    static TZvMeterF* Create(platform::Form* owner, const std::string& name, ZvBenchTop* bench);

    TZvMeterF(const TZvMeterF&) = delete;
    TZvMeterF& operator=(const TZvMeterF&) = delete;

    double NextSampleTime() override { return NextSampleAt; }
    bool Step(double t) override;
    void UpdateDisplay() override;
    void ShowInstrument() override { ShowMeter(); }
    void HideInstrument() override { HideMeter(); }
    void SaveRecords(std::ostream& file) override;
    void LoadRecord(const ZvFields& fields, const std::string& line, bool loadSizes) override;

    void ShowMeter() { Window.Show(); }
    void HideMeter() { Window.Hide(); }
    void UpdateSetup();
    void StartWindow();
    void EndWindow();

    void SetHarmonicFreq(double v);
    void SetHpfFreq(double v);
    void SetLpfFreq(double v);
    void SetSampleTime(double v);
    void SetTWindow(double v);
    void SetExcitationMag(double v);
    void SetExcitationOff(double v);
    void SetExcitationMult(double v);
    void SetRms();
    void SetAverage();
    void SetHarmonic();
    void SetCorrelation();
    void SetDc();
    void SetAc();
    void SetTransfer(bool on);
    void SetUseExcitation(bool on);
    void SetShowSetup(bool on);
    void SetVariableByName(const std::string& name);
    void SetCorrVariableByName(const std::string& name);
    void SetXferVariableByName(const std::string& name);

    // Control events.
    void CmBVariableChange();
    void CmBCorrVarChange();
    void CmBHarmonicXferVarChange();
    void BHarmDownClick();
    void BHarmNudgeDownClick();
    void BHarmDinkyNudgeDownClick();
    void BHarmDinkyNudgeUpClick();
    void BHarmNudgeUpClick();
    void BHarmUpClick();
    void LTWindowClick() { BHarmDinkyNudgeDownClick(); }
    // A key other than Enter typed into a number edit: the text shows as not yet applied.
    void NumberEditKeyPress(platform::Edit& edit);
    // True while a number edit's text is shown in the active-border colour.
    bool NumberEditHighlighted(const platform::Edit& edit) const;

    ZvMeterType Type() const { return MeterType; }
    bool Transfer() const { return CBHarmonicXfer.Checked; }
    bool UseDB() const { return CBUseDB.Checked; }
    bool UseExcitation() const { return CBUseExcitation.Checked; }
    bool ShowSetup() const { return SBShowSetup.Down; }
    bool AcCoupled() const { return RBAC.Checked; }

    platform::Form* Owner;
    ZvBenchTop* Bench;

    ZvVar* Variable = nullptr;
    ZvVar* CorrVariable = nullptr;
    ZvVar* XferVariable = nullptr;
    double HpfFreq = 30;
    double LpfFreq = 1;
    double SampleTime = 0.00025;
    double HarmonicFreq = 1;
    double TWindow = 0.1;
    double ExcitationMag = 0;
    double ExcitationOff = 0;
    double ExcitationMult = 1;
    double LpfCoef = 0;

    // The instrument's NextSampleTime.
    double NextSampleAt = 0;
    double RmsValue = 0;
    double AvgValue = 0;
    double SinSum = 0;
    double CosSum = 0;
    double XferSinSum = 0;
    double XferCosSum = 0;
    double WindowEnd = 0;
    double Magnitude = 0;
    double Phase = 0;
    double CorrXY = 0;
    double CorrYY = 0;
    double CorrRatio = 0;

    platform::Edit EValue;
    platform::Edit EUnits;
    platform::Button SBShowSetup;
    platform::ButtonGroup SetupGroup{1};
    platform::Panel PHarmonic;
    platform::Edit EHarmonicAngle;
    platform::Label LDeg;
    platform::Panel PSetup;
    platform::ComboBox CmBVariable;
    platform::PageControl PCSetup;
    platform::RadioButton RBDC;
    platform::RadioButton RBAC;
    platform::RadioButton RBRMS;
    platform::RadioButton RBAverage;
    platform::RadioButton RBHarmonic;
    platform::RadioButton RBCorr;
    platform::RadioSet Coupling;
    platform::RadioSet Types;
    platform::ComboBox CmBCorrVar;
    platform::Edit EACHpf;
    platform::Edit ELpf;
    platform::Edit ETSample;
    platform::CheckBox CBUseDB;
    platform::Edit EHarmonicFreq;
    platform::Button BHarmDown;
    platform::Button BHarmNudgeDown;
    platform::Button BHarmDinkyNudgeDown;
    platform::Button BHarmDinkyNudgeUp;
    platform::Button BHarmNudgeUp;
    platform::Button BHarmUp;
    platform::Label LTWindow;
    platform::Edit ETWindow;
    platform::CheckBox CBHarmonicXfer;
    platform::ComboBox CmBHarmonicXferVar;
    platform::CheckBox CBUseExcitation;
    platform::Edit EExcitationMag;
    platform::Edit EExcitationOff;
    platform::Edit EExcitationMult;

private:
    TZvMeterF(platform::Form* owner, const std::string& name, ZvBenchTop* bench);

    struct NumberEdit {
        const char* Key;
        platform::Edit* Control;
        double TZvMeterF::*Value;
        void (TZvMeterF::*Setter)(double);
    };
    static constexpr int NumberEditCount = 8;

    void BuildControls();
    void FillVariableBoxes();
    void SelectType(ZvMeterType type);
    void SelectCoupling(bool ac);
    void ApplyNumberEdit(NumberEdit& e);
    NumberEdit* FindNumberEdit(const platform::Edit& edit);
    void VariableBoxChanged(platform::ComboBox& box, ZvVar*& ref, const char* message);
    void TakeVariableByName(const std::string& name, platform::ComboBox& box, ZvVar*& ref,
                            bool restart, const std::string& failure);
    double WindowPeriods() const;
    double HarmonicDisplayValue() const;

    ZvMeterType MeterType = ZvMeterType::Rms;
    NumberEdit NumberEdits[NumberEditCount];
};

// The name of a meter added from the main menu, from the platform's short date and time texts.
std::string MainMenuMeterName(const std::string& date, const std::string& time);

// A meter named name (made unique on the bench with " (2)", " (3)" ...) with its set-up pages
// showing; null on a full bench. The main window's "Add Meter" creates its meters with it.
TZvMeterF* OpenMeter(ZvBenchTop& bench, const std::string& name, platform::Form* owner);

// "Add Meter": refuses with "Too many meters" when the bench is full; otherwise a new meter
// with its set-up pages showing. A name already used on the bench gets a " (2)", " (3)" ...
// suffix so that a saved workbench keeps both meters apart.
TZvMeterF* AddMeterFromMainMenu(ZvBenchTop& bench, platform::Form* owner, const std::string& date,
                                const std::string& time);

// A creator for ZvBenchTop::CreateMeter: makes the meter a "Meter" record names. On a full bench
// it makes none and reports "Too many meters" once for each name refused.
std::function<ZvInstrument*(ZvBenchTop& bench, const std::string& name)>
MeterRecordFactory(platform::Form* owner);
