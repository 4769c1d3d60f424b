#pragma once
// "6-1 PID Controller": the velocity loop of 4-1 with a sampled PID (command split and
// filtered derivative) in place of the PI.

#include "core/ZvCompiledStage.h"
#include "core/ZvModel.h"
#include "models/ZvVelocityLoop.h"

class ScopeAcquisition;
class ZvWave;
class XferMeasurement;
class ZvDController;
class ZvDPid;
class ZvLowPass2;

class MDigitalPID : public ZvModel {
public:
    MDigitalPID(const std::string& title);
    void StateEquations(double t) override;
    // The stage objects in the order the bench registers them (a generator's is its ZvWave).
    using StageBlocks = ZvStageBlocks<ZvLowPass2, ZvWave, ZvDController>;

    ZvConst* KVP;
    ZvConst* KVI;
    ZvConst* KVD;
    ZvConst* KVFR;
    ZvConst* FD;
    ZvConst* CLoop;
    ZvConst* TSample;
    ZvConst* TCalc;
    ZvConst* KT;
    ZvConst* J;
    ZvConst* Feedback;
    ZvConst* UseRes;
    ZvConst* Res;
    ZvVelocityLoopVars V;
    ZvLowPass2* CurrentLoop;
    XferMeasurement* Xfer;
    ZvWave* WaveGen;
    ZvDController* Clock;
    ZvDPid* Controller;
    ScopeAcquisition* Scope;

    double PreviousPosition = 0;
    double HoldTime = 0;

private:
    // The equations in full, for the stages that retune a block or take a sample.
    [[gnu::noinline]] void AllEquations(double t);
};
