#pragma once
// "2-1 PI+ Controller": a sampled PI velocity loop whose command passes a pre-filter set by a
// feed-forward ratio, fed back by differenced positions, with no calculation delay.

#include "core/ZvModel.h"
#include "models/ZvVelocityLoop.h"

class TZvScopeF;
class TZvWaveGenF;
class TZvXferF;
class ZvDController;
class ZvDPiPlus;
class ZvLowPass2;

class MPdff : public ZvModel {
public:
    MPdff(platform::Form* owner, const std::string& title);
    void StateEquations(double t) override;

    ZvConst* KVP;
    ZvConst* KVI;
    ZvConst* KVFR;
    ZvConst* KT;
    ZvConst* J;
    ZvConst* TSample;
    ZvVelocityLoopVars V;
    ZvLowPass2* CurrentLoop;
    TZvXferF* Xfer;
    TZvWaveGenF* WaveGen;
    ZvDController* Clock;
    ZvDPiPlus* Controller;
    TZvScopeF* Scope;

    double PreviousPosition = 0;
};
