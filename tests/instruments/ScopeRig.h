#pragma once
// A test model with one driven variable "sig" (what Wave returns at each solver stage) and
// the models' scope acquisition: 401 points, 802 samples of history, time at 0.01 s/div, so
// one sample every 2.5e-4 s, 25 solver steps of 1e-5 s. The acquisition stands alone on the
// bench unless the scope window is asked for, which then owns it.

#include "core/ZvChannel.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/scope/TZvScopeF.h"
#include "support/EngineOnBench.h"
#include "support/RecordingSink.h"
#include "support/TestModel.h"

#include <cmath>
#include <functional>
#include <memory>

struct ScopeRig {
    static constexpr double StepSize = 1e-5;
    static constexpr double Interval = 0.01 * 10 / 400;
    enum Owner { Alone, InWindow };

    explicit ScopeRig(Owner owner = Alone) {
        Signal = new ZvVar(Model.Bench, "sig", "V", 1, 0, 1.0, true, false);
        Model.Equations = [this](double t) { Signal->Value = Wave(t); };
        if (owner == InWindow) {
            Scope = new TZvScopeF(nullptr, nullptr, 401, 802, "MainScope", Model.Bench);
            Acq = &Scope->Acquisition;
        } else {
            Own = std::make_unique<ScopeAcquisition>(Model.Bench, nullptr, 401, 802);
            Acq = Own.get();
            Model.Bench->AddScope(new EngineOnBench<ScopeAcquisition>(*Own));
        }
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
    // Before the model: the bench goes first, with the sampler that refers to the acquisition.
    std::unique_ptr<ScopeAcquisition> Own;
    TestModel Model;
    ZvVar* Signal;
    std::function<double(double)> Wave = [](double) { return 0.0; };
    TZvScopeF* Scope = nullptr;
    ScopeAcquisition* Acq = nullptr;
};
