/*
 * Simulates a sampled velocity loop with a choice of velocity feedback. StateEquations handles
 * plain stages itself and hands over to AllEquations when a constant has to be passed to a block
 * or a sample is due. AllEquations samples the position, forms vF, runs the controller and sets
 * HoldTime. Both paths finish with the same DriveMotor call, so a change to one has to be made in
 * the other.
 */
#include "models/MTachEncoder.h"

#include "blocks/ZvContinuous.h"
#include "blocks/ZvSampled.h"
#include "blocks/ZvWave.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/xfer/XferMeasurement.h"
#include "models/ZvModelParts.h"

MTachEncoder::MTachEncoder(const std::string& title) : ZvModel(title) {
    Solver = new RK(Bench, 1e-5, this, 50);
    KVP = new ZvConst(Bench, "KVP", "", 0.72, 0, 1000);
    KVI = new ZvConst(Bench, "KVI", "", 100, 0, 10000);
    CLoop = new ZvConst(Bench, "CLoop", "Hz", 800, 100, 10000);
    TSample = new ZvConst(Bench, "TSample", "Sec", 0.00025, 0.0001, 100);
    TCalc = new ZvConst(Bench, "TCalc", "%", 65, 0, 95);
    KT = new ZvConst(Bench, "KT", "Nm/Amp", 1.0, 0.1, 10);
    J = new ZvConst(Bench, "J", "kg-m^2", 0.002, 1e-06, 1);
    Feedback = new ZvConst(Bench, "Feedback", "", FeedbackItems, 2, 1);
    UseRes = new ZvConst(Bench, "Use Res?", "", NoYesItems, 2, 0);
    Res = new ZvConst(Bench, "Res", "Lines/rev", 1000, 100, 1e10);
    A = new ZvConst(Bench, "a (Inv Trap)", "", 0, 0, 1);
    V = CreateVelocityLoopVars(Bench);
    CurrentLoop = new ZvLowPass2(Bench, 600, 0.707, 0);
    Xfer = CreateAnalyzer(Bench, 14, 10, 0.0005, VelocityLoopMeasurements);
    WaveGen = CreateSquareSource(Bench, 10, 10);
    Clock = new ZvDController(Bench, 0.001);
    Controller = new ZvDPi(Clock, KVI, KVP, 20.0, 1.2);
    Scope = CreateMainScope(Bench, TriggerMode::Normal, "vC");
    BitmapFile = "Lamx04-01.bmp";
    TextFile = "Lamx04-01.txt";
    UseCompiledStage(*this);
}

// The two Changed flags are only read here; AllEquations takes them and retunes the clock or the
// current loop.
void MTachEncoder::StateEquations(double t) {
    // Nearly every stage changes no constant and takes no sample: it needs only the command and
    // the plant, and no stack frame. The other stages go the whole way.
    if (TSample->Changed || CLoop->Changed || Clock->IsSampleTime()) return AllEquations(t);
    V.vC->Value = CommandRpm(*Xfer, *WaveGen) * RpmToRadPerSec;
    DriveMotor(V, *CurrentLoop, t, HoldTime, KT->Value, J->Value);
}

void MTachEncoder::AllEquations(double t) {
    if (TSample->TakeChanged()) Clock->SetTSample(TSample->Value);
    if (CLoop->TakeChanged()) CurrentLoop->SetFreq(CLoop->Value);
    V.vC->Value = CommandRpm(*Xfer, *WaveGen) * RpmToRadPerSec;
    if (Clock->IsSampleTime()) {
        // Res matters only when Use Res? is at index 1.
        V.pF->Value = SampledPosition(V.pM->Value, UseRes->Index == 1, Res->Value);
        if (Feedback->Index == 0) {
            V.vF->Value = V.vM->Value;
        } else {
            // a = 0: backward difference; a = 1: inverse of trapezoidal integration.
            const double d = (V.pF->Value - PreviousPosition) / TSample->Value;
            // The vF on the right is still the previous sample's. With d = 10 and an old vF of 8,
            // a = 1 gives 12, whose average with 8 is 10 again; a = 0.5 gives 11.
            V.vF->Value = d + (d - V.vF->Value) * A->Value;
        }
        // Updated with either feedback, so a switch to differencing does not span several samples.
        PreviousPosition = V.pF->Value;
        V.iC->Value = Controller->Calc(V.vC->Value, V.vF->Value, 0.0);
        // With TCalc = 65 and TSample = 0.00025 the delay is 0.1625 ms.
        HoldTime = t + 0.01 * TCalc->Value * TSample->Value;
        V.vE->Value = Controller->Error;
    }
    DriveMotor(V, *CurrentLoop, t, HoldTime, KT->Value, J->Value);
}
