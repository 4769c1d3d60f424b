#pragma once
// "4-1 Digital PI Controller": a sampled PI velocity loop on a motor with a current loop,
// fed back by a tachometer or by differenced encoder positions.

#include "core/ZvCompiledStage.h"
#include "core/ZvModel.h"
#include "models/ZvVelocityLoop.h"

class TZvScopeF;
class TZvWaveGenF;
class TZvXferF;
class ZvDController;
class ZvDPi;
class ZvLowPass2;
class ZvWave;

class MTachEncoder : public ZvModel {
public:
    MTachEncoder(platform::Form* owner, const std::string& title);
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
    TZvXferF* Xfer;
    TZvWaveGenF* WaveGen;
    ZvDController* Clock;
    ZvDPi* Controller;
    TZvScopeF* Scope;

    double PreviousPosition = 0;
    double HoldTime = 0;

private:
    // The equations in full, for the stages that retune a block or take a sample.
    [[gnu::noinline]] void AllEquations(double t);
};
