/*
 * Creates the plotted variables of a velocity loop and holds item texts for two-way choices.
 */
#include "models/ZvVelocityLoop.h"

#include "core/ZvVar.h"

const char* const FeedbackItems[2] = {"Tach", "Encoder"};
// "No" is item 0 and "Yes" item 1, so the index reads directly as a flag.
const char* const NoYesItems[2] = {"No", "Yes"};

ZvVelocityLoopVars CreateVelocityLoopVars(ZvBenchTop* bench) {
    ZvVelocityLoopVars v;
    v.Time = new ZvTimeVar(bench, "Time", "sec", 0.02, 1.0);
    v.vC = new ZvVar(bench, "vC", "RPM", 10, 20, RadPerSecToRpm, true, false);
    // vM and pM are state variables because DriveMotor writes their derivatives; the others are
    // plain values.
    v.vM = new ZvStateVar(bench, "vM", "RPM", 5, 0, RadPerSecToRpm, false, 0.0, false);
    v.vE = new ZvVar(bench, "vE", "RPM", 5, 0, RadPerSecToRpm, false, false);
    v.vF = new ZvVar(bench, "vF", "RPM", 10, -20, RadPerSecToRpm, true, false);
    v.pM = new ZvStateVar(bench, "pM", "Revs", 1, 0, 6.2831852, false, 0.0, false);
    v.pF = new ZvVar(bench, "pF", "Revs", 1, 0, 57.295780490442965, false, false);
    v.iC = new ZvVar(bench, "iC", "Amps", 5, 0, 1.0, false, false);
    v.iF = new ZvVar(bench, "iF", "Amps", 5, 0, 1.0, false, false);
    v.tM = new ZvVar(bench, "tM", "Nm", 1, 0, 1.0, false, false);
    return v;
}
