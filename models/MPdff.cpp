/*
 * Simulates a motor velocity loop: the constructor builds the constants, blocks and instruments,
 * and StateEquations then computes the loop at a given time. Its clocked branch differences the
 * position, runs the controller and writes the current loop's input. The motor equations after it
 * run at each evaluation and set the derivatives of vM and pM. PreviousPosition carries the
 * position from one sample to the next.
 */
#include "models/MPdff.h"

#include "blocks/ZvContinuous.h"
#include "blocks/ZvSampled.h"
#include "blocks/ZvWave.h"
#include "core/ZvVar.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/xfer/XferMeasurement.h"
#include "models/ZvModelParts.h"

MPdff::MPdff(const std::string& title) : ZvModel(title) {
    Solver = new RK(Bench, 1e-5, this, 50);
    KVP = new ZvConst(Bench, "KVP", "", 0.72, 0, 100);
    KVI = new ZvConst(Bench, "KVI", "", 100, 0, 10000);
    KVFR = new ZvConst(Bench, "KVFR", "%", 65, -100, 200);
    KT = new ZvConst(Bench, "KT", "Nm/Amp", 1.0, 0.1, 10);
    J = new ZvConst(Bench, "J", "kg-m^2", 0.002, 0.0001, 0.01);
    TSample = new ZvConst(Bench, "TSample", "sec", 0.00025, 1e-05, 0.01);
    V = CreateVelocityLoopVars(Bench);
    // Unlike the other velocity loops, the sampled position is shown in revolutions.
    V.pF->Scale = 10;
    V.pF->Offset = -20;
    V.pF->DisplayFactor = 0.15915494580678602;
    CurrentLoop = new ZvLowPass2(Bench, 800, 0.707, 0);
    Xfer = CreateAnalyzer(Bench, 13, 10, 0.0005, {});
    WaveGen = CreateSquareSource(Bench, 4, 10);
    Clock = new ZvDController(Bench, TSample->Value);
    Controller = new ZvDPiPlus(Clock, KVI, KVP, KVFR, 20.0, 1.2);
    Scope = CreateMainScope(Bench, TriggerMode::Normal, "vC");
    BitmapFile = "Lamx02-01.bmp";
    TextFile = "Lamx02-01.txt";
    UseCompiledStage(*this);
}

void MPdff::StateEquations(double) {
    V.vC->Value = CommandRpm(*Xfer, *WaveGen) * RpmToRadPerSec;
    if (TSample->TakeChanged()) Clock->SetTSample(TSample->Value);
    if (Clock->IsSampleTime()) {
        V.pF->Value = V.pM->Value;
        V.vF->Value = (V.pM->Value - PreviousPosition) / TSample->Value;
        // Stored only after the difference is taken: a move of 0.025 rad in 0.00025 s gives vF =
        // 100 rad/s.
        PreviousPosition = V.pM->Value;
        V.iC->Value = Controller->Calc(V.vC->Value, V.vF->Value, 0.0);
        V.vE->Value = Controller->Error;
        // The input is written only here, so it holds its value between samples.
        CurrentLoop->In = V.iC->Value;
    }
    V.iF->Value = CurrentLoop->Out;
    V.tM->Value = V.iF->Value * KT->Value;
    V.vM->Derivative = V.tM->Value / J->Value;
    V.pM->Derivative = V.vM->Value;
}
