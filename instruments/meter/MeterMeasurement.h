#pragma once
// A meter's measurement of model variables, sampled at the bench's events: filtered RMS,
// filtered average, a harmonic with its phase (optionally as a transfer ratio to a second
// variable) or a correlation gain. No controls: the meter window owns one and shows its
// reading.

class ZvBenchTop;
class ZvVar;

enum class ZvMeterType { Rms, Average, Harmonic, Correlation };

class MeterMeasurement {
public:
    explicit MeterMeasurement(ZvBenchTop& bench);
    MeterMeasurement(const MeterMeasurement&) = delete;
    MeterMeasurement& operator=(const MeterMeasurement&) = delete;

    double NextSampleTime() const { return NextSampleAt; }
    // Samples if due at time t.
    void Step(double t);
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

    ZvVar* Variable = nullptr;
    ZvVar* CorrVariable = nullptr;
    ZvVar* XferVariable = nullptr;
    bool UseDB = false;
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

    ZvBenchTop& Bench;
    ZvMeterType MeterType = ZvMeterType::Rms;
    bool TransferOn = false;
};
