#include "core/ZvSolver.h"

#include "core/ZvBenchTop.h"
#include "core/ZvModel.h"
#include "core/ZvVar.h"
#include "platform/MessageBoxes.h"

#include <cmath>
#include <new>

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
    ZvLibraryClass* const* FirstStage;
    ZvLibraryClass* const* LastStage;
    ZvBenchTop* Bench;
};

StepFrame FrameOf(RK& rk) {
    const auto& stages = rk.Bench->StageObjects;
    return {rk.States.get(), rk.X0.get(),       rk.KSum.get(),
            rk.Count,        rk.StepSize,       rk.Model,
            stages.data(),   stages.data() + stages.size(), rk.Bench};
}

[[gnu::always_inline]] inline void Evaluate(const StepFrame& f, double at) {
    f.Model->StateEquations(at);
    for (ZvLibraryClass* const* o = f.FirstStage; o != f.LastStage; ++o)
        (*o)->Calc(at);
}

// One step over Count states; Count is the template argument when it is small, so the loops
// over the states unroll into straight arithmetic (0: the count is read at run time).
template <int Count> [[gnu::always_inline]] inline void StepOnce(const StepFrame& f, double t) {
    ZvStateVar* const* x = f.X;
    double* const x0 = f.X0;
    double* const kSum = f.KSum;
    const int n = Count > 0 ? Count : f.N;
    const double h = f.H;
    const double halfStep = 0.5 * h;

    // The equations never write a state's value (they force one with SetPending, applied at
    // the end), so the first stage still sees the step's start values and X0 is taken there.
    Evaluate(f, t);
    for (int i = 0; i < n; ++i) {
        const double k1 = x[i]->Derivative;
        const double start = x[i]->Value;
        x0[i] = start;
        kSum[i] = k1;
        x[i]->Value = start + halfStep * k1;
    }

    Evaluate(f, t + halfStep);
    for (int i = 0; i < n; ++i) {
        const double k2 = x[i]->Derivative;
        kSum[i] += 2 * k2;
        x[i]->Value = x0[i] + halfStep * k2;
    }

    Evaluate(f, t + halfStep);
    for (int i = 0; i < n; ++i) {
        const double k3 = x[i]->Derivative;
        kSum[i] += 2 * k3;
        x[i]->Value = x0[i] + h * k3;
    }

    Evaluate(f, t + h);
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

    if (ZvTimeVar* const tv = f.Bench->TimeVar) tv->Value = t;
    f.Bench->AdvanceTime(h);
}

template <int Count> void RunSteps(const StepFrame& f, double tEnd) {
    while (f.Bench->Time < tEnd)
        StepOnce<Count>(f, f.Bench->Time);
}

} // namespace

void RK::RunUntil(double tEnd) {
    const StepFrame frame = FrameOf(*this);
    // The built-in models have between two and twelve states.
    switch (Count) {
    case 1: return RunSteps<1>(frame, tEnd);
    case 2: return RunSteps<2>(frame, tEnd);
    case 3: return RunSteps<3>(frame, tEnd);
    case 4: return RunSteps<4>(frame, tEnd);
    case 5: return RunSteps<5>(frame, tEnd);
    case 6: return RunSteps<6>(frame, tEnd);
    case 7: return RunSteps<7>(frame, tEnd);
    case 8: return RunSteps<8>(frame, tEnd);
    default: return RunSteps<0>(frame, tEnd);
    }
}

void RK::Step(double t) {
    StepOnce<0>(FrameOf(*this), t);
}

bool RK::StatesFinite() const {
    for (int i = 0; i < Count; ++i)
        if (!std::isfinite(States[i]->Value)) return false;
    return true;
}
