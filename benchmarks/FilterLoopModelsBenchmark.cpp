// Cost of one solver step (four evaluations of the equations and stage objects) of the filter,
// feedback-resolution and resonance models, driven by their default commands.

#include "core/ZvModel.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_ModelStep(benchmark::State& state) {
    std::unique_ptr<ZvModel> model(LoadModel(static_cast<int>(state.range(0))));
    if (!model) {
        state.SkipWithError("model not in the catalogue");
        return;
    }
    state.SetLabel(model->Title);
    RK& rk = static_cast<RK&>(*model->Solver);
    for (auto _ : state) {
        rk.Step(model->Bench->Time);
        benchmark::DoNotOptimize(model->Bench->Time);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// Catalogue indexes of "9-1 Analog Filters", "9-2 Digital Filters", "13-1 Motor Feedback" and
// "15-1 Resonance".
BENCHMARK(BM_ModelStep)->Arg(8)->Arg(9)->Arg(10)->Arg(11);
