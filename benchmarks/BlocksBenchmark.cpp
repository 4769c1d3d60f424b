// Cost of one stage of each block family: one Calc of a continuous block or the waveform
// source, called through the stage-object base as the bench calls it, or one sample of a
// sampled block as a model calls it.

#include "blocks/Zv2JMech.h"
#include "blocks/ZvContinuous.h"
#include "blocks/ZvSampled.h"
#include "blocks/ZvWave.h"
#include "core/ZvConst.h"
#include "core/ZvModel.h"

#include <benchmark/benchmark.h>

namespace {

// Each benchmark builds its own BenchModel, hangs a block on its bench and hands that block to a
// helper that times one call per iteration. The solver is never stepped, so the loops supply time
// and input themselves. Continuous blocks go through RunStages, sampled filters through RunSamples
// and velocity controllers through RunControllerSamples, while the waveform and sample clock have
// no input to feed and keep their own loops. The model must be built first, because the blocks
// take its bench, or a clock on it, at construction.
class BenchModel : public ZvModel {
public:
    BenchModel() : ZvModel("Blocks") {
        Solver = new RK(Bench, 1e-5, this, 50);
        new ZvTimeVar(Bench, "Time", "sec", 0.01, 1.0);
    }
    // Empty because only the block's own Calc is to be timed; there are no equations around it.
    void StateEquations(double) override {}
};

// The input pointer must aim at the field that the block reads, since it is written before each
// Calc. Feeding it the time gives a ramp, so no two calls see the same input.
void RunStages(benchmark::State& state, ZvLibraryClass* block, double* input) {
    double t = 0;
    for (auto _ : state) {
        *input = t;
        block->Calc(t);
        // A quarter of the 1e-5 s solver step: four calls advance 4 * 2.5e-6 = 1e-5 s, the average
        // pace of the four Runge-Kutta stages.
        t += 2.5e-6;
        // The helper knows no output field of the block, so it makes the compiler treat all memory
        // as read, which keeps the block's writes.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LowPass1Stage(benchmark::State& state) {
    BenchModel model;
    auto* f = new ZvLowPass1(model.Bench, 100, 0);
    RunStages(state, f, &f->In);
}

void BM_LowPass2Stage(benchmark::State& state) {
    BenchModel model;
    auto* f = new ZvLowPass2(model.Bench, 800, 0.707, 0);
    RunStages(state, f, &f->In);
}

void BM_NotchStage(benchmark::State& state) {
    BenchModel model;
    auto* f = new ZvNotch(model.Bench, 100, 0.5, -1, 0.05);
    RunStages(state, f, &f->In);
}

void BM_TwoInertiaStage(benchmark::State& state) {
    BenchModel model;
    auto* m = new Zv2JMech(model.Bench, 0.001, 0.002, 100, 0.5, 1, 0.01, 0.5, 1, 1e-4, 0.01, 0.5, 1,
                           1e-4);
    RunStages(state, m, &m->TorqueM);
}

void BM_WaveStage(benchmark::State& state) {
    BenchModel model;
    auto* w = new ZvWave(model.Bench, static_cast<int>(state.range(0)), 10, 1, 0, 0, 50);
    double t = 0;
    for (auto _ : state) {
        // Calls through the base type, to match the call path of the bench.
        static_cast<ZvLibraryClass*>(w)->Calc(t);
        t += 2.5e-6;
        benchmark::DoNotOptimize(w->Out);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SampleClockStage(benchmark::State& state) {
    BenchModel model;
    // One 0.00025 s period spans 100 calls spaced 2.5e-6 s apart, so the figure averages over
    // whole sample periods.
    auto* clock = new ZvDController(model.Bench, 0.00025);
    ZvLibraryClass* stage = clock;
    double t = 0;
    for (auto _ : state) {
        stage->Calc(t);
        t += 2.5e-6;
        benchmark::DoNotOptimize(clock->SampleFlag);
    }
    state.SetItemsProcessed(state.iterations());
}

// Takes the concrete filter type, as a model does, not the stage base. The loop never calls the
// clock given to the filter, so each iteration is one sample.
template <class Filter> void RunSamples(benchmark::State& state, Filter* f) {
    double x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f->Calc(x));
        x += 1e-3;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DLowPass1Sample(benchmark::State& state) {
    BenchModel model;
    auto* clock = new ZvDController(model.Bench, 0.00025);
    RunSamples(state, new ZvDLowPass1(clock, 100, 0));
}

void BM_DLowPass2Sample(benchmark::State& state) {
    BenchModel model;
    auto* clock = new ZvDController(model.Bench, 0.00025);
    RunSamples(state, new ZvDLowPass2(clock, 100, 0.5, 0));
}

void BM_DNotchSample(benchmark::State& state) {
    BenchModel model;
    auto* clock = new ZvDController(model.Bench, 0.00025);
    RunSamples(state, new ZvDNotch(clock, 100, 0.5, 0));
}

// The gains of the velocity-loop models, read at every sample.
struct Gains {
    // The constants register on the bench that the controller's clock also uses, so the model must
    // outlive both.
    explicit Gains(ZvBenchTop* bench)
        : KVI(new ZvConst(bench, "KVI", "", 100.0, 0.0, 10000.0)),
          KVP(new ZvConst(bench, "KVP", "", 0.72, 0.0, 1000.0)),
          KVD(new ZvConst(bench, "KVD", "", 0.001, 0.0, 0.01)),
          KVFR(new ZvConst(bench, "KVFR", "", 0.5, 0.0, 1.0)),
          FD(new ZvConst(bench, "fD", "Hz", 2000.0, 1.0, 10000.0)) {}
    ZvConst* KVI;
    ZvConst* KVP;
    ZvConst* KVD;
    ZvConst* KVFR;
    ZvConst* FD;
};

template <class Controller> void RunControllerSamples(benchmark::State& state, Controller* c) {
    double feedback = 0;
    for (auto _ : state) {
        double u = c->Calc(10.0, feedback, 0.0);
        // Closes the loop through a first-order lag, so the error changes from sample to sample
        // instead of staying at 10. A steady u of 20 would settle the feedback at 0.05 * 20 / (1 -
        // 0.9) = 10, equal to the command.
        feedback = 0.9 * feedback + 0.05 * u;
        benchmark::DoNotOptimize(u);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DPidSample(benchmark::State& state) {
    BenchModel model;
    auto* clock = new ZvDController(model.Bench, 0.00025);
    Gains g(model.Bench);
    RunControllerSamples(state, new ZvDPid(clock, g.KVI, g.KVP, g.KVD, g.KVFR, g.FD, 20.0, 1.2));
}

void BM_DPiPlusSample(benchmark::State& state) {
    BenchModel model;
    auto* clock = new ZvDController(model.Bench, 0.00025);
    Gains g(model.Bench);
    g.KVFR->SetValueQuiet(0.5);
    RunControllerSamples(state, new ZvDPiPlus(clock, g.KVI, g.KVP, g.KVFR, 20.0, 1.2));
}

void BM_DPiSample(benchmark::State& state) {
    BenchModel model;
    auto* clock = new ZvDController(model.Bench, 0.00025);
    Gains g(model.Bench);
    RunControllerSamples(state, new ZvDPi(clock, g.KVI, g.KVP, 20.0, 1.2));
}

} // namespace

BENCHMARK(BM_LowPass1Stage);
BENCHMARK(BM_LowPass2Stage);
BENCHMARK(BM_NotchStage);
BENCHMARK(BM_TwoInertiaStage);
// Both ends are included, giving nine runs, one for each waveform code from 0 to 8.
BENCHMARK(BM_WaveStage)->DenseRange(0, 8);
BENCHMARK(BM_SampleClockStage);
BENCHMARK(BM_DLowPass1Sample);
BENCHMARK(BM_DLowPass2Sample);
BENCHMARK(BM_DNotchSample);
BENCHMARK(BM_DPidSample);
BENCHMARK(BM_DPiPlusSample);
BENCHMARK(BM_DPiSample);
