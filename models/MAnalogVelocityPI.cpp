/*
 * Simulates a motor velocity loop in which a PI controller commands current, a second-order
 * low-pass stands for the current loop, and torque over inertia accelerates the motor.
 * StateEquations computes the whole chain on each call and sets the derivatives of vEInt and vF,
 * the two state variables. Velocities are held in rad/s and shown in RPM through the display
 * factor.
 */
#include "models/MAnalogVelocityPI.h"

#include "blocks/ZvContinuous.h"
#include "blocks/ZvWave.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/xfer/XferMeasurement.h"
#include "models/ZvModelParts.h"
#include "models/ZvVelocityLoop.h"

namespace {
constexpr double CurrentLimit = 20.0;
// The integrator is forced back once the unlimited command passes 1.2 times the limit.
constexpr double ClampThreshold = 24.0;
} // namespace

MAnalogVelocityPI::MAnalogVelocityPI(const std::string& title) : ZvModel(title) {
    Solver = new RK(Bench, 1e-5, this, 50);
    KVP = new ZvConst(Bench, "KVP", "", 0.72, 0, 1000);
    KVI = new ZvConst(Bench, "KVI", "", 100, 0, 10000);
    CLoop = new ZvConst(Bench, "CLoop", "Hz", 800, 100, 2000);
    KT = new ZvConst(Bench, "KT", "n-m/Amp", 1.0, 0.1, 10);
    J = new ZvConst(Bench, "J", "kg-m^2", 0.002, 1e-06, 1);
    Time = new ZvTimeVar(Bench, "Time", "sec", 0.02, 1.0);
    vC = new ZvVar(Bench, "vC", "RPM", 5, 0, RadPerSecToRpm, true, false);
    vE = new ZvVar(Bench, "vE", "RPM", 5, 0, RadPerSecToRpm, false, false);
    vF = new ZvStateVar(Bench, "vF", "RPM", 5, 0, RadPerSecToRpm, true, 0.0, false);
    vEInt = new ZvStateVar(Bench, "vEInt", "", 1, 0, 1.0, false, 0.0, false);
    iC = new ZvVar(Bench, "iC", "Amps", 5, 0, 1.0, false, false);
    iF = new ZvVar(Bench, "iF", "Amps", 5, 0, 1.0, false, false);
    // CurrentLoop is created before the generator, as StageBlocks lists them.
    CurrentLoop = new ZvLowPass2(Bench, 900, 0.707, 0);
    Xfer = CreateAnalyzer(Bench, 13, 12, 0.00025, VelocityLoopMeasurements);
    WaveGen = CreateSquareSource(Bench, 10, 10);
    Scope = CreateMainScope(Bench, TriggerMode::Normal);
    BitmapFile = "SeminarAnalogVelocityPI.bmp";
    UseCompiledStage(*this);
}

void MAnalogVelocityPI::StateEquations(double) {
    if (CLoop->TakeChanged()) CurrentLoop->SetFreq(CLoop->Value);
    vC->Value = CommandRpm(*Xfer, *WaveGen) * RpmToRadPerSec;
    vE->Value = vC->Value - vF->Value;
    vEInt->Derivative = vE->Value;
    const double kvp = KVP->Value;
    const double kvi = KVI->Value;
    double current = (kvi * vEInt->Value + vE->Value) * kvp;
    // With no integral gain the stored integral is cleared, which also keeps the divisions below
    // away from a zero kvi.
    if (kvi == 0) {
        vEInt->SetPending(0);
    } else {
        // Picks the integral that brings the unlimited command back to 24 A: with KVP 0.72, KVI
        // 100 and no error, 33.33 / 100 = 0.333. A zero kvp makes current zero, so this division
        // is not reached.
        if (current > ClampThreshold) vEInt->SetPending((ClampThreshold / kvp - vE->Value) / kvi);
        if (current < -ClampThreshold) vEInt->SetPending((-ClampThreshold / kvp - vE->Value) / kvi);
    }
    // Limiting has to follow the clamp tests, since a current already cut to 20 could never pass
    // 24.
    if (current > CurrentLimit) current = CurrentLimit;
    if (current < -CurrentLimit) current = -CurrentLimit;
    iC->Value = current;
    CurrentLoop->In = current;
    iF->Value = CurrentLoop->Out;
    // 20 A with KT 1 and J 0.002 accelerates the motor at 10000 rad/s per second.
    vF->Derivative = iF->Value * KT->Value / J->Value;
}
