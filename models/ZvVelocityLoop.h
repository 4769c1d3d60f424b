#pragma once
// Pieces shared by the velocity-loop models: the motor and feedback variables they all plot,
// the command source that switches to the analyzer while it excites, and the motor.

#include "blocks/ZvContinuous.h"
#include "blocks/ZvWave.h"
#include "core/ZvVar.h"
#include "instruments/xfer/XferMeasurement.h"

#include <cmath>

class ZvBenchTop;

extern const char* const FeedbackItems[2];
extern const char* const NoYesItems[2];

// Internal velocities are rad/s; scopes show RPM.
constexpr double RadPerSecToRpm = 9.549296748407162;
constexpr double RpmToRadPerSec = 6.2831852 / 60;

struct ZvVelocityLoopVars {
    ZvTimeVar* Time;
    ZvVar* vC;
    ZvStateVar* vM;
    ZvVar* vE;
    ZvVar* vF;
    ZvStateVar* pM;
    ZvVar* pF;
    ZvVar* iC;
    ZvVar* iF;
    ZvVar* tM;
};

// "Time" and the nine loop variables, in the order the scope lists them.
ZvVelocityLoopVars CreateVelocityLoopVars(ZvBenchTop* bench);

// Called at every solver stage: inline, so the equations stay straight-line arithmetic.

// The command in RPM: the analyzer's excitation while it measures, else the generator.
inline double CommandRpm(const XferMeasurement& xfer, const ZvWave& gen) {
    return xfer.IsExciting() ? xfer.GetExcitation() : gen.Out;
}

// A quarter of one encoder line, in radians (0.159... is 1 / 6.2831852).
inline double QuarterLine(double linesPerRev) {
    return 1 / (4 * linesPerRev * 0.15915494580678602);
}

// The feedback position: pM itself, or pM floored to a quarter of one encoder line.
inline double SampledPosition(double pM, bool useResolution, double linesPerRev) {
    if (!useResolution) return pM;
    const double q = QuarterLine(linesPerRev);
    return std::floor(pM / q) * q;
}

// The plant after the sample: the held current command reaches the current loop once the
// calculation delay has passed; current, torque and the motor's derivatives follow.
inline void DriveMotor(ZvVelocityLoopVars& v, ZvLowPass2& currentLoop, double t, double holdTime,
                       double kt, double j) {
    if (t >= holdTime) currentLoop.In = v.iC->Value;
    v.iF->Value = currentLoop.Out;
    v.tM->Value = v.iF->Value * kt;
    v.vM->Derivative = v.tM->Value / j;
    v.pM->Derivative = v.vM->Value;
}
