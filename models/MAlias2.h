#pragma once
// "5-1 Aliasing": a sample-and-hold of the generator's sine; too slow a sample rate makes the
// held samples trace an alias.

#include "core/ZvCompiledStage.h"
#include "core/ZvModel.h"

class ScopeAcquisition;
class ZvWave;

class MAlias2 : public ZvModel {
public:
    MAlias2(const std::string& title);
    void StateEquations(double t) override;
    // The stage objects in the order the bench registers them (a generator's is its ZvWave).
    using StageBlocks = ZvStageBlocks<ZvWave>;

    ZvConst* TSample;
    ZvTimeVar* Time;
    ZvVar* vC;
    ZvVar* vSample;
    ZvWave* WaveGen;
    ScopeAcquisition* Scope;

    double NextSampleTime = 0;
};
