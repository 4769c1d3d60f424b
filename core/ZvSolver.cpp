#include "core/ZvSolver.h"

#include "core/ZvBenchTop.h"
#include "core/ZvModel.h"
#include "core/ZvStepLoop.h"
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

// The model's equations, then the stage objects in registration order, through their base.
// With their count a template argument each object has a call instruction of its own, whose
// target the processor then predicts every time; the bench's one call in a loop would cycle
// through them all (0: that loop).
template <int Stages> struct VirtualStage {
    ZvModel* Model;
    ZvLibraryClass* const* Objects;
    ZvBenchTop* Bench;

    [[gnu::always_inline]] void operator()(double at) const {
        Model->StateEquations(at);
        if constexpr (Stages > 0) {
            CallEach(at, std::make_index_sequence<Stages>{});
        } else {
            Bench->EvaluateStageObjects(at);
        }
    }

    template <std::size_t... I>
    [[gnu::always_inline]] void CallEach(double at, std::index_sequence<I...>) const {
        (Objects[I]->Calc(at), ...);
    }
};

template <int Stages> VirtualStage<Stages> VirtualStageOf(RK& rk) {
    return {rk.Model, rk.Bench->StageObjects.data(), rk.Bench};
}

void RunVirtual(RK& rk, double tEnd) {
    const zv_step::StepFrame f = zv_step::FrameOf(rk);
    // No built-in model has more than five stage objects.
    switch (rk.Bench->StageObjects.size()) {
    case 1:
        return zv_step::RunStepsOfAnyCount(f, VirtualStageOf<1>(rk), tEnd);
    case 2:
        return zv_step::RunStepsOfAnyCount(f, VirtualStageOf<2>(rk), tEnd);
    case 3:
        return zv_step::RunStepsOfAnyCount(f, VirtualStageOf<3>(rk), tEnd);
    case 4:
        return zv_step::RunStepsOfAnyCount(f, VirtualStageOf<4>(rk), tEnd);
    case 5:
        return zv_step::RunStepsOfAnyCount(f, VirtualStageOf<5>(rk), tEnd);
    default:
        return zv_step::RunStepsOfAnyCount(f, VirtualStageOf<0>(rk), tEnd);
    }
}

} // namespace

bool RK::RunsCompiledStage() {
    if (!Compiled) return false;
    // Decided when the list changes (or another compiled stage is set), not at every run.
    if (BoundStage != Compiled.get() || BoundVersion != Bench->StageListVersion) {
        Bound = Compiled->Bind(Bench->StageObjects);
        BoundStage = Compiled.get();
        BoundVersion = Bench->StageListVersion;
    }
    return Bound;
}

void RK::RunUntil(double tEnd) {
    if (RunsCompiledStage()) return Compiled->RunUntil(*this, tEnd);
    RunVirtual(*this, tEnd);
}

void RK::Step(double t) {
    zv_step::StepOnce<0>(zv_step::FrameOf(*this), VirtualStageOf<0>(*this), t);
}

bool RK::StatesFinite() const {
    for (int i = 0; i < Count; ++i)
        if (!std::isfinite(States[i]->Value)) return false;
    return true;
}
