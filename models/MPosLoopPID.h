#pragma once
// "16-2 PID Position Loop": one sampled PID that turns position error, its limited sum and
// the velocity difference straight into a current command, with velocity and acceleration
// feed-forward, following a trapezoidal velocity profile against a load-torque disturbance.

#include "core/ZvCompiledStage.h"
#include "core/ZvModel.h"
#include "models/ZvPositionLoop.h"

class ScopeAcquisition;
class ZvWave;
class XferMeasurement;
class ZvDController;
class ZvLowPass2;

class MPosLoopPID : public ZvModel {
public:
    MPosLoopPID(const std::string& title);
    void StateEquations(double t) override;
    // The stage objects in the order the bench registers them (a generator's is its ZvWave).
    using StageBlocks = ZvStageBlocks<ZvLowPass2, ZvWave, ZvWave, ZvDController>;

    ZvConst* KPD;
    ZvConst* KPP;
    ZvConst* KPI;
    ZvConst* IKPISat;
    ZvConst* ZeroOnMove;
    ZvConst* ZeroOnRev;
    ZvConst* KFV;
    ZvConst* KFA;
    ZvConst* CLoop;
    ZvConst* TSample;
    ZvConst* TCalc;
    ZvConst* KT;
    ZvConst* J;
    ZvConst* Res;
    ZvPositionLoopVars V;
    ZvLowPass2* CurrentLoop;
    XferMeasurement* Xfer;
    ZvWave* CommandSource;
    ZvWave* DisturbanceSource;
    ZvDController* Clock;
    ScopeAcquisition* Scope;

    ZvPositionSampleState Sample;
    // The sum of sampled position errors and whether the last error was positive.
    double ErrorSum = 0;
    bool ErrorWasPositive = false;
};
