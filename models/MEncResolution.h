#pragma once
// "13-1 Motor Feedback": a sampled PI velocity loop fed back by a position sensor of finite
// resolution with a cyclic position error, with optional low-pass filters in the feedback and
// after the controller.

#include "core/ZvCompiledStage.h"
#include "core/ZvModel.h"
#include "models/ZvVelocityLoop.h"

class ScopeAcquisition;
class ZvWave;
class XferMeasurement;
class ZvDController;
class ZvDLowPass1;
class ZvDPi;
class ZvLowPass2;

class MEncResolution : public ZvModel {
public:
    MEncResolution(const std::string& title);
    void StateEquations(double t) override;
    // The stage objects in the order the bench registers them (a generator's is its ZvWave).
    using StageBlocks = ZvStageBlocks<ZvLowPass2, ZvWave, ZvDController>;

    ZvConst* Res;
    ZvConst* KVP;
    ZvConst* KVI;
    ZvConst* UseFbFilt;
    ZvConst* UseLPF1;
    ZvConst* LPF1;
    ZvConst* UseLPF2;
    ZvConst* LPF2;
    ZvConst* CLoop;
    ZvConst* TSample;
    ZvConst* TCalc;
    ZvConst* KT;
    ZvConst* J;
    ZvConst* PosErr;
    ZvConst* ErrHarm;
    // The loop variables the velocity models share, with this model's display settings.
    ZvVelocityLoopVars V;
    ZvVar* vFFilt;
    ZvVar* pE;
    ZvVar* pC;
    ZvLowPass2* CurrentLoop;
    XferMeasurement* Xfer;
    ZvWave* WaveGen;
    ZvDController* Clock;
    ZvDPi* Controller;
    ZvDLowPass1* FeedbackFilter;
    ZvDLowPass1* CommandFilter1;
    ZvDLowPass1* CommandFilter2;
    ScopeAcquisition* Scope;

    double PreviousPosition = 0;
    double HoldTime = 0;

private:
    // The equations in full, for the stages that retune a block or take a sample.
    [[gnu::noinline]] void AllEquations(double t);
    // The motor driven by the current loop, then the position error.
    void DrivePlant(double t);
};
