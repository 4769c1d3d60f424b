#pragma once
// A meter window: the controls and records of one MeterMeasurement, whose reading it shows at
// each display refresh. The controls are in TZvMeterF.cpp; the workbench records and the
// meters that the main menu and a file's records create in TZvMeterF.Records.cpp.

#include "core/ZvInstrument.h"
#include "instruments/meter/MeterMeasurement.h"
#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/Host.h"

#include <functional>
#include <iosfwd>
#include <string>

class ZvBenchTop;
class ZvVar;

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

    double NextSampleTime() override { return Measurement.NextSampleTime(); }
    bool Step(double t) override {
        Measurement.Step(t);
        return true;
    }
    void UpdateDisplay() override;
    void ShowInstrument() override { ShowMeter(); }
    void HideInstrument() override { HideMeter(); }
    void SaveRecords(std::ostream& file) override;
    void LoadRecord(const ZvFields& fields, const std::string& line, bool loadSizes) override;

    void ShowMeter() { Window.Show(); }
    void HideMeter() { Window.Hide(); }
    void UpdateSetup();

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
    void SetUseDB(bool on);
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

    // The pop-up menu's "Export Data...": the reading as the command line's CSV, one header
    // "Name (Units)" a value and one row (WriteReading).
    void MIExportDataClick();
    void WriteReading(std::ostream& csv) const;
    platform::MenuItem MIExportData;
    platform::FileDialog SDExport{"CSV files", "*.csv", "csv", "", ""};

    ZvMeterType Type() const { return Measurement.Type(); }
    bool Transfer() const { return Measurement.Transfer(); }
    bool UseDB() const { return Measurement.UseDB; }
    bool UseExcitation() const { return CBUseExcitation.Checked; }
    bool ShowSetup() const { return SBShowSetup.Down; }
    bool AcCoupled() const { return RBAC.Checked; }

    platform::Form* Owner;
    ZvBenchTop* Bench;

    MeterMeasurement Measurement;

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
        double MeterMeasurement::*Value;
        void (TZvMeterF::*Setter)(double);
    };
    static constexpr int NumberEditCount = 8;

    void BuildControls();
    void SetUpExportItems();
    void FillVariableBoxes();
    void SelectType(ZvMeterType type);
    void SelectCoupling(bool ac);
    void ApplyNumberEdit(NumberEdit& e);
    NumberEdit* FindNumberEdit(const platform::Edit& edit);
    void VariableBoxChanged(platform::ComboBox& box, ZvVar* MeterMeasurement::*ref,
                            const char* message);
    void TakeVariableByName(const std::string& name, platform::ComboBox& box,
                            void (MeterMeasurement::*set)(ZvVar*), const std::string& failure);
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
