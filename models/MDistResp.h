#pragma once
// "7-1 Dist. Response of PI Controller": a sampled PI velocity loop under a load-torque
// disturbance, with optional decoupling of the low-passed disturbance; the analyzer measures
// either the command or the disturbance response.

#include "core/ZvCompiledStage.h"
#include "core/ZvModel.h"
#include "models/ZvVelocityLoop.h"

class ScopeAcquisition;
class ZvWave;
class XferMeasurement;
class ZvDController;
class ZvDPi;
class ZvLowPass1;
class ZvLowPass2;

class MDistResp : public ZvModel {
public:
    MDistResp(const std::string& title);
    void StateEquations(double t) override;
    // The stage objects in the order the bench registers them (a generator's is its ZvWave).
    using StageBlocks = ZvStageBlocks<ZvLowPass2, ZvLowPass1, ZvWave, ZvWave, ZvDController>;

    ZvConst* KVP;
    ZvConst* KVI;
    ZvConst* KDD;
    ZvConst* DDLPF;
    ZvConst* KTEst;
    ZvConst* CLoop;
    ZvConst* TSample;
    ZvConst* TCalc;
    ZvConst* KT;
    ZvConst* J;
    ZvConst* BodeType;
    ZvConst* UseRes;
    ZvConst* Res;
    // The velocity loop's variables with this model's display settings; the load torque tD and
    // the motor's own torque tE come between iF and tM.
    ZvVelocityLoopVars V;
    ZvVar* tE;
    ZvVar* tD;
    ZvLowPass2* CurrentLoop;
    ZvLowPass1* DistFilter;
    XferMeasurement* Xfer;
    ZvWave* CommandSource;
    ZvWave* DisturbanceSource;
    ZvDController* Clock;
    ZvDPi* Controller;
    ScopeAcquisition* Scope;

    double PreviousPosition = 0;
    double HoldTime = 0;

private:
    // Points the analyzer's two measurement buttons at the pairs of the current "Bode type".
    [[gnu::noinline]] void DefineMeasurements();
};
