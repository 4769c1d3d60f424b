#pragma once
// Continuous-time filters: their states are integrated by the solver, and Calc turns the input
// written by the model and the current state values into derivatives and an output.

#include "core/ZvLibraryClass.h"

class ZvBenchTop;
class ZvStateVar;

// A block's state: internal, never offered to the instruments, so several blocks of one kind
// may share its name.
ZvStateVar* NewBlockState(ZvBenchTop* bench, const char* name, double initial);

// First-order low-pass w/(s + w).
class ZvLowPass1 final : public ZvLibraryClass {
public:
    ZvLowPass1(ZvBenchTop* bench, double freqHz, double initial);
    void SetFreq(double freqHz);
    void Calc(double t) override;

    double In = 0.0;
    double Out = 0.0;
    double W = 0.0;
    ZvStateVar* State = nullptr;
};

// Second-order low-pass w^2/(s^2 + 2 zeta w s + w^2).
class ZvLowPass2 final : public ZvLibraryClass {
public:
    ZvLowPass2(ZvBenchTop* bench, double freqHz, double zeta, double initial);
    void SetFreq(double freqHz);
    void SetZeta(double zeta);
    void Calc(double t) override;

    double In = 0.0;
    double Out = 0.0;
    ZvBenchTop* Bench;
    double FreqHz = 0.0;
    double Zeta = 0.0;
    double TwoZetaW = 0.0;
    double WSquared = 0.0;
    ZvStateVar* State1 = nullptr;
    ZvStateVar* State2 = nullptr;

private:
    void UpdateCoefficients();
};

// Pole pair over zero pair, scaled to unity gain at zero frequency; with the zeros at the pole
// frequency and little zero damping it is a notch.
class ZvNotch final : public ZvLibraryClass {
public:
    // A negative zeroFreqHz puts the zeros at the pole frequency.
    ZvNotch(ZvBenchTop* bench, double freqHz, double zetaPole, double zeroFreqHz, double zetaZero);
    // Moves poles and zeros together.
    void SetFreq(double freqHz);
    // The pole damping only.
    void SetZeta(double zeta);
    void Calc(double t) override;

    ZvStateVar* State1 = nullptr;
    ZvStateVar* State2 = nullptr;
    double A = 0.0;
    double B = 0.0;
    double C = 0.0;
    double D = 0.0;
    double WP = 0.0;
    double WZ = 0.0;
    double ZetaP = 0.0;
    double ZetaZ = 0.0;
    double In = 0.0;
    double Out = 0.0;

private:
    void UpdateCoefficients();
};
