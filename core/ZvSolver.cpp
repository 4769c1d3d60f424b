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

void RK::RunUntil(double tEnd) {
    while (Bench->Time < tEnd)
        Step(Bench->Time);
}

void RK::Step(double t) {
    const double h = StepSize;
    const double halfStep = 0.5 * h;
    ZvStateVar* const* x = States.get();
    double* x0 = X0.get();
    double* kSum = KSum.get();
    const int n = Count;
    ZvModel* const model = Model;
    // Stage objects cannot register during a step, so the list is read once.
    ZvLibraryClass* const* stageObjects = Bench->StageObjects.data();
    const std::size_t stageCount = Bench->StageObjects.size();
    auto evaluate = [&](double at) {
        model->StateEquations(at);
        for (std::size_t k = 0; k < stageCount; ++k)
            stageObjects[k]->Calc(at);
    };

    for (int i = 0; i < n; ++i)
        x0[i] = x[i]->Value;

    evaluate(t);
    for (int i = 0; i < n; ++i) {
        double k1 = x[i]->Derivative;
        kSum[i] = k1;
        x[i]->Value = x0[i] + 0.5 * h * k1;
    }

    evaluate(t + halfStep);
    for (int i = 0; i < n; ++i) {
        double k2 = x[i]->Derivative;
        kSum[i] += 2 * k2;
        x[i]->Value = x0[i] + 0.5 * h * k2;
    }

    evaluate(t + halfStep);
    for (int i = 0; i < n; ++i) {
        double k3 = x[i]->Derivative;
        kSum[i] += 2 * k3;
        x[i]->Value = x0[i] + h * k3;
    }

    evaluate(t + h);
    for (int i = 0; i < n; ++i) {
        double k4 = x[i]->Derivative;
        kSum[i] += k4;
        x[i]->Value = x0[i] + h * kSum[i] / 6;
    }

    for (int i = 0; i < n; ++i)
        if (x[i]->PendingSet) {
            x[i]->Value = x[i]->Pending;
            x[i]->PendingSet = false;
        }

    if (Bench->TimeVar) Bench->TimeVar->Value = t;
    Bench->AdvanceTime(h);
}

bool RK::StatesFinite() const {
    for (int i = 0; i < Count; ++i)
        if (!std::isfinite(States[i]->Value)) return false;
    return true;
}
