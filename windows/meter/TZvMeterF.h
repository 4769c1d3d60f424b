#pragma once
// A meter window: the controls of one MeterMeasurement, whose reading it shows at each display
// refresh. The controls are in TZvMeterF.cpp; the records the window keeps (its place and
// whether the set-up pages show) in TZvMeterF.Records.cpp.

#include "instruments/meter/MeterMeasurement.h"
#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/Host.h"
#include "windows/ZvInstrumentWindow.h"

#include <iosfwd>
#include <string>

class ZvBenchTop;
class ZvVar;

class TZvMeterF : public ZvInstrumentWindow {
public:
    void Announce() override { platform::AnnounceForm(*this); }
    static constexpr int ClientWidth = 134;
    static constexpr int TopPanelHeight = 30;
    static constexpr int PhasePanelHeight = 26;
    static constexpr int SetupHeight = 259;

    // Shown at the measurement's place, with its settings and the set-up pages hidden.
    TZvMeterF(MeterMeasurement& measurement, platform::Form* owner);
    TZvMeterF(const TZvMeterF&) = delete;
    TZvMeterF& operator=(const TZvMeterF&) = delete;

    void UpdateDisplay() override;
    void ShowInstrument() override { ShowMeter(); }
    void HideInstrument() override { HideMeter(); }
    // "Display" as "left,top", and "ShowSetup".
    void WriteRecords(const std::string& key, std::ostream& file) override;
    void LoadRecord(const ZvFields& fields, const std::string& line) override;
    void EngineRecordLoaded(const ZvFields& fields) override;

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
    bool UseExcitation() const { return Measurement.UseExcitation; }
    bool ShowSetup() const { return SBShowSetup.Down; }
    bool AcCoupled() const { return Measurement.AcCoupled; }

    MeterMeasurement& Measurement;
    platform::Form* Owner;
    ZvBenchTop* Bench;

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
    // A number edit and the measurement's setting it shows.
    struct NumberEdit {
        platform::Edit* Control;
        const MeterNumberSetting* Setting;
    };
    static constexpr int NumberEditCount = 8;

    void BuildControls();
    void SetUpExportItems();
    void FillVariableBoxes();
    // The controls show the measurement's settings.
    void ShowSettings();
    void ShowChoices();
    void SelectType(ZvMeterType type);
    void SelectCoupling(bool ac);
    void SetNumber(const char* key, double v);
    void ShowNumber(const NumberEdit& e);
    void ApplyNumberEdit(NumberEdit& e);
    NumberEdit* FindNumberEdit(const platform::Edit& edit);
    NumberEdit* FindNumberEdit(const std::string& key);
    void VariableBoxChanged(platform::ComboBox& box, ZvVar* MeterMeasurement::*ref,
                            const char* message);
    void TakeVariableByName(const std::string& name, platform::ComboBox& box,
                            bool (MeterMeasurement::*set)(const std::string&));
    NumberEdit NumberEdits[NumberEditCount];
};
