#pragma once
// "3-1 PI Controller": a unit-free analog PI loop with output saturation and integrator
// clamping, a power converter, an integrating plant and a feedback filter.

#include "core/ZvCompiledStage.h"
#include "core/ZvModel.h"

class ScopeAcquisition;
class ZvWave;
class XferMeasurement;
class ZvLowPass2;

class MAnalogPi : public ZvModel {
public:
    MAnalogPi(const std::string& title);
    void StateEquations(double t) override;
    // The stage objects in the order the bench registers them (a generator's is its ZvWave).
    using StageBlocks = ZvStageBlocks<ZvLowPass2, ZvLowPass2, ZvWave>;

    ZvConst* KP;
    ZvConst* KI;
    ZvConst* G;
    // The constants "Power" and "Feedback" are filter frequencies; the variables of the same
    // names are the signals.
    ZvConst* PowerFreq;
    ZvConst* FeedbackFreq;
    ZvConst* Sat;
    ZvConst* WindUp;
    ZvTimeVar* Time;
    ZvVar* Command;
    ZvStateVar* Response;
    ZvVar* Error;
    ZvVar* Power;
    ZvVar* Feedback;
    ZvStateVar* ErrorInt;
    ZvVar* Control;
    ZvLowPass2* PowerFilter;
    ZvLowPass2* FeedbackFilter;
    XferMeasurement* Xfer;
    ZvWave* WaveGen;
    ScopeAcquisition* Scope;
};
