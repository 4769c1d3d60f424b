#pragma once
// A meter on the bench: its measurement of model variables, sampled at the bench's events
// (filtered RMS, filtered average, a harmonic with its phase, optionally as a transfer ratio to
// a second variable, or a correlation gain), its set-up and its "Meter" records. A window, when
// the program shows one, is attached from above and shows the reading.

#include "core/ZvInstrument.h"

#include <functional>
#include <iosfwd>
#include <string>

class ZvBenchTop;
class ZvVar;

enum class ZvMeterType { Rms, Average, Harmonic, Correlation };

class MeterMeasurement : public ZvInstrument {
public:
    static constexpr int MaxMetersPerBench = 15;

    // Meters created since program start, shared by all benches; places each new meter. Per
    // thread, so benches run side by side on other threads neither race nor shift each other's
    // meters.
    inline static thread_local int MeterCount = 0;

    // Registers with bench, which owns the meter. It reads the first two listed variables.
    MeterMeasurement(ZvBenchTop& bench, std::string name);

    double NextSampleTime() override { return NextSampleAt; }
    // Samples if due at time t.
    bool Step(double t) override;
    void SaveRecords(std::ostream& file) override;
    void LoadRecord(const ZvFields& fields, const std::string& line, bool loadSizes) override;

    // Discards the harmonic's partial sums; the next window ends a whole number of periods on.
    void StartWindow();
    void EndWindow();

    // A new type starts its own filter or window afresh.
    void SetType(ZvMeterType type);
    ZvMeterType Type() const { return MeterType; }
    void SetTransfer(bool on);
    bool Transfer() const { return TransferOn; }
    void SetVariable(ZvVar* v);
    void SetXferVariable(ZvVar* v);
    void SetCorrVariable(ZvVar* v) { CorrVariable = v; }
    // The bench's variable of that name, or a message naming it and false.
    bool SetVariableByName(const std::string& name);
    bool SetCorrVariableByName(const std::string& name);
    bool SetXferVariableByName(const std::string& name);
    // Kept for the records; either restarts the window.
    void SetCoupling(bool ac);
    void SetUseExcitation(bool on);

    // A frequency or window of zero or below is ignored; the window restarts either way.
    void SetHarmonicFreq(double v);
    void SetTWindow(double v);
    void SetLpfFreq(double v);
    // Refuses zero or below with a message; false then.
    bool SetSampleTime(double v);
    // Settings the meter keeps for its records; changing one restarts the window.
    void SetHpfFreq(double v);
    void SetExcitationMag(double v);
    void SetExcitationOff(double v);
    void SetExcitationMult(double v);

    // The reading in the variables' display units (decibels for a transfer with UseDB); zero
    // without a variable.
    double Reading() const;
    double PhaseDegrees() const;

    ZvBenchTop& Bench;
    ZvVar* Variable = nullptr;
    ZvVar* CorrVariable = nullptr;
    ZvVar* XferVariable = nullptr;
    bool UseDB = false;
    bool AcCoupled = false;
    bool UseExcitation = false;
    double HpfFreq = 30;
    double LpfFreq = 1;
    double SampleTime = 0.00025;
    double HarmonicFreq = 1;
    double TWindow = 0.1;
    double ExcitationMag = 0;
    double ExcitationOff = 0;
    double ExcitationMult = 1;
    double LpfCoef = 0;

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

private:
    double WindowPeriods() const;
    double HarmonicReading() const;
    void UpdateLpfCoef();
    // Applies one of the meter's own records; false when it changed nothing.
    bool ApplyRecord(const std::string& key, const std::string& value);

    ZvMeterType MeterType = ZvMeterType::Rms;
    bool TransferOn = false;
};

// A number setting of the meter: its record key, its value, and how a new value is applied.
struct MeterNumberSetting {
    const char* Key;
    double MeterMeasurement::*Value;
    void (*Apply)(MeterMeasurement&, double);
};
// The setting a record key names, or null.
const MeterNumberSetting* FindMeterNumberSetting(const std::string& key);

// A meter's place as its "Display" record stores it: "left,top".
std::string MeterDisplayFields(int left, int top);
// Applies a five-field "Display" record to left and top; a field that does not read as a
// number leaves its value, with the message.
void LoadMeterDisplay(const ZvFields& fields, int& left, int& top);

// The name of a meter added from the main menu, from the platform's short date and time texts.
std::string MainMenuMeterName(const std::string& date, const std::string& time);
// The bench holds MaxMetersPerBench meters.
bool MeterBenchFull(const ZvBenchTop& bench);
// name, or name with " (2)", " (3)" ... when a meter of the bench has it already: the time
// text may have no seconds, and two meters of one name would merge on reloading.
std::string UniqueMeterName(const ZvBenchTop& bench, const std::string& name);
// "Add Meter": refuses with "Too many meters" when the bench is full; otherwise a new meter
// named from date and time, made unique on the bench.
MeterMeasurement* AddMainMenuMeter(ZvBenchTop& bench, const std::string& date,
                                   const std::string& time);

// A creator for ZvBenchTop::CreateMeter: makes the meter a "Meter" record names. On a full bench
// it makes none (the bench reports the refused meters once per load).
std::function<ZvInstrument*(ZvBenchTop& bench, const std::string& name)> MeterRecordFactory();
