#pragma once
// What the benchmarks run: a model with its instruments, as the workbench runs it.

#include "core/ZvModel.h"

// Runs the model for span simulated seconds; headless nothing draws, so a completed sweep is
// released at once.
inline void RunWithInstruments(ZvModel& model, double span) {
    const double until = model.GetTime() + span;
    while (model.GetTime() < until) {
        model.Advance();
        model.Bench->ReleaseSweeps();
    }
}
