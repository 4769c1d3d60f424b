#pragma once
// "8-1 Feed-forward": a sampled PI velocity loop with acceleration feed-forward taken from the
// differenced command, optionally advanced by an inverse model of the current loop.

#include "core/ZvCompiledStage.h"
#include "core/ZvModel.h"
#include "models/ZvVelocityLoop.h"

class ScopeAcquisition;
class ZvWave;
class XferMeasurement;
class ZvDController;
class ZvDNotch;
class ZvDPi;
class ZvLowPass2;

class MSingleIntFF : public ZvModel {
public:
    MSingleIntFF(const std::string& title);
    void StateEquations(double t) override;
    // The stage objects in the order the bench registers them (a generator's is its ZvWave).
    using StageBlocks = ZvStageBlocks<ZvLowPass2, ZvWave, ZvDController>;

    ZvConst* KVP;
    ZvConst* KVI;
    ZvConst* KVF;
    ZvConst* CLoop;
    ZvConst* TSample;
    ZvConst* TCalc;
    ZvConst* KTEst;
    ZvConst* JEst;
    ZvConst* KT;
    ZvConst* J;
    ZvConst* UseInvPC;
    ZvConst* CLoopEst;
    ZvConst* Feedback;
    ZvVelocityLoopVars V;
    ZvLowPass2* CurrentLoop;
    XferMeasurement* Xfer;
    ZvWave* WaveGen;
    ZvDController* Clock;
    ZvDPi* Controller;
    ZvDNotch* InversePC;
    ScopeAcquisition* Scope;

    double PreviousPosition = 0;
    double PreviousCommand = 0;
    double HoldTime = 0;
};
