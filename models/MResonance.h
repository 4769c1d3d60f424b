#pragma once
// "15-1 Resonance": a sampled velocity loop driving a load through a compliant shaft, with a
// low-pass and an optional notch on the current command, motor/load feedback mixing and
// active damping.

#include "core/ZvCompiledStage.h"
#include "core/ZvModel.h"

class ScopeAcquisition;
class ZvWave;
class XferMeasurement;
class Zv2JMech;
class ZvDController;
class ZvDLowPass2;
class ZvDNotch;
class ZvDPiPlus;
class ZvLowPass2;

class MResonance : public ZvModel {
public:
    MResonance(const std::string& title);
    void StateEquations(double t) override;
    // The stage objects in the order the bench registers them (a generator's is its ZvWave).
    using StageBlocks = ZvStageBlocks<Zv2JMech, ZvLowPass2, ZvWave, ZvDController>;

    ZvConst* KVP;
    ZvConst* KVI;
    ZvConst* KVFR;
    ZvConst* KS;
    ZvConst* KCV;
    ZvConst* CLoop;
    ZvConst* TSample;
    ZvConst* TCalc;
    ZvConst* KT;
    ZvConst* JM;
    ZvConst* JL;
    ZvConst* LPF;
    ZvConst* UseNotch;
    ZvConst* Notch;
    ZvConst* VMix;
    ZvConst* KCVA;
    ZvTimeVar* Time;
    ZvVar* vC;
    ZvVar* vM;
    ZvVar* vE;
    ZvVar* vMF;
    ZvVar* vF;
    ZvVar* pM;
    ZvVar* vL;
    ZvVar* vLF;
    ZvVar* pL;
    ZvVar* iC;
    ZvVar* iF;
    Zv2JMech* Mechanism;
    ZvLowPass2* CurrentLoop;
    XferMeasurement* Xfer;
    ZvWave* WaveGen;
    ZvDController* Clock;
    ZvDPiPlus* Controller;
    ZvDLowPass2* CommandLowPass;
    ZvDNotch* CommandNotch;
    ScopeAcquisition* Scope;

    double PreviousMotorPosition = 0;
    double PreviousLoadPosition = 0;
    double HoldTime = 0;

private:
    // The equations in full, for the stages that retune a block or take a sample.
    [[gnu::noinline]] void AllEquations(double t);
    // The current loop's input and the mechanism's torque, then its outputs copied out.
    void DriveMechanism(double t);
};
