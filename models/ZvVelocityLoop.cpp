#include "models/ZvVelocityLoop.h"

#include "blocks/ZvContinuous.h"
#include "core/ZvVar.h"
#include "instruments/scope/TZvScopeF.h"
#include "instruments/wavegen/TZvWaveGenF.h"
#include "instruments/xfer/TZvXferF.h"

#include <cmath>

const char* const FeedbackItems[2] = {"Tach", "Encoder"};
const char* const NoYesItems[2] = {"No", "Yes"};

ZvVelocityLoopVars CreateVelocityLoopVars(ZvBenchTop* bench) {
    ZvVelocityLoopVars v;
    v.Time = new ZvTimeVar(bench, "Time", "sec", 0.02, 1.0);
    v.vC = new ZvVar(bench, "vC", "RPM", 10, 20, RadPerSecToRpm, true, false);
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

TZvXferF* CreateVelocityAnalyzer(platform::Form* owner, ZvBenchTop* bench, int order,
                                 double tSample) {
    auto* xfer = new TZvXferF(owner, 14, bench);
    xfer->SetOrder(order);
    xfer->SetTSample(tSample);
    xfer->SetChannelButton(1, "Closed", "vC", "vF");
    xfer->SetChannelButton(2, "Open", "vE", "vF");
    xfer->AutoFrequency();
    return xfer;
}

TZvWaveGenF* CreateSquareCommand(platform::Form* owner, ZvBenchTop* bench) {
    auto* gen = new TZvWaveGenF(owner, 50, 0, 0, 1, 50, 1, nullptr, bench);
    gen->SetFreqHz(10);
    gen->SetAmplitude(10);
    return gen;
}

TZvScopeF* CreateMainScope(platform::Form* owner, ZvBenchTop* bench, const char* triggerChannel) {
    auto* scope = new TZvScopeF(owner, nullptr, 401, 802, "MainScope", bench);
    scope->SetNormalMode();
    scope->SetTriggerChannel(triggerChannel);
    return scope;
}
