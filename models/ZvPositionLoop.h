#pragma once
// Pieces shared by the two position-loop models: their variables, analyzer and profile
// command, the position and velocity read at each sample, and the motor with its load torque.

class XferMeasurement;
class ZvBenchTop;
class ZvLowPass2;
class ZvStateVar;
class ZvTimeVar;
class ZvVar;
class ZvWave;

struct ZvPositionLoopVars {
    ZvTimeVar* Time;
    ZvVar* vPC;
    // Only the cascade has a velocity loop of its own; null otherwise.
    ZvVar* vC;
    ZvStateVar* vM;
    ZvVar* vE;
    ZvVar* vF;
    ZvStateVar* pM;
    ZvVar* pF;
    ZvVar* pC;
    ZvVar* pE;
    ZvVar* iC;
    ZvVar* iF;
    ZvVar* tD;
    ZvVar* tM;
    ZvVar* tE;
};

// "Time" and the loop variables in the order the scope lists them; vC only when asked for.
ZvPositionLoopVars CreatePositionLoopVars(ZvBenchTop* bench, bool withVelocityCommand);

// The analyzer: largest order 13, order 11, 0.25 ms, 10 RPM of excitation, "Closed" vPC -> vF.
XferMeasurement* CreatePositionAnalyzer(ZvBenchTop* bench);
// "Command Source": a 100 RPM trapezoid move every 0.1 s (0.01 s up, at speed, down).
ZvWave* CreateProfileCommand(ZvBenchTop* bench);

// What both loops keep from one sample to the next.
struct ZvPositionSampleState {
    double PreviousCommand = 0;
    double PreviousPosition = 0;
    double HoldTime = 0;
};

// The first steps of a sample: accumulates the position command, reads the encoder, and
// sets pF, vF and pE. Returns the commanded acceleration.
double SamplePositionLoop(ZvPositionLoopVars& v, ZvPositionSampleState& s, double tSample,
                          double linesPerRev);
// The plant: the held current command reaches the current loop once the calculation delay has
// passed; the load torque adds to the motor's.
void DrivePositionMotor(ZvPositionLoopVars& v, ZvLowPass2& currentLoop, double t, double holdTime,
                        double kt, double j);
