/*
 * Computes a motor's current command directly from position and velocity errors, without an inner
 * velocity controller. At each clock sample the position error is added to ErrorSum, the sum is
 * limited or cleared, and the terms are added up and clipped. The motor is driven at every
 * evaluation from the held result. ErrorSum and ErrorWasPositive carry the integral's state from
 * sample to sample.
 */
#include "models/MPosLoopPID.h"

#include "blocks/ZvContinuous.h"
#include "blocks/ZvSampled.h"
#include "blocks/ZvWave.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/xfer/XferMeasurement.h"
#include "models/ZvModelParts.h"
#include "models/ZvVelocityLoop.h"

MPosLoopPID::MPosLoopPID(const std::string& title) : ZvModel(title) {
    Solver = new RK(Bench, 1e-5, this, 50);
    KPD = new ZvConst(Bench, "KPD", "", 1.1, 0, 1000);
    KPP = new ZvConst(Bench, "KPP", "", 10, 0, 1000);
    KPI = new ZvConst(Bench, "KPI", "", 0, 0, 100);
    IKPISat = new ZvConst(Bench, "IKPISat", "Amps", 3, 0, 20);
    ZeroOnMove = new ZvConst(Bench, "Zero on Move?", "", NoYesItems, 2, 1);
    ZeroOnRev = new ZvConst(Bench, "Zero on Rev?", "", NoYesItems, 2, 1);
    KFV = new ZvConst(Bench, "KFV", "%", 0, -100, 200);
    KFA = new ZvConst(Bench, "KFA", "%", 0, -100, 1000);
    CLoop = new ZvConst(Bench, "CLoop", "Hz", 800, 100, 10000);
    TSample = new ZvConst(Bench, "TSample", "Sec", 0.00025, 0.0001, 100);
    TCalc = new ZvConst(Bench, "TCalc", "%", 60, 0, 95);
    KT = new ZvConst(Bench, "KT", "n-m/Amp", 1.0, 0.1, 10);
    J = new ZvConst(Bench, "J", "kg-m^2", 0.002, 1e-06, 1);
    Res = new ZvConst(Bench, "Res", "lines/rev", 1e10, 6, 2e10);
    V = CreatePositionLoopVars(Bench, false);
    CurrentLoop = new ZvLowPass2(Bench, 600, 0.707, 0);
    Xfer = CreatePositionAnalyzer(Bench);
    CommandSource = CreateProfileCommand(Bench);
    DisturbanceSource = CreateSquareSource(Bench, 10, 0, "Disturbance Source");
    Clock = new ZvDController(Bench, 0.001);
    Scope = CreateMainScope(Bench, TriggerMode::Auto, "vPC");
    BitmapFile = "Lamx16-02.bmp";
    TextFile = "Lamx16-02.txt";
    UseCompiledStage(*this);
}

void MPosLoopPID::StateEquations(double t) {
    if (TSample->TakeChanged()) Clock->SetTSample(TSample->Value);
    if (CLoop->TakeChanged()) CurrentLoop->SetFreq(CLoop->Value);
    V.vPC->Value = CommandRpm(*Xfer, *CommandSource) * RpmToRadPerSec;
    V.tD->Value = DisturbanceSource->Out;
    if (Clock->IsSampleTime()) {
        const double aPC = SamplePositionLoop(V, Sample, TSample->Value, Res->Value);
        // A plain sum, not scaled by the sample period: KPI's effect depends on TSample.
        ErrorSum = ErrorSum + V.pE->Value;
        const double kpi = KPI->Value;
        const double sat = IKPISat->Value;
        // The limit applies to the product of KPI and the sum: with KPI = 10 and IKPISat = 3 the
        // sum stops at 0.3. With KPI = 0 the product is 0 and neither test holds, so nothing is
        // divided by zero.
        if (ErrorSum * kpi > sat) ErrorSum = sat / kpi;
        if (ErrorSum * kpi < -sat) ErrorSum = -sat / kpi;
        // Clears the sum at a sample with a nonzero velocity command, so with this option the
        // integral builds up only while standstill is commanded.
        if (ZeroOnMove->Index == 1 && V.vPC->Value != 0) ErrorSum = 0;
        const bool positive = V.pE->Value > 0;
        if (ZeroOnRev->Index == 1 && positive != ErrorWasPositive) ErrorSum = 0;
        // Updated even when the option is off, so switching it on compares with the latest sample.
        // An error of exactly 0 counts as not positive.
        ErrorWasPositive = positive;
        V.vE->Value = V.vPC->Value - V.vF->Value;
        double iC = KPD->Value * V.vE->Value + KPP->Value * (V.pC->Value - V.pF->Value) +
                    kpi * ErrorSum + 0.01 * KFV->Value * V.vPC->Value +
                    0.01 * KFA->Value * aPC * J->Value / KT->Value;
        // Limits the whole command, feed-forward included, to 20 A either way.
        if (iC > 20) iC = 20;
        if (iC < -20) iC = -20;
        V.iC->Value = iC;
        Sample.HoldTime = t + 0.01 * TCalc->Value * TSample->Value;
    }
    DrivePositionMotor(V, *CurrentLoop, t, Sample.HoldTime, KT->Value, J->Value);
}
