// Cost of one simulated millisecond (100 solver steps, 400 evaluations of the equations) of
// the position-loop and velocity-loop variant models, with their default instruments.

#include "core/ZvModel.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Loads a catalogue model by title and advances it 1 ms per iteration through its own solver, so
// state carries over from one iteration to the next. The wrappers below differ only in the title
// they pass, which must match the catalogue.
void RunModel(benchmark::State& state, const char* title) {
    std::unique_ptr<ZvModel> model(LoadModel(FindModel(title)));
    double until = 0;
    for (auto _ : state) {
        // RunUntil takes an absolute time, so the target has to grow; a fixed one would leave
        // nothing to simulate after the first iteration.
        until += 0.001;
        model->Solver->RunUntil(until);
        benchmark::ClobberMemory();
    }
    // Items are solver steps: 0.001 s at 1e-5 s per step is 100.
    state.SetItemsProcessed(state.iterations() * 100);
}

void BM_PdffMillisecond(benchmark::State& state) {
    RunModel(state, "2-1 PI+ Controller");
}

void BM_DistRespMillisecond(benchmark::State& state) {
    RunModel(state, "7-1 Dist. Response of PI Controller");
}

void BM_SingleIntFFMillisecond(benchmark::State& state) {
    RunModel(state, "8-1 Feed-forward");
}

void BM_PosLoopCascadeMillisecond(benchmark::State& state) {
    RunModel(state, "16-1 Cascade Position Loop");
}

void BM_PosLoopPIDMillisecond(benchmark::State& state) {
    RunModel(state, "16-2 PID Position Loop");
}

} // namespace

BENCHMARK(BM_PdffMillisecond);
BENCHMARK(BM_DistRespMillisecond);
BENCHMARK(BM_SingleIntFFMillisecond);
BENCHMARK(BM_PosLoopCascadeMillisecond);
BENCHMARK(BM_PosLoopPIDMillisecond);
