#pragma once
// "16-1 Cascade Position Loop": a proportional position loop around a sampled PI+ velocity
// loop, with velocity and acceleration feed-forward, following a trapezoidal velocity profile
// against a load-torque disturbance.

#include "core/ZvCompiledStage.h"
#include "core/ZvModel.h"
#include "models/ZvPositionLoop.h"

class ScopeAcquisition;
class ZvWave;
class XferMeasurement;
class ZvDController;
class ZvDPiPlus;
class ZvLowPass2;
class ZvStateVar;

class MPosLoopCascade : public ZvModel {
public:
    MPosLoopCascade(const std::string& title);
    void StateEquations(double t) override;
    // The stage objects in the order the bench registers them (a generator's is its ZvWave).
    using StageBlocks = ZvStageBlocks<ZvLowPass2, ZvWave, ZvWave, ZvDController>;

    ZvConst* KP;
    ZvConst* KVP;
    ZvConst* KVI;
    ZvConst* KVFR;
    ZvConst* KFV;
    ZvConst* KFA;
    ZvConst* CLoop;
    ZvConst* TSample;
    ZvConst* TCalc;
    ZvConst* KT;
    ZvConst* J;
    ZvConst* Res;
    ZvPositionLoopVars V;
    // Not a model quantity: made non-finite when KVP = 0, so the run loop stops the model.
    ZvStateVar* KVPFault;
    ZvLowPass2* CurrentLoop;
    XferMeasurement* Xfer;
    ZvWave* CommandSource;
    ZvWave* DisturbanceSource;
    ZvDController* Clock;
    ZvDPiPlus* Controller;
    ScopeAcquisition* Scope;

    ZvPositionSampleState Sample;
};
