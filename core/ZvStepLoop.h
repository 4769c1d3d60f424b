#pragma once
// The Runge-Kutta step loop, a template over what one stage evaluates: the solver's own
// virtual stage (the model's equations, then the bench's stage objects through their base) or
// a model's compiled stage, whose equations and blocks then compile into the loop.

#include "core/ZvBenchTop.h"
#include "core/ZvSolver.h"
#include "core/ZvVar.h"

#include <type_traits>

namespace zv_step {

// What a run of steps needs from the solver and the bench, read once per run: the tables do
// not change while the solver steps.
struct StepFrame {
    ZvStateVar* const* X;
    double* X0;
    double* KSum;
    int N;
    double H;
    ZvBenchTop* Bench;
    ZvTimeVar* TimeVar;
};

inline StepFrame FrameOf(RK& rk) {
    return {rk.States.get(), rk.X0.get(), rk.KSum.get(),    rk.Count,
            rk.StepSize,     rk.Bench,    rk.Bench->TimeVar};
}

// One step over Count states; Count is a template argument when it is small, so the loops over
// the states unroll into straight arithmetic (0: the count is read at run time). The stage is
// called with the stage time, four times a step.
template <int Count, class Stage>
[[gnu::always_inline]] inline void StepOnce(const StepFrame& f, const Stage& stage, double t) {
    ZvStateVar* const* x = f.X;
    double* const x0 = f.X0;
    double* const kSum = f.KSum;
    const int n = Count > 0 ? Count : f.N;
    const double h = f.H;
    const double halfStep = 0.5 * h;
    double& stageTime = f.Bench->StageTime;

    // The equations never write a state's value (they force one with SetPending, applied at
    // the end), so the first stage still sees the step's start values and X0 is taken there.
    stageTime = t;
    stage(t);
    for (int i = 0; i < n; ++i) {
        const double k1 = x[i]->Derivative;
        const double start = x[i]->Value;
        x0[i] = start;
        kSum[i] = k1;
        x[i]->Value = start + halfStep * k1;
    }

    stageTime = t + halfStep;
    stage(t + halfStep);
    for (int i = 0; i < n; ++i) {
        const double k2 = x[i]->Derivative;
        kSum[i] += 2 * k2;
        x[i]->Value = x0[i] + halfStep * k2;
    }

    stageTime = t + halfStep;
    stage(t + halfStep);
    for (int i = 0; i < n; ++i) {
        const double k3 = x[i]->Derivative;
        kSum[i] += 2 * k3;
        x[i]->Value = x0[i] + h * k3;
    }

    stageTime = t + h;
    stage(t + h);
    for (int i = 0; i < n; ++i) {
        ZvStateVar* const v = x[i];
        const double sum = kSum[i] + v->Derivative;
        kSum[i] = sum;
        // A forced value wins over the integration result of the same step.
        if (v->PendingSet) {
            v->Value = v->Pending;
            v->PendingSet = false;
        } else {
            v->Value = x0[i] + h * sum / 6;
        }
    }

    if (f.TimeVar) f.TimeVar->Value = t;
    f.Bench->AdvanceTime(h);
}

template <int Count, class Stage>
void RunSteps(const StepFrame& frame, const Stage& stageOfRun, double tEnd) {
    // Copies of their own: the calls in a step cannot reach them, so nothing is read twice.
    const StepFrame f = frame;
    const Stage stage = stageOfRun;
    while (f.Bench->Time < tEnd)
        StepOnce<Count>(f, stage, f.Bench->Time);
}

// Calls fn with the state count as a compile-time constant where it is small enough to unroll.
template <class Fn> void WithStateCount(int n, Fn&& fn) {
    // No built-in model has more than six states; larger counts take the general loop.
    switch (n) {
    case 1:
        return fn(std::integral_constant<int, 1>{});
    case 2:
        return fn(std::integral_constant<int, 2>{});
    case 3:
        return fn(std::integral_constant<int, 3>{});
    case 4:
        return fn(std::integral_constant<int, 4>{});
    case 5:
        return fn(std::integral_constant<int, 5>{});
    case 6:
        return fn(std::integral_constant<int, 6>{});
    default:
        return fn(std::integral_constant<int, 0>{});
    }
}

template <class Stage>
void RunStepsOfAnyCount(const StepFrame& f, const Stage& stage, double tEnd) {
    WithStateCount(f.N, [&](auto count) { RunSteps<count.value>(f, stage, tEnd); });
}

} // namespace zv_step
