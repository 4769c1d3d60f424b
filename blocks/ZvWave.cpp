/*
 * Evaluates a periodic wave at a given time: the time becomes a phase in cycles, its fraction
 * picks a piece of the shape, and amplitude and offset scale the result into Out. The setters here
 * limit their argument, store it and drop the kept result, so the next Calc computes afresh even
 * at an unchanged time. The constructor hands the object to the bench as a stage object.
 */
#include "blocks/ZvWave.h"

#include "core/ZvBenchTop.h"
#include "core/ZvMath.h"

#include <cmath>

ZvWave::ZvWave(ZvBenchTop* bench, int waveform, double freqHz, double amplitude, double offset,
               double phaseDeg, double dutyCycle)
    : Amplitude(amplitude), FreqHz(freqHz), PhaseDeg(phaseDeg), PhaseCycles(phaseDeg / 360),
      Offset(offset), DutyCycle(dutyCycle), Waveform(waveform) {
    bench->AddStageObject(this);
}

void ZvWave::SetFreqHz(double f) {
    FreqHz = std::fabs(f);
    Forget();
}

void ZvWave::SetDutyCycle(double d) {
    if (d < 0)
        d = 0;
    else if (d > 100)
        d = 100;
    DutyCycle = d;
    Forget();
}

void ZvWave::SetWaveform(int i) {
    if (i < 0)
        i = 0;
    else if (i > 8)
        i = 8;
    Waveform = i;
    Forget();
}

void ZvWave::Calc(double t) {
    if (t == OutTime) return;
    OutTime = t;
    const double x = t * FreqHz + PhaseCycles;
    // p is the position within the cycle, from 0 up to 1: at 50 Hz with no phase, t = 0.025 gives
    // x = 1.25 and p = 0.25.
    const double p = x - FloorOf(x);
    const double a = Amplitude;
    const double o = Offset;
    const double d = DutyCycle;
    // Every comparison is strict exactly where written: the boundaries decide which piece a
    // sample on an edge belongs to.
    switch (Waveform) {
    case Sine:
        Out = a * std::sin(2 * 3.1415926 * p) + o;
        break;
    case Square:
        Out = p < 0.5 ? o + a : o - a;
        break;
    case Triangle:
        Out = p < 0.5 ? (4 * p - 1) * a + o : (3 - 4 * p) * a + o;
        break;
    case Sawtooth:
        Out = (2 * p - 1) * a + o;
        break;
    case Pulse:
        Out = p < 0.01 * d ? o + a : o - a;
        break;
    case BipolarPulse:
        if (p < 0.005 * d)
            Out = o + a;
        else if (p <= 0.5)
            Out = o;
        else if (p < 0.5 + 0.005 * d)
            Out = o - a;
        else
            Out = o;
        break;
    case Trapezoid:
    case SCurve: {
        // Rise, top and fall each take a third of the duty. A duty of 30 gives w = 0.1, so the top
        // ends at 0.2 and the fall at 0.3. A duty of 0 skips the pieces that divide by w.
        const double w = d / 300;
        const double twoW = 2.0 / 3.0 * 0.01 * d;
        const bool smooth = Waveform == SCurve;
        constexpr double k = 1 / 6.2831852;
        if (p < w) {
            double r = p / w;
            Out = smooth ? (r - k * std::sin(6.2831852 * p / w)) * a + o : r * a + o;
        } else if (p < twoW) {
            Out = a + o;
        } else if (p < 0.01 * d) {
            double y = (p - twoW) / w;
            Out = smooth ? (1 - y + k * std::sin(6.2831852 * y)) * a + o : (1 - y) * a + o;
        } else {
            Out = o;
        }
        break;
    }
    default:
        Out = o;
        break;
    }
}
