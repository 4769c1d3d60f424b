#pragma once
// "9-1 Analog Filters": the command through a continuous first-order low-pass, second-order
// low-pass and notch, side by side, open loop.

#include "core/ZvCompiledStage.h"
#include "core/ZvModel.h"

class ScopeAcquisition;
class ZvWave;
class XferMeasurement;
class ZvLowPass1;
class ZvLowPass2;
class ZvNotch;

class MAnalogFilters : public ZvModel {
public:
    MAnalogFilters(const std::string& title);
    void StateEquations(double t) override;
    // The stage objects in the order the bench registers them (a generator's is its ZvWave).
    using StageBlocks = ZvStageBlocks<ZvNotch, ZvLowPass1, ZvLowPass2, ZvWave>;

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
    XferMeasurement* Xfer;
    ZvWave* WaveGen;
    ScopeAcquisition* Scope;
};
