/*
 * Simulates a velocity loop that adds a current proportional to the commanded acceleration to the
 * controller's output. At each clock sample StateEquations selects the velocity feedback,
 * differences the command, runs the inverse filter and the controller, and sums the two currents.
 * DriveMotor then runs at every evaluation with the held command. PreviousPosition and
 * PreviousCommand are the memories behind the two differences, and HoldTime carries the
 * calculation delay.
 */
#include "models/MSingleIntFF.h"

#include "blocks/ZvContinuous.h"
#include "blocks/ZvSampled.h"
#include "blocks/ZvWave.h"
#include "core/ZvVar.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/xfer/XferMeasurement.h"
#include "models/ZvModelParts.h"

MSingleIntFF::MSingleIntFF(const std::string& title) : ZvModel(title) {
    Solver = new RK(Bench, 1e-5, this, 50);
    KVP = new ZvConst(Bench, "KVP", "", 0.72, 0, 1000);
    KVI = new ZvConst(Bench, "KVI", "", 100, 0, 10000);
    KVF = new ZvConst(Bench, "KVF", "%", 0, -100, 100);
    CLoop = new ZvConst(Bench, "CLoop", "Hz", 800, 100, 10000);
    TSample = new ZvConst(Bench, "TSample", "Sec", 0.00025, 0.0001, 100);
    TCalc = new ZvConst(Bench, "TCalc", "%", 65, 0, 95);
    KTEst = new ZvConst(Bench, "KT-Est", "Nm/Amp", 1.0, 0.1, 10);
    JEst = new ZvConst(Bench, "J-Est", "kg-m^2", 0.002, 1e-06, 1);
    KT = new ZvConst(Bench, "KT", "Nm/Amp", 1.0, 0.1, 10);
    J = new ZvConst(Bench, "J", "kg-m^2", 0.002, 1e-06, 1);
    UseInvPC = new ZvConst(Bench, "Use Inv. PC", "", NoYesItems, 2, 0);
    CLoopEst = new ZvConst(Bench, "CLoop-Est", "Hz", 800, 100, 10000);
    Feedback = new ZvConst(Bench, "Feedback", "", FeedbackItems, 2, 1);
    V = CreateVelocityLoopVars(Bench);
    CurrentLoop = new ZvLowPass2(Bench, 600, 0.707, 0);
    Xfer = CreateAnalyzer(Bench, 14, 10, 0.0005, VelocityLoopMeasurements);
    WaveGen = CreateSquareSource(Bench, 10, 10);
    Clock = new ZvDController(Bench, 0.001);
    Controller = new ZvDPi(Clock, KVI, KVP, 20.0, 1.2);
    // Zeros on the estimated current loop cancel its lag; poles at 2 kHz keep it proper.
    InversePC = new ZvDNotch(Clock, 2000, 0.707, 800, 0.707, 0);
    Scope = CreateMainScope(Bench, TriggerMode::Normal, "vC");
    BitmapFile = "Lamx08-01.bmp";
    TextFile = "Lamx08-01.txt";
    UseCompiledStage(*this);
}

void MSingleIntFF::StateEquations(double t) {
    if (TSample->TakeChanged()) Clock->SetTSample(TSample->Value);
    if (CLoop->TakeChanged()) CurrentLoop->SetFreq(CLoop->Value);
    // Only the zeros follow CLoop-Est; the poles stay where the constructor put them.
    if (CLoopEst->TakeChanged()) InversePC->SetZeroFreq(CLoopEst->Value);
    V.vC->Value = CommandRpm(*Xfer, *WaveGen) * RpmToRadPerSec;
    if (Clock->IsSampleTime()) {
        V.pF->Value = V.pM->Value;
        if (Feedback->Index == 0)
            V.vF->Value = V.vM->Value;
        else
            V.vF->Value = (V.pF->Value - PreviousPosition) / TSample->Value;
        // Updated in both feedback modes, so switching to differenced positions starts from the
        // latest sample.
        PreviousPosition = V.pF->Value;
        // A command step of 1 rad/s within 0.00025 s gives 4000 rad/s^2 for that one sample.
        const double aC = (V.vC->Value - PreviousCommand) / TSample->Value;
        PreviousCommand = V.vC->Value;
        // Stepped at every sample so that switching it in finds the filter settled.
        const double aF = InversePC->Calc(aC);
        V.iC->Value = Controller->Calc(V.vC->Value, V.vF->Value, 0.0);
        V.vE->Value = Controller->Error;
        // With KVF = 100, a = 1000, J-Est = 0.002 and KT-Est = 1 the feed-forward adds 2 A.
        const double a = UseInvPC->Index == 1 ? aF : aC;
        // Only the PI part is limited; the feed-forward may take the sum beyond it.
        V.iC->Value = V.iC->Value + 0.01 * KVF->Value * a * JEst->Value / KTEst->Value;
        HoldTime = t + 0.01 * TCalc->Value * TSample->Value;
    }
    // The motor uses the real KT and J, while the feed-forward uses the estimates, so the two sets
    // can be made to disagree.
    DriveMotor(V, *CurrentLoop, t, HoldTime, KT->Value, J->Value);
}
