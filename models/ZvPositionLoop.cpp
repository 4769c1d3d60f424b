/*
 * Supplies what the position-loop models share: variables, analyzer, command profile, sampling and
 * motor. At each sample SamplePositionLoop turns the command and motor position into feedback and
 * error; the model's control law then sets iC, and DrivePositionMotor carries it through the
 * current loop to the derivatives of vM and pM.
 */
#include "models/ZvPositionLoop.h"

#include "blocks/ZvContinuous.h"
#include "blocks/ZvWave.h"
#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "instruments/xfer/XferMeasurement.h"
#include "models/ZvModelParts.h"
#include "models/ZvVelocityLoop.h"

namespace {
const ZvMeasurement PositionMeasurements[1] = {{"Closed", "vPC", "vF", ZvLoopKind::Closed}};
} // namespace

// Creation order sets the scope's order. Without a velocity command vC is null, so code shared by
// both kinds of loop must not dereference it.
ZvPositionLoopVars CreatePositionLoopVars(ZvBenchTop* bench, bool withVelocityCommand) {
    ZvPositionLoopVars v;
    v.Time = new ZvTimeVar(bench, "Time", "sec", 0.005, 1.0);
    v.vPC = new ZvVar(bench, "vPC", "RPM", 50, 0, RadPerSecToRpm, true, false);
    v.vC = withVelocityCommand ? new ZvVar(bench, "vC", "RPM", 50, 0, RadPerSecToRpm, false, false)
                               : nullptr;
    v.vM = new ZvStateVar(bench, "vM", "RPM", 50, 0, RadPerSecToRpm, false, 0.0, false);
    v.vE = new ZvVar(bench, "vE", "RPM", 50, 0, RadPerSecToRpm, false, false);
    v.vF = new ZvVar(bench, "vF", "RPM", 50, 0, RadPerSecToRpm, true, false);
    v.pM = new ZvStateVar(bench, "pM", "Revs", 1, 0, 6.2831852, false, 0.0, false);
    v.pF = new ZvVar(bench, "pF", "Revs", 1, 0, 6.2831852, false, false);
    v.pC = new ZvVar(bench, "pC", "Revs", 1, 0, 6.2831852, false, false);
    v.pE = new ZvVar(bench, "pE", "Revs", 0.2, -0.4, 6.2831852, true, false);
    v.iC = new ZvVar(bench, "iC", "Amps", 5, 0, 1.0, false, false);
    v.iF = new ZvVar(bench, "iF", "Amps", 5, -10, 1.0, true, false);
    v.tD = new ZvVar(bench, "tD", "Nm", 1, 0, 1.0, false, false);
    v.tM = new ZvVar(bench, "tM", "Nm", 1, 0, 1.0, false, false);
    v.tE = new ZvVar(bench, "tE", "Nm", 1, 0, 1.0, false, false);
    return v;
}

XferMeasurement* CreatePositionAnalyzer(ZvBenchTop* bench) {
    auto* xfer = CreateAnalyzer(bench, 13, 11, 0.00025, PositionMeasurements);
    xfer->SetExAmplitude(10);
    return xfer;
}

ZvWave* CreateProfileCommand(ZvBenchTop* bench) {
    auto* gen = CreateGenerator(bench, "Command Source");
    gen->SetAmplitude(100);
    gen->SetFreqHz(10);
    gen->SetWaveform(ZvWave::Trapezoid);
    gen->SetDutyCycle(30);
    return gen;
}

// vPC must hold this sample's command on entry, and tSample must not be zero because both
// differences divide by it. HoldTime is left to the caller.
double SamplePositionLoop(ZvPositionLoopVars& v, ZvPositionSampleState& s, double tSample,
                          double linesPerRev) {
    v.pC->Value = v.pC->Value + v.vPC->Value * tSample;
    // Backward difference, taken before PreviousCommand is overwritten: a rise from 0 to 10 rad/s
    // over 0.001 s gives 10000 rad/s².
    const double aPC = (v.vPC->Value - s.PreviousCommand) / tSample;
    s.PreviousCommand = v.vPC->Value;
    v.pF->Value = FloorToStep(v.pM->Value, QuarterLine(linesPerRev));
    // Velocity inherits the encoder's steps. With 1000 lines a quarter line is about 0.00157 rad,
    // so at 0.001 s vF moves in jumps of about 1.57 rad/s, or 15 RPM.
    v.vF->Value = (v.pF->Value - s.PreviousPosition) / tSample;
    s.PreviousPosition = v.pF->Value;
    v.pE->Value = v.pC->Value - v.pF->Value;
    return aPC;
}

void DrivePositionMotor(ZvPositionLoopVars& v, ZvLowPass2& currentLoop, double t, double holdTime,
                        double kt, double j) {
    // Until holdTime the current loop keeps its earlier input, so a new iC has no effect yet.
    if (t >= holdTime) currentLoop.In = v.iC->Value;
    v.iF->Value = currentLoop.Out;
    v.tE->Value = v.iF->Value * kt;
    // tD is added with its sign, so a load opposing forward motion is negative: tE 2 and tD -0.5
    // leave 1.5 Nm.
    v.tM->Value = v.tE->Value + v.tD->Value;
    v.vM->Derivative = v.tM->Value / j;
    v.pM->Derivative = v.vM->Value;
}
