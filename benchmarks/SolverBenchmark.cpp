// Cost of one Runge-Kutta step as the number of state variables grows.

#include "core/ZvModel.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// N decoupled first-order lags: trivial equations, so the step's own overhead dominates.
class ChainModel : public ZvModel {
public:
    explicit ChainModel(int n) : ZvModel("Chain") {
        Solver = new RK(Bench, 1e-5, this, 50);
        new ZvTimeVar(Bench, "Time", "sec", 0.01, 1.0);
        for (int i = 0; i < n; ++i) {
            std::string name = "x";
            name += std::to_string(i);
            States.push_back(new ZvStateVar(Bench, name, "", 1, 0, 1, false, 1.0, false));
        }
    }
    void StateEquations(double) override {
        for (ZvStateVar* x : States)
            x->Derivative = -x->Value;
    }
    std::vector<ZvStateVar*> States;
};

void BM_RkStep(benchmark::State& state) {
    ChainModel model(static_cast<int>(state.range(0)));
    RK& rk = static_cast<RK&>(*model.Solver);
    for (auto _ : state) {
        rk.Step(model.Bench->Time);
        benchmark::DoNotOptimize(model.States.front()->Value);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_RkStep)->Arg(4)->Arg(10)->Arg(50);
