#pragma once
// "5-2 Dither and Limit Cycles": a sampled third-order low-pass whose products can be exact,
// rounded or truncated to a resolution, with an alternating dither that breaks the limit
// cycles the quantization causes.

#include "core/ZvCompiledStage.h"
#include "core/ZvModel.h"

class ScopeAcquisition;
class ZvWave;
class ZvDController;

class MDither : public ZvModel {
public:
    // Positions of the "Quantize?" items.
    enum { Float = 0, Round = 1, Truncate = 2 };

    MDither(const std::string& title);
    void StateEquations(double t) override;
    // The stage objects in the order the bench registers them (a generator's is its ZvWave).
    using StageBlocks = ZvStageBlocks<ZvWave, ZvDController>;

    ZvConst* Pole;
    ZvConst* TSample;
    ZvConst* Res;
    ZvConst* Dither;
    ZvConst* Quantize;
    ZvTimeVar* Time;
    ZvVar* Input;
    ZvVar* Output;
    ZvWave* WaveGen;
    ZvDController* Clock;
    ScopeAcquisition* Scope;

    double Y1 = 0;
    double Y2 = 0;
    double Y3 = 0;
    double DitherSign = 1;

    // The filter's products, from "Pole": (1 - p)^3, 3p, 3p^2 and p^3.
    double InputGain = 0;
    double Gain1 = 0;
    double Gain2 = 0;
    double Gain3 = 0;
};
