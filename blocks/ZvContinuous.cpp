/*
 * Implements continuous filters as state equations for the solver to integrate. Constructors and
 * setters turn frequency and damping into stored coefficients; Calc then uses only these, the
 * input and the current states to write the derivatives and the output. Each block registers with
 * the bench only once its states exist, because Calc uses them unchecked.
 */
#include "blocks/ZvContinuous.h"

#include "core/ZvBenchTop.h"
#include "core/ZvVar.h"
#include "platform/MessageBoxes.h"

#include <cmath>
#include <exception>

ZvStateVar* NewBlockState(ZvBenchTop* bench, const char* name, double initial) {
    return new ZvStateVar(bench, name, "Null", 1.0, 0.0, 1.0, false, initial, true);
}

ZvLowPass1::ZvLowPass1(ZvBenchTop* bench, double freqHz, double initial) {
    try {
        State = NewBlockState(bench, "LowPass1", initial);
    } catch (const std::exception&) {
        ShowFatal("Fault in ZvLowPass1 :: ZvLowPass1");
        return;
    }
    SetFreq(freqHz);
    bench->AddStageObject(this);
}

void ZvLowPass1::SetFreq(double freqHz) {
    W = freqHz * 2.0 * 3.1415926;
}

void ZvLowPass1::Calc(double) {
    double x = State->Value;
    State->Derivative = (In - x) * W;
    // The output is the state itself, so a change of In shows only after the solver has integrated
    // the derivative.
    Out = x;
}

ZvLowPass2::ZvLowPass2(ZvBenchTop* bench, double freqHz, double zeta, double initial)
    : Bench(bench) {
    try {
        State1 = NewBlockState(bench, "LowPass2 #1", initial);
        // The second state is the slope of the output. Starting it at zero lets the filter rest at
        // the initial value while In equals it.
        State2 = NewBlockState(bench, "LowPass2 #2", 0.0);
    } catch (const std::exception&) {
        ShowFatal("Fault in ZvLowPass2 :: ZvLowPass2");
        return;
    }
    FreqHz = freqHz;
    Zeta = zeta;
    UpdateCoefficients();
    bench->AddStageObject(this);
}

void ZvLowPass2::SetFreq(double freqHz) {
    FreqHz = freqHz;
    UpdateCoefficients();
}

void ZvLowPass2::SetZeta(double zeta) {
    Zeta = zeta;
    UpdateCoefficients();
}

void ZvLowPass2::UpdateCoefficients() {
    // For 100 Hz and a damping of 0.7, w is about 628.3, TwoZetaW about 879.6 and WSquared about
    // 394784.
    TwoZetaW = Zeta * 2.0 * FreqHz * 2.0 * 3.1415926;
    WSquared = std::pow(FreqHz * 2.0 * 3.1415926, 2.0);
}

void ZvLowPass2::Calc(double) {
    double x1 = State1->Value;
    double x2 = State2->Value;
    State1->Derivative = x2;
    State2->Derivative = (In - x1) * WSquared - TwoZetaW * x2;
    Out = x1;
}

ZvNotch::ZvNotch(ZvBenchTop* bench, double freqHz, double zetaPole, double zeroFreqHz,
                 double zetaZero) {
    WP = freqHz * 2.0 * 3.1415926;
    ZetaP = zetaPole;
    WZ = zeroFreqHz >= 0 ? zeroFreqHz * 2.0 * 3.1415926 : freqHz * 2.0 * 3.1415926;
    ZetaZ = zetaZero;
    try {
        State1 = NewBlockState(bench, "Notch #1", 0.0);
        State2 = NewBlockState(bench, "Notch #2", 0.0);
    } catch (const std::exception&) {
        ShowFatal("Fault in ZvNotch :: ZvNotch");
        return;
    }
    UpdateCoefficients();
    bench->AddStageObject(this);
}

void ZvNotch::SetFreq(double freqHz) {
    WP = freqHz * 2.0 * 3.1415926;
    // A separate zero frequency given to the constructor is lost here.
    WZ = WP;
    UpdateCoefficients();
}

void ZvNotch::SetZeta(double zeta) {
    ZetaP = zeta;
    UpdateCoefficients();
}

void ZvNotch::UpdateCoefficients() {
    // Calc realises (A s^2 + B s + C) / (s^2 + D s + C): the gain is C / C = 1 at zero frequency
    // and A far above the poles. Poles at 100 Hz with zeros at 200 Hz give A = 0.25.
    A = (WP / WZ) * (WP / WZ);
    B = WP * WP * 2.0 * ZetaZ / WZ;
    C = WP * WP;
    D = 2.0 * ZetaP * WP;
}

void ZvNotch::Calc(double) {
    double x1 = State1->Value;
    double x2 = State2->Value;
    // Computed first because both derivatives use it. In acts on it directly, so the model must
    // write In before this call.
    Out = A * In + x1;
    State1->Derivative = B * In + x2 - D * Out;
    State2->Derivative = (In - Out) * C;
}
