// A model file against the catalogue model it writes out: the same loop, the same constants,
// the same run with the default instruments. Each iteration simulates 10 ms (1000 solver
// steps); the ratio of the two times is how fast a file model runs. Reading the file is
// measured whole, from the disk to a model ready to run.

#include "AlternatingTurns.h"
#include "core/ZvModel.h"
#include "core/ZvSolver.h"
#include "modelfile/ZvModelFile.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::string Examples = ZELVO_EXAMPLE_MODELS;

std::unique_ptr<ZvModel> FromFile(const std::string& name) {
    std::vector<std::string> errors;
    std::unique_ptr<ZvModel> model = ReadModelFile(Examples + "/" + name, errors);
    if (!model) throw std::runtime_error(errors.empty() ? name : errors[0]);
    return model;
}

void Run(benchmark::State& state, ZvModel& model) {
    double until = 0;
    for (auto _ : state) {
        until += 0.01;
        model.Solver->RunUntil(until);
        benchmark::ClobberMemory();
    }
    // Items are simulated milliseconds.
    state.SetItemsProcessed(state.iterations() * 10);
}

void BM_CompiledModel(benchmark::State& state, const char* title) {
    std::unique_ptr<ZvModel> model(LoadModel(FindModel(title)));
    Run(state, *model);
}

void BM_FileModel(benchmark::State& state, const char* file) {
    std::unique_ptr<ZvModel> model = FromFile(file);
    Run(state, *model);
}

// The two in short alternating turns, the best of each kept: the ratio holds on a machine whose
// speed drifts, where the two benchmarks above may each meet another speed.
void BM_FileToCompiledSpeed(benchmark::State& state, const char* title, const char* file) {
    std::unique_ptr<ZvModel> compiled(LoadModel(FindModel(title)));
    std::unique_ptr<ZvModel> fromFile = FromFile(file);
    constexpr double turn = 0.002;
    double compiledUntil = 0, fileUntil = 0;
    const auto [bestCompiled, bestFile] = BestAlternatingTurns(
        state, [&] { compiled->Solver->RunUntil(compiledUntil += turn); },
        [&] { fromFile->Solver->RunUntil(fileUntil += turn); });
    state.counters["file_to_compiled_speed"] = bestCompiled / bestFile;
}

void BM_ReadModelFile(benchmark::State& state, const char* file) {
    for (auto _ : state) {
        std::unique_ptr<ZvModel> model = FromFile(file);
        benchmark::DoNotOptimize(model.get());
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_CompiledModel, DigitalPi, "4-1 Digital PI Controller");
BENCHMARK_CAPTURE(BM_FileModel, DigitalPi, "4-1-digital-pi-controller.zvm");
BENCHMARK_CAPTURE(BM_CompiledModel, AnalogPi, "3-1 PI Controller");
BENCHMARK_CAPTURE(BM_FileModel, AnalogPi, "3-1-pi-controller.zvm");
BENCHMARK_CAPTURE(BM_FileToCompiledSpeed, DigitalPi, "4-1 Digital PI Controller",
                  "4-1-digital-pi-controller.zvm")
    ->MinTime(1.0);
BENCHMARK_CAPTURE(BM_FileToCompiledSpeed, AnalogPi, "3-1 PI Controller", "3-1-pi-controller.zvm")
    ->MinTime(1.0);
BENCHMARK_CAPTURE(BM_ReadModelFile, DigitalPi, "4-1-digital-pi-controller.zvm")
    ->Unit(benchmark::kMillisecond);
