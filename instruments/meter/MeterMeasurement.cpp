#include "instruments/meter/MeterMeasurement.h"

#include "core/ZvBenchTop.h"
#include "core/ZvSolver.h"
#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "platform/MessageBoxes.h"

#include <cmath>
#include <numbers>

namespace {

// A missing second variable reads as a plain factor of one.
double FactorOf(const ZvVar* v) {
    return v ? v->DisplayFactor : 1.0;
}

double PhaseOf(double s, double c) {
    if (c == 0) return s >= 0 ? 1.5707963 : -1.5707963;
    return std::atan2(c, s);
}

} // namespace

MeterMeasurement::MeterMeasurement(ZvBenchTop& bench) : Bench(bench) {
    UpdateLpfCoef();
    StartWindow();
}

double MeterMeasurement::WindowPeriods() const {
    // Kept as a double: a long window at a high frequency must not overflow an integer.
    double n = std::trunc(TWindow * HarmonicFreq + 0.999);
    return n < 1 ? 1 : n;
}

void MeterMeasurement::StartWindow() {
    WindowEnd = Bench.Time + WindowPeriods() / HarmonicFreq;
    SinSum = 0;
    CosSum = 0;
    XferSinSum = 0;
    XferCosSum = 0;
}

void MeterMeasurement::Step(double t) {
    if (t < NextSampleAt) return;
    NextSampleAt += SampleTime;
    // A sample time shorter than a solver step must not hold simulated time still; longer
    // ones keep the running sum, catching up from behind included.
    if (NextSampleAt <= t && Bench.Solver && SampleTime < Bench.Solver->FixedStep())
        NextSampleAt = std::nextafter(t, HUGE_VAL);
    if (!Variable) return;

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
        if (TransferOn) {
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
}

void MeterMeasurement::EndWindow() {
    const double d = WindowPeriods() / HarmonicFreq;
    const double s = SinSum / d;
    const double c = CosSum / d;
    if (!TransferOn) {
        Magnitude = 2 * std::sqrt(s * s + c * c);
        Phase = PhaseOf(s, c);
    } else {
        const double s2 = XferSinSum / d;
        const double c2 = XferCosSum / d;
        if (s2 != 0 || c2 != 0) {
            const double r = std::sqrt((s * s + c * c) / (s2 * s2 + c2 * c2));
            if (UseDB)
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

void MeterMeasurement::SetType(ZvMeterType type) {
    switch (type) {
    case ZvMeterType::Rms:
        RmsValue = 0;
        break;
    case ZvMeterType::Average:
        AvgValue = 0;
        break;
    case ZvMeterType::Harmonic:
        StartWindow();
        break;
    case ZvMeterType::Correlation:
        CorrXY = 0;
        CorrYY = 0;
        CorrRatio = 0;
        break;
    }
    MeterType = type;
}

void MeterMeasurement::SetTransfer(bool on) {
    StartWindow();
    TransferOn = on;
}

void MeterMeasurement::SetVariable(ZvVar* v) {
    StartWindow();
    Variable = v;
}

void MeterMeasurement::SetXferVariable(ZvVar* v) {
    StartWindow();
    XferVariable = v;
}

void MeterMeasurement::SetHarmonicFreq(double v) {
    // A frequency of zero or below has no window length; it is ignored like a bad window.
    if (v > 0) HarmonicFreq = v;
    StartWindow();
}

void MeterMeasurement::SetTWindow(double v) {
    if (v > 0) TWindow = v;
    StartWindow();
}

void MeterMeasurement::UpdateLpfCoef() {
    LpfCoef = std::exp(-6.2831852 * LpfFreq * SampleTime);
}

void MeterMeasurement::SetLpfFreq(double v) {
    LpfFreq = v;
    UpdateLpfCoef();
}

bool MeterMeasurement::SetSampleTime(double v) {
    if (v <= 0) {
        ShowError("Attempt to set Meter Sample Time < 0");
        return false;
    }
    SampleTime = v;
    StartWindow();
    UpdateLpfCoef();
    return true;
}

void MeterMeasurement::SetHpfFreq(double v) {
    StartWindow();
    HpfFreq = v;
}

void MeterMeasurement::SetExcitationMag(double v) {
    StartWindow();
    ExcitationMag = v;
}

void MeterMeasurement::SetExcitationOff(double v) {
    StartWindow();
    ExcitationOff = v;
}

void MeterMeasurement::SetExcitationMult(double v) {
    StartWindow();
    ExcitationMult = v;
}

double MeterMeasurement::HarmonicReading() const {
    const double f = Variable->DisplayFactor;
    // Without transfer the reading is an amplitude of Variable alone.
    if (!TransferOn) return Magnitude * f;
    if (!UseDB) return Magnitude * f / FactorOf(XferVariable);
    // A ratio of display units in decibels: the factors shift the reading, not scale it.
    const double ratio = f / FactorOf(XferVariable);
    if (ratio > 0 && Magnitude > -200) return Magnitude + 20 * Log10(ratio);
    return Magnitude;
}

double MeterMeasurement::Reading() const {
    if (!Variable) return 0;
    const double f = Variable->DisplayFactor;
    switch (MeterType) {
    case ZvMeterType::Rms:
        return RmsValue * f;
    case ZvMeterType::Average:
        return AvgValue * f;
    case ZvMeterType::Harmonic:
        return HarmonicReading();
    case ZvMeterType::Correlation:
        // The gain relates the two variables as displayed.
        return CorrRatio * f / FactorOf(CorrVariable);
    }
    return 0;
}

double MeterMeasurement::PhaseDegrees() const {
    return Phase * 180 / std::numbers::pi;
}
