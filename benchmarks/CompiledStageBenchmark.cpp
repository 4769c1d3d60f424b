// One model of each family run with its compiled stage and with the solver's virtual stage,
// each with its default instruments, in short alternating turns keeping the best turn of each:
// on a shared machine two separate benchmarks can run at different processor speeds, the
// ratio of alternating turns does not.

#include "core/ZvModel.h"
#include "core/ZvSolver.h"
#include "RunWithInstruments.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

void BM_CompiledToVirtualStage(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    constexpr double turn = 0.002;
    const int index = static_cast<int>(state.range(0));
    std::unique_ptr<ZvModel> compiled(LoadModel(index, nullptr));
    std::unique_ptr<ZvModel> reference(LoadModel(index, nullptr));
    auto* rk = compiled ? dynamic_cast<RK*>(compiled->Solver) : nullptr;
    auto* referenceRk = reference ? dynamic_cast<RK*>(reference->Solver) : nullptr;
    if (!rk || !referenceRk || !rk->RunsCompiledStage()) {
        state.SkipWithError("no compiled stage");
        return;
    }
    referenceRk->Compiled.reset();
    state.SetLabel(compiled->Title);
    double bestCompiled = 1e9;
    double bestVirtual = 1e9;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        RunWithInstruments(*compiled, turn);
        const auto t1 = Clock::now();
        RunWithInstruments(*reference, turn);
        const auto t2 = Clock::now();
        bestCompiled = std::min(bestCompiled, std::chrono::duration<double>(t1 - t0).count());
        bestVirtual = std::min(bestVirtual, std::chrono::duration<double>(t2 - t1).count());
    }
    state.counters["compiled_sim_s_per_s"] = turn / bestCompiled;
    state.counters["virtual_sim_s_per_s"] = turn / bestVirtual;
    state.counters["compiled_to_virtual"] = bestVirtual / bestCompiled;
}

} // namespace

// Catalogue indexes: 3-1 (analog loop), 4-1 (sampled velocity loop), 9-1 and 9-2 (filters),
// 13-1 (sensor resolution), 15-1 (resonance), 16-1 (position loop).
BENCHMARK(BM_CompiledToVirtualStage)
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->Arg(9)
    ->Arg(10)
    ->Arg(11)
    ->Arg(12)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
