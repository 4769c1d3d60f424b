#pragma once
// A test model with one driven variable "sig" (what Wave returns at each solver stage) and
// the models' scope: 401 points, 802 samples of history, time at 0.01 s/div, so one sample
// every 2.5e-4 s, 25 solver steps of 1e-5 s. The scope is on the bench without a window; a
// window test attaches one to Acq.

#include "core/ZvChannel.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "support/RecordingSink.h"
#include "support/TestModel.h"

#include <cmath>
#include <functional>

struct ScopeRig {
    static constexpr double StepSize = 1e-5;
    static constexpr double Interval = 0.01 * 10 / 400;

    ScopeRig() {
        Signal = new ZvVar(Model.Bench, "sig", "V", 1, 0, 1.0, true, false);
        Model.Equations = [this](double t) { Signal->Value = Wave(t); };
        Acq = new ScopeAcquisition(Model.Bench, nullptr, 401, 802);
    }

    // Low for 0.02 s, then high for 0.02 s: rising edges at 0.02 + 0.04 k.
    static double Square(double t) { return std::fmod(t, 0.04) < 0.02 ? -1.0 : 1.0; }

    // Advances until a new screen starts (the scope leaves WaitingForTrigger) and returns the
    // time recorded with the sample that started it; -1 when none starts within the limit.
    double RunToNextScreen(int limit = 20000) {
        for (int i = 0; i < limit; ++i) {
            const bool waiting = Acq->AcquireState == ScopeAcquisition::WaitingForTrigger;
            Model.Advance();
            if (waiting && Acq->AcquireState == ScopeAcquisition::Acquiring)
                return TimeAt(Acq->ScreenIndex);
        }
        return -1;
    }
    // Advances until a screen is complete (a sweep is pending); returns the events taken.
    int RunToFullScreen(int limit = 20000) {
        for (int i = 1; i <= limit; ++i) {
            Model.Advance();
            if (Acq->SweepToDraw) return i;
        }
        return -1;
    }
    void Run(int events) {
        for (int i = 0; i < events; ++i)
            Model.Advance();
    }

    double TimeAt(int slot) const { return Acq->TimeChannel->Sample(slot); }
    double SignalAt(int slot) const { return Acq->Channels[0]->Sample(slot); }

    RecordingSink Sink;
    TestModel Model;
    ZvVar* Signal;
    std::function<double(double)> Wave = [](double) { return 0.0; };
    // The bench's.
    ScopeAcquisition* Acq = nullptr;
};
