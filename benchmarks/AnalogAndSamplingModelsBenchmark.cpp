// Cost of one solver step of the analog PI and sampling-effect models, equations, blocks and
// generator included: what each of the 100,000 steps of a simulated second pays.

#include "core/ZvModel.h"
#include "core/ZvSolver.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_ModelStep(benchmark::State& state, const char* title) {
    std::unique_ptr<ZvModel> model(LoadModel(FindModel(title)));
    RK& rk = static_cast<RK&>(*model->Solver);
    for (auto _ : state) {
        rk.Step(model->Bench->Time);
        benchmark::DoNotOptimize(model->Bench->Time);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(BM_ModelStep, AnalogPi, "3-1 PI Controller");
BENCHMARK_CAPTURE(BM_ModelStep, Aliasing, "5-1 Aliasing");
BENCHMARK_CAPTURE(BM_ModelStep, Dither, "5-2 Dither and Limit Cycles");
BENCHMARK_CAPTURE(BM_ModelStep, AnalogVelocityPI, "Seminar--Analog PI Controller");

} // namespace
