#pragma once
// A periodic waveform of the simulated time, evaluated at every solver stage. Each waveform
// generator on the bench has one; models read its output directly.

#include "core/ZvLibraryClass.h"

#include <cstdint>
#include <limits>

class ZvBenchTop;

class ZvWave final : public ZvLibraryClass {
public:
    enum Kind : std::int32_t {
        Sine,
        Square,
        Triangle,
        Sawtooth,
        Pulse,
        BipolarPulse,
        Trapezoid,
        SCurve,
        DC,
    };
    static constexpr int WaveformCount = 9;

    // Stores the values as given; only the setters clamp.
    ZvWave(ZvBenchTop* bench, int waveform, double freqHz, double amplitude, double offset,
           double phaseDeg, double dutyCycle);

    void SetAmplitude(double a) {
        Amplitude = a;
        Forget();
    }
    void SetOffset(double o) {
        Offset = o;
        Forget();
    }
    void SetPhaseDeg(double p) {
        PhaseDeg = p;
        PhaseCycles = p / 360;
        Forget();
    }
    void SetFreqHz(double f);
    void SetDutyCycle(double d);
    void SetWaveform(int i);
    double GetAmplitude() const { return Amplitude; }
    double GetFreqHz() const { return FreqHz; }
    double GetPhaseDeg() const { return PhaseDeg; }
    double GetOffset() const { return Offset; }
    double GetDutyCycle() const { return DutyCycle; }
    int GetWaveform() const { return Waveform; }

    void Calc(double t) override;

    double Amplitude;
    double FreqHz;
    double PhaseDeg;
    // PhaseDeg / 360, kept with it so a stage multiplies instead of dividing.
    double PhaseCycles;
    double Offset;
    double DutyCycle;
    std::int32_t Waveform;
    double Out = 0.0;

private:
    // Stages share times (a step's two middle ones, and its last with the next step's first):
    // Out is kept for the time it was computed at, until a setter changes the wave.
    void Forget() { OutTime = std::numeric_limits<double>::quiet_NaN(); }
    double OutTime = std::numeric_limits<double>::quiet_NaN();
};
