/*
 * Runs a sampled PID velocity controller against a continuously integrated motor. StateEquations
 * is the entry point and takes a short path that updates only the command and the plant, handing
 * over to AllEquations when a block must be retuned or a sample is due. Both paths end in
 * DriveMotor, which receives the time in HoldTime. PreviousPosition and HoldTime carry information
 * from one sample to later calls.
 */
#include "models/MDigitalPID.h"

#include "blocks/ZvContinuous.h"
#include "blocks/ZvSampled.h"
#include "blocks/ZvWave.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/xfer/XferMeasurement.h"
#include "models/ZvModelParts.h"

MDigitalPID::MDigitalPID(const std::string& title) : ZvModel(title) {
    Solver = new RK(Bench, 1e-5, this, 50);
    KVP = new ZvConst(Bench, "KVP", "", 0.72, 0, 1000);
    KVI = new ZvConst(Bench, "KVI", "", 100, 0, 10000);
    KVD = new ZvConst(Bench, "KVD", "", 0, 0, 0.01);
    KVFR = new ZvConst(Bench, "KVFR", "", 1.0, 0, 1.0);
    FD = new ZvConst(Bench, "fD", "Hz", 2000, 1, 10000);
    CLoop = new ZvConst(Bench, "CLoop", "Hz", 800, 100, 10000);
    TSample = new ZvConst(Bench, "TSample", "Sec", 0.00025, 0.0001, 100);
    TCalc = new ZvConst(Bench, "TCalc", "%", 65, 0, 95);
    KT = new ZvConst(Bench, "KT", "Nm/Amp", 1.0, 0.1, 10);
    J = new ZvConst(Bench, "J", "kg-m^2", 0.002, 1e-06, 1);
    Feedback = new ZvConst(Bench, "Feedback", "", FeedbackItems, 2, 1);
    UseRes = new ZvConst(Bench, "Use Res?", "", NoYesItems, 2, 0);
    Res = new ZvConst(Bench, "Res", "Lines/rev", 1000, 100, 1e10);
    V = CreateVelocityLoopVars(Bench);
    // CurrentLoop, WaveGen and Clock are created in the order StageBlocks gives; Controller hangs
    // on Clock and is not listed there.
    CurrentLoop = new ZvLowPass2(Bench, 600, 0.707, 0);
    Xfer = CreateAnalyzer(Bench, 14, 11, 0.00025, VelocityLoopMeasurements);
    WaveGen = CreateSquareSource(Bench, 10, 10);
    Clock = new ZvDController(Bench, 0.001);
    // The controller receives the constants themselves rather than their values, which is why
    // AllEquations has no retuning step for the gains or fD.
    Controller = new ZvDPid(Clock, KVI, KVP, KVD, KVFR, FD, 20.0, 1.2);
    Scope = CreateMainScope(Bench, TriggerMode::Normal, "vC");
    BitmapFile = "Lamx06-01.bmp";
    TextFile = "Lamx06-01.txt";
    UseCompiledStage(*this);
}

void MDigitalPID::StateEquations(double t) {
    // As in 4-1: an ordinary stage needs only the command and the plant.
    if (TSample->Changed || CLoop->Changed || Clock->IsSampleTime()) return AllEquations(t);
    V.vC->Value = CommandRpm(*Xfer, *WaveGen) * RpmToRadPerSec;
    DriveMotor(V, *CurrentLoop, t, HoldTime, KT->Value, J->Value);
}

// Sets the command before the sample, because the controller reads vC.
void MDigitalPID::AllEquations(double t) {
    if (TSample->TakeChanged()) Clock->SetTSample(TSample->Value);
    if (CLoop->TakeChanged()) CurrentLoop->SetFreq(CLoop->Value);
    V.vC->Value = CommandRpm(*Xfer, *WaveGen) * RpmToRadPerSec;
    if (Clock->IsSampleTime()) {
        V.pF->Value = SampledPosition(V.pM->Value, UseRes->Index == 1, Res->Value);
        if (Feedback->Index == 0)
            V.vF->Value = V.vM->Value;
        else
            V.vF->Value = (V.pF->Value - PreviousPosition) / TSample->Value;
        // Updated in both feedback modes, so that a switch to differenced position starts from the
        // last sample and not from a stale one.
        PreviousPosition = V.pF->Value;
        V.iC->Value = Controller->Calc(V.vC->Value, V.vF->Value, 0.0);
        // TCalc is a percentage of the sample period: 65 % of 0.00025 s puts HoldTime 0.0001625 s
        // after the sample.
        HoldTime = t + 0.01 * TCalc->Value * TSample->Value;
        V.vE->Value = Controller->Error;
    }
    DriveMotor(V, *CurrentLoop, t, HoldTime, KT->Value, J->Value);
}
