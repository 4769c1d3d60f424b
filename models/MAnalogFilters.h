#pragma once
// "9-1 Analog Filters": the command through a continuous first-order low-pass, second-order
// low-pass and notch, side by side, open loop.

#include "core/ZvModel.h"

class TZvScopeF;
class TZvWaveGenF;
class TZvXferF;
class ZvLowPass1;
class ZvLowPass2;
class ZvNotch;

class MAnalogFilters : public ZvModel {
public:
    MAnalogFilters(platform::Form* owner, const std::string& title);
    void StateEquations(double t) override;

    ZvConst* OnePoleFreq;
    ZvConst* TwoPoleFreq;
    ZvConst* TwoPoleZeta;
    ZvConst* NotchFreq;
    ZvConst* NotchZeta;
    ZvTimeVar* Time;
    ZvVar* vC;
    ZvVar* vLP1;
    ZvVar* vLP2;
    ZvVar* vNotch;
    ZvNotch* NotchFilter;
    ZvLowPass1* LowPass1;
    ZvLowPass2* LowPass2;
    TZvXferF* Xfer;
    TZvWaveGenF* WaveGen;
    TZvScopeF* Scope;
};
