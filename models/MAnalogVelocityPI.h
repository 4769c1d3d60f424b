#pragma once
// "Seminar--Analog PI Controller": an analog PI velocity loop on a motor with a current loop,
// the current command limited to 20 A.

#include "core/ZvCompiledStage.h"
#include "core/ZvModel.h"

class ScopeAcquisition;
class ZvWave;
class XferMeasurement;
class ZvLowPass2;

class MAnalogVelocityPI : public ZvModel {
public:
    MAnalogVelocityPI(const std::string& title);
    void StateEquations(double t) override;
    // The stage objects in the order the bench registers them (a generator's is its ZvWave).
    using StageBlocks = ZvStageBlocks<ZvLowPass2, ZvWave>;

    ZvConst* KVP;
    ZvConst* KVI;
    ZvConst* CLoop;
    ZvConst* KT;
    ZvConst* J;
    ZvTimeVar* Time;
    ZvVar* vC;
    ZvVar* vE;
    ZvStateVar* vF;
    ZvStateVar* vEInt;
    ZvVar* iC;
    ZvVar* iF;
    ZvLowPass2* CurrentLoop;
    XferMeasurement* Xfer;
    ZvWave* WaveGen;
    ScopeAcquisition* Scope;
};
