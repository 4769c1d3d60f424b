#pragma once
// "9-2 Digital Filters": a sampled copy of the command through sampled first-order low-pass,
// second-order low-pass and notch filters, open loop.

#include "core/ZvCompiledStage.h"
#include "core/ZvModel.h"

class ScopeAcquisition;
class ZvWave;
class XferMeasurement;
class ZvDController;
class ZvDLowPass1;
class ZvDLowPass2;
class ZvDNotch;

class MDigitalFilters : public ZvModel {
public:
    MDigitalFilters(const std::string& title);
    void StateEquations(double t) override;
    // The stage objects in the order the bench registers them (a generator's is its ZvWave).
    using StageBlocks = ZvStageBlocks<ZvDController, ZvWave>;

    ZvConst* OnePoleFreq;
    ZvConst* TwoPoleFreq;
    ZvConst* TwoPoleZeta;
    ZvConst* NotchFreq;
    ZvConst* NotchZeta;
    ZvConst* TSample;
    ZvDController* Clock;
    ZvDLowPass1* LowPass1;
    ZvDLowPass2* LowPass2;
    ZvDNotch* NotchFilter;
    ZvTimeVar* Time;
    ZvVar* vSample;
    ZvVar* vLP1;
    ZvVar* vLP2;
    ZvVar* vNotch;
    ZvVar* vC;
    XferMeasurement* Xfer;
    ZvWave* WaveGen;
    ScopeAcquisition* Scope;
};
