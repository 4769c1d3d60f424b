// The analyzer's second method: the stepped sine of SineSweep, run on the selected pair and
// driven by the analyzer's own sample events.

#include "instruments/xfer/XferMeasurement.h"

#include "core/ZvBenchTop.h"
#include "core/ZvSolver.h"
#include "core/ZvVar.h"
#include "platform/MessageBoxes.h"

#include <cmath>
#include <limits>

namespace {

// A result of 0 stands for a bench without a solver; SineSettingsAccepted then sets no limit on
// the reach.
double SolverStep(const ZvBenchTop& bench) {
    return bench.Solver ? bench.Solver->FixedStep() : 0.0;
}

double ShownValue(const ZvXferChannel& c) {
    return c.Var->Value * c.Var->DisplayFactor;
}

} // namespace

void XferMeasurement::SetMethod(XferMethod m) {
    if (m == Method) return;
    // Halting comes before the switch, so Step cannot carry a half-taken noise record into the
    // sine branch or the reverse.
    if (IsMeasuring()) Halt();
    Method = m;
    if (m == XferMethod::Sine && Sine.From == 0 && Sine.To == 0) {
        Sine.From = FreqMin;
        Sine.To = FreqMax;
    }
}

bool XferMeasurement::SineSettingsAccepted(const SineSettings& s) const {
    const double step = SolverStep(Bench);
    // A double has 53 significant bits, so near step * 2^52 neighbouring times are about one step
    // apart. A step of 0.001 gives a reach of about 4.5e12.
    const double reach = step > 0 ? std::ldexp(step, 52) : std::numeric_limits<double>::infinity();
    return SineSweep::Accepted(s, step, Bench.GetTime(), reach);
}

bool XferMeasurement::SetSineSettings(const SineSettings& s) {
    if (!SineSettingsAccepted(s)) return false;
    if (s == Sine) return true;
    if (Method == XferMethod::Sine && IsMeasuring()) Halt();
    Sine = s;
    return true;
}

bool XferMeasurement::StartSine() {
    if (!InputChannel || !OutputChannel) {
        ShowError("Select an input and an output channel");
        Halt();
        return false;
    }
    // The settings are checked again because the verdict depends on the solver step and the
    // present time, which may have moved since they were set.
    if (!SineSettingsAccepted(Sine)) {
        Halt();
        return false;
    }
    // The sweep must be started before its first sample time is read. The state skips Armed, so
    // excitation begins at once.
    Sweep.Start(Sine, SolverStep(Bench), Bench.GetTime());
    MeasureState = Collecting;
    NextSampleInstant = Sweep.NextSampleTime();
    return true;
}

bool XferMeasurement::SineStep(double t) {
    // Step filters out only Halted, so a completed sweep still arrives here.
    if (MeasureState != Collecting) return true;
    if (Sweep.Sample(t, ShownValue(*InputChannel), ShownValue(*OutputChannel))) {
        MeasureState = Complete;
        Notify(OnComplete);
        return true;
    }
    NextSampleInstant = Sweep.NextSampleTime();
    return true;
}
