// One model of each family run with its compiled stage and with the solver's virtual stage,
// each with its default instruments, in alternating turns.

#include "AlternatingTurns.h"
#include "RunWithInstruments.h"
#include "core/ZvModel.h"
#include "core/ZvSolver.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_CompiledToVirtualStage(benchmark::State& state) {
    constexpr double turn = 0.002;
    const int index = static_cast<int>(state.range(0));
    std::unique_ptr<ZvModel> compiled(LoadModel(index));
    std::unique_ptr<ZvModel> reference(LoadModel(index));
    auto* rk = compiled ? dynamic_cast<RK*>(compiled->Solver) : nullptr;
    auto* referenceRk = reference ? dynamic_cast<RK*>(reference->Solver) : nullptr;
    if (!rk || !referenceRk || !rk->RunsCompiledStage()) {
        state.SkipWithError("no compiled stage");
        return;
    }
    referenceRk->Compiled.reset();
    state.SetLabel(compiled->Title);
    const auto [bestCompiled, bestVirtual] = BestAlternatingTurns(
        state, [&] { RunWithInstruments(*compiled, turn); },
        [&] { RunWithInstruments(*reference, turn); });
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
