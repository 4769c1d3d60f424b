/*
 * Closes a position loop around a velocity controller and a simulated motor. At each clock sample,
 * SamplePositionLoop works on V and Sample and returns the commanded acceleration; a velocity
 * command and then a current command are formed from these. The motor is driven at every
 * evaluation, with Sample.HoldTime marking the end of the calculation delay. The sampling has to
 * come before the control law, which reads pE and vF.
 */
#include "models/MPosLoopCascade.h"

#include "blocks/ZvContinuous.h"
#include "blocks/ZvSampled.h"
#include "blocks/ZvWave.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/xfer/XferMeasurement.h"
#include "models/ZvModelParts.h"
#include "models/ZvVelocityLoop.h"

#include <limits>

MPosLoopCascade::MPosLoopCascade(const std::string& title) : ZvModel(title) {
    Solver = new RK(Bench, 1e-5, this, 50);
    KP = new ZvConst(Bench, "KP", "mps/m", 250, 0, 1000);
    KVP = new ZvConst(Bench, "KVP", "", 1.2, 0, 1000);
    KVI = new ZvConst(Bench, "KVI", "", 250, 0, 10000);
    KVFR = new ZvConst(Bench, "KVFR", "%", 65, 0, 200);
    KFV = new ZvConst(Bench, "KFV", "%", 0, 0, 200);
    KFA = new ZvConst(Bench, "KFA", "%", 0, 0, 1000);
    CLoop = new ZvConst(Bench, "CLoop", "Hz", 800, 100, 10000);
    TSample = new ZvConst(Bench, "TSample", "Sec", 0.00025, 0.0001, 100);
    TCalc = new ZvConst(Bench, "TCalc", "%", 60, 0, 95);
    KT = new ZvConst(Bench, "KT", "n-m/Amp", 1.0, 0.1, 10);
    J = new ZvConst(Bench, "J", "kg-m^2", 0.002, 1e-06, 1);
    Res = new ZvConst(Bench, "Res", "lines/rev", 1e10, 6, 2e10);
    V = CreatePositionLoopVars(Bench, true);
    KVPFault = NewBlockState(Bench, "KVP fault", 0);
    // The current loop, the two sources and the clock are built in the order StageBlocks lists
    // them; reordering them here needs the same change there.
    CurrentLoop = new ZvLowPass2(Bench, 600, 0.707, 0);
    Xfer = CreatePositionAnalyzer(Bench);
    CommandSource = CreateProfileCommand(Bench);
    DisturbanceSource = CreateSquareSource(Bench, 10, 0, "Disturbance Source");
    Clock = new ZvDController(Bench, 0.001);
    Controller = new ZvDPiPlus(Clock, KVI, KVP, KVFR, 20.0, 1.2);
    Scope = CreateMainScope(Bench, TriggerMode::Auto, "vPC");
    BitmapFile = "Lamx16-01.bmp";
    TextFile = "Lamx16-01.txt";
    UseCompiledStage(*this);
}

void MPosLoopCascade::StateEquations(double t) {
    // At t >= 0 nothing in this method clears the fault, so a NaN set at a sample stays until an
    // evaluation at negative t.
    if (t < 0) KVPFault->Derivative = 0;
    if (TSample->TakeChanged()) Clock->SetTSample(TSample->Value);
    if (CLoop->TakeChanged()) CurrentLoop->SetFreq(CLoop->Value);
    V.vPC->Value = CommandRpm(*Xfer, *CommandSource) * RpmToRadPerSec;
    V.tD->Value = DisturbanceSource->Out;
    if (Clock->IsSampleTime()) {
        const double aPC = SamplePositionLoop(V, Sample, TSample->Value, Res->Value);
        // The acceleration term passes through the velocity controller's KVP, so it is
        // divided by it. A NaN from KVP = 0 would stay in the controller's and the loop's
        // memories, which a reset of the variables keeps; the fault state stops the run
        // instead, and the reset clears it.
        const double kvp = KVP->Value;
        if (kvp == 0) {
            KVPFault->Derivative = std::numeric_limits<double>::quiet_NaN();
        } else {
            // With KFA = 100, aPC = 1000, J = 0.002, KT = 1 and KVP = 1.2 the last term is 1.667
            // rad/s, which a gain of 1.2 turns back into 2 A.
            V.vC->Value = KP->Value * V.pE->Value + 0.01 * KFV->Value * V.vPC->Value +
                          0.01 * KFA->Value * aPC * J->Value / (KT->Value * kvp);
            V.iC->Value = Controller->Calc(V.vC->Value, V.vF->Value, 0.0);
            V.vE->Value = Controller->Error;
            // With TCalc = 60 and TSample = 0.00025 the delay is 0.15 ms.
            Sample.HoldTime = t + 0.01 * TCalc->Value * TSample->Value;
        }
    }
    DrivePositionMotor(V, *CurrentLoop, t, Sample.HoldTime, KT->Value, J->Value);
}
