#include "core/ZvSolver.h"

#include "core/ZvBenchTop.h"
#include "core/ZvModel.h"
#include "core/ZvVar.h"
#include "platform/MessageBoxes.h"

#include <cmath>
#include <new>
#include <utility>

RK::RK(ZvBenchTop* bench, double stepSize, ZvModel* model, int maxOrder)
    : ZvSolver(bench, model), StepSize(stepSize), MaxOrder(maxOrder) {
    bench->AddSolver(this);
    try {
        X0.reset(new double[MaxOrder]());
        KSum.reset(new double[MaxOrder]());
        States.reset(new ZvStateVar*[MaxOrder]());
    } catch (const std::bad_alloc&) {
        MaxOrder = 0;
        ShowFatal("Memory allocation fault in ZvSolver :: ZvSolver");
    }
}

void RK::AddStateVar(ZvStateVar* sv) {
    if (Count > MaxOrder - 1) {
        ShowFatal("Exceeded max order of solver; increase max order and recompile");
        return;
    }
    sv->Value = sv->Initial;
    X0[Count] = sv->Initial;
    KSum[Count] = 0;
    States[Count] = sv;
    ++Count;
}

void RK::Reset() {
    for (int i = 0; i < Count; ++i) {
        States[i]->Value = States[i]->Initial;
        X0[i] = States[i]->Initial;
        KSum[i] = 0;
    }
}

namespace {

// What a run of steps needs from the solver and the bench, read once per run: neither the
// tables nor the stage-object list change while the solver steps.
struct StepFrame {
    ZvStateVar* const* X;
    double* X0;
    double* KSum;
    int N;
    double H;
    ZvModel* Model;
    ZvLibraryClass* const* StageObjects;
    std::size_t StageCount;
    ZvBenchTop* Bench;
    ZvTimeVar* TimeVar;
};

StepFrame FrameOf(RK& rk) {
    const auto& stages = rk.Bench->StageObjects;
    return {rk.States.get(), rk.X0.get(),   rk.KSum.get(), rk.Count, rk.StepSize,
            rk.Model,        stages.data(), stages.size(), rk.Bench, rk.Bench->TimeVar};
}

template <std::size_t... I>
[[gnu::always_inline]] inline void CallEach(ZvLibraryClass* const* o, double at,
                                            std::index_sequence<I...>) {
    (o[I]->Calc(at), ...);
}

// The model, then the stage objects in registration order. With their count a template
// argument each object has a call instruction of its own, whose target the processor then
// predicts every time; the bench's one call in a loop would cycle through them all (0: that loop).
template <int Stages> [[gnu::always_inline]] inline void Evaluate(const StepFrame& f, double at) {
    f.Model->StateEquations(at);
    if constexpr (Stages > 0) {
        CallEach(f.StageObjects, at, std::make_index_sequence<Stages>{});
    } else {
        f.Bench->EvaluateStageObjects(at);
    }
}

// One step over Count states; Count is a template argument when it is small, so the loops over
// the states unroll into straight arithmetic (0: the count is read at run time).
template <int Count, int Stages>
[[gnu::always_inline]] inline void StepOnce(const StepFrame& f, double t) {
    ZvStateVar* const* x = f.X;
    double* const x0 = f.X0;
    double* const kSum = f.KSum;
    const int n = Count > 0 ? Count : f.N;
    const double h = f.H;
    const double halfStep = 0.5 * h;

    // The equations never write a state's value (they force one with SetPending, applied at
    // the end), so the first stage still sees the step's start values and X0 is taken there.
    Evaluate<Stages>(f, t);
    for (int i = 0; i < n; ++i) {
        const double k1 = x[i]->Derivative;
        const double start = x[i]->Value;
        x0[i] = start;
        kSum[i] = k1;
        x[i]->Value = start + halfStep * k1;
    }

    Evaluate<Stages>(f, t + halfStep);
    for (int i = 0; i < n; ++i) {
        const double k2 = x[i]->Derivative;
        kSum[i] += 2 * k2;
        x[i]->Value = x0[i] + halfStep * k2;
    }

    Evaluate<Stages>(f, t + halfStep);
    for (int i = 0; i < n; ++i) {
        const double k3 = x[i]->Derivative;
        kSum[i] += 2 * k3;
        x[i]->Value = x0[i] + h * k3;
    }

    Evaluate<Stages>(f, t + h);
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

template <int Count, int Stages> void RunSteps(const StepFrame& frame, double tEnd) {
    // A copy of its own: the calls in a step cannot reach it, so nothing is read twice.
    const StepFrame f = frame;
    while (f.Bench->Time < tEnd)
        StepOnce<Count, Stages>(f, f.Bench->Time);
}

template <int Count> void RunStepsWithStages(const StepFrame& f, double tEnd) {
    // No built-in model has more than five stage objects.
    switch (f.StageCount) {
    case 1:
        return RunSteps<Count, 1>(f, tEnd);
    case 2:
        return RunSteps<Count, 2>(f, tEnd);
    case 3:
        return RunSteps<Count, 3>(f, tEnd);
    case 4:
        return RunSteps<Count, 4>(f, tEnd);
    case 5:
        return RunSteps<Count, 5>(f, tEnd);
    default:
        return RunSteps<Count, 0>(f, tEnd);
    }
}

} // namespace

void RK::RunUntil(double tEnd) {
    const StepFrame frame = FrameOf(*this);
    // No built-in model has more than six states; larger counts take the general loop.
    switch (Count) {
    case 1:
        return RunStepsWithStages<1>(frame, tEnd);
    case 2:
        return RunStepsWithStages<2>(frame, tEnd);
    case 3:
        return RunStepsWithStages<3>(frame, tEnd);
    case 4:
        return RunStepsWithStages<4>(frame, tEnd);
    case 5:
        return RunStepsWithStages<5>(frame, tEnd);
    case 6:
        return RunStepsWithStages<6>(frame, tEnd);
    default:
        return RunStepsWithStages<0>(frame, tEnd);
    }
}

void RK::Step(double t) {
    StepOnce<0, 0>(FrameOf(*this), t);
}

bool RK::StatesFinite() const {
    for (int i = 0; i < Count; ++i)
        if (!std::isfinite(States[i]->Value)) return false;
    return true;
}
