#pragma once
// "4-1 Digital PI Controller": a sampled PI velocity loop on a motor with a current loop,
// fed back by a tachometer or by differenced encoder positions.

#include "core/ZvCompiledStage.h"
#include "core/ZvModel.h"
#include "models/ZvVelocityLoop.h"

class ScopeAcquisition;
class ZvWave;
class XferMeasurement;
class ZvDController;
class ZvDPi;
class ZvLowPass2;

class MTachEncoder : public ZvModel {
public:
    MTachEncoder(const std::string& title);
    void StateEquations(double t) override;
    // The stage objects in the order the bench registers them (a generator's is its ZvWave).
    using StageBlocks = ZvStageBlocks<ZvLowPass2, ZvWave, ZvDController>;

    ZvConst* KVP;
    ZvConst* KVI;
    ZvConst* CLoop;
    ZvConst* TSample;
    ZvConst* TCalc;
    ZvConst* KT;
    ZvConst* J;
    ZvConst* Feedback;
    ZvConst* UseRes;
    ZvConst* Res;
    ZvConst* A;
    ZvVelocityLoopVars V;
    ZvLowPass2* CurrentLoop;
    XferMeasurement* Xfer;
    ZvWave* WaveGen;
    ZvDController* Clock;
    ZvDPi* Controller;
    ScopeAcquisition* Scope;

    double PreviousPosition = 0;
    double HoldTime = 0;

private:
    // The equations in full, for the stages that retune a block or take a sample.
    [[gnu::noinline]] void AllEquations(double t);
};
