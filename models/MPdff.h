#pragma once
// "2-1 PI+ Controller": a sampled PI velocity loop whose command passes a pre-filter set by a
// feed-forward ratio, fed back by differenced positions, with no calculation delay.

#include "core/ZvCompiledStage.h"
#include "core/ZvModel.h"
#include "models/ZvVelocityLoop.h"

class ScopeAcquisition;
class ZvWave;
class XferMeasurement;
class ZvDController;
class ZvDPiPlus;
class ZvLowPass2;

class MPdff : public ZvModel {
public:
    MPdff(const std::string& title);
    void StateEquations(double t) override;
    // The stage objects in the order the bench registers them (a generator's is its ZvWave).
    using StageBlocks = ZvStageBlocks<ZvLowPass2, ZvWave, ZvDController>;

    ZvConst* KVP;
    ZvConst* KVI;
    ZvConst* KVFR;
    ZvConst* KT;
    ZvConst* J;
    ZvConst* TSample;
    ZvVelocityLoopVars V;
    ZvLowPass2* CurrentLoop;
    XferMeasurement* Xfer;
    ZvWave* WaveGen;
    ZvDController* Clock;
    ZvDPiPlus* Controller;
    ScopeAcquisition* Scope;

    double PreviousPosition = 0;
};
