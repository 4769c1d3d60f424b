// Simulated seconds per wall-clock second of "4-1 Digital PI Controller" with its scope running,
// beside the same equations written as one flat loop over plain doubles (the physical limit of
// this machine), the ratio of the two, and the cost of one Bode measurement of the model at
// order 14.

#include "AlternatingTurns.h"
#include "RunWithInstruments.h"
#include "core/ZvMath.h"
#include "core/ZvModel.h"
#include "instruments/xfer/XferMeasurement.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr double Chunk = 0.01;
const char* const Title = "4-1 Digital PI Controller";

void BM_TachEncoderWithScope(benchmark::State& state) {
    std::unique_ptr<ZvModel> model(LoadModel(FindModel(Title)));
    double simulated = 0;
    for (auto _ : state) {
        const double start = model->GetTime();
        RunWithInstruments(*model, Chunk);
        simulated += model->GetTime() - start;
    }
    state.counters["sim_s_per_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}

// The model's equations over plain doubles, inlined: square command, sampled PI with anti-wind-up
// and calculation delay, encoder feedback, second-order current loop, motor. The constants are
// runtime values, as they are on the workbench, where the user may change any of them. It uses
// every shortcut the engine's blocks use (the same floor, the command kept for a repeated time),
// so the ratio measures the engine's structure and nothing else.
struct FlatTachEncoder {
    double h = 1e-5;
    double kvp = 0.72, kvi = 100, tSample = 0.00025, tCalc = 65, kt = 1, j = 0.002;
    double sat = 20, windup = 1.2;
    double freqHz = 10, amplitude = 10, phaseCycles = 0;
    double twoZetaW = 0.707 * 2.0 * 800 * 2.0 * 3.1415926;
    double wSquared = std::pow(800 * 2.0 * 3.1415926, 2.0);

    double x[4] = {0, 0, 0, 0}; // vM, pM, current loop output, its rate
    double time = 0, nextSample = 0, hold = 0, previousPosition = 0;
    double vF = 0, iC = 0, integral = 0, loopIn = 0, vC = 0, commandTime = -1;
    bool sampleFlag = false;

    void Equations(double t, const double* s, double* d) {
        // Stages that share a time share the command, as the engine's waveform block does.
        if (t != commandTime) {
            const double x = t * freqHz + phaseCycles;
            const double p = x - FloorOf(x);
            vC = (p < 0.5 ? amplitude : -amplitude) * (6.2831852 / 60);
            commandTime = t;
        }
        if (sampleFlag) {
            const double pF = s[1];
            vF = (pF - previousPosition) / tSample;
            previousPosition = pF;
            const double error = vC - vF;
            integral = integral + error * tSample * kvi;
            double u = (error + integral) * kvp;
            if (u > sat * windup)
                integral = sat * windup / kvp - error;
            else if (u < -sat * windup)
                integral = -sat * windup / kvp - error;
            iC = u > sat ? sat : (u < -sat ? -sat : u);
            hold = t + 0.01 * tCalc * tSample;
        }
        if (t >= hold) loopIn = iC;
        const double iF = s[2];
        d[0] = iF * kt / j;
        d[1] = s[0];
        d[2] = s[3];
        d[3] = (loopIn - s[2]) * wSquared - twoZetaW * s[3];
        // The sample clock runs after the equations at each stage, as a stage object does.
        if (nextSample <= t) {
            sampleFlag = true;
            nextSample += tSample;
        } else {
            sampleFlag = false;
        }
    }

    void Step() {
        double x0[4], k[4], sum[4], s[4];
        for (int i = 0; i < 4; ++i)
            x0[i] = s[i] = x[i];
        Equations(time, s, k);
        for (int i = 0; i < 4; ++i) {
            sum[i] = k[i];
            s[i] = x0[i] + 0.5 * h * k[i];
        }
        Equations(time + 0.5 * h, s, k);
        for (int i = 0; i < 4; ++i) {
            sum[i] += 2 * k[i];
            s[i] = x0[i] + 0.5 * h * k[i];
        }
        Equations(time + 0.5 * h, s, k);
        for (int i = 0; i < 4; ++i) {
            sum[i] += 2 * k[i];
            s[i] = x0[i] + h * k[i];
        }
        Equations(time + h, s, k);
        for (int i = 0; i < 4; ++i)
            x[i] = x0[i] + h * (sum[i] + k[i]) / 6;
        time += h;
    }
};

void BM_TachEncoderFlatLoop(benchmark::State& state) {
    FlatTachEncoder flat;
    // Keeps the compiler from folding the constants into the loop.
    benchmark::DoNotOptimize(&flat);
    double simulated = 0;
    for (auto _ : state) {
        const double start = flat.time;
        while (flat.time < start + Chunk)
            flat.Step();
        simulated += flat.time - start;
        benchmark::DoNotOptimize(flat.x[0]);
    }
    state.counters["sim_s_per_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}

// The engine against the flat loop in short turns, keeping the best turn of each: on a machine
// shared with other work the two separate benchmarks above can run at different speeds of the
// processor, which this ratio does not.
void BM_TachEncoderEngineToFlatRatio(benchmark::State& state) {
    constexpr double turn = 0.002;
    std::unique_ptr<ZvModel> model(LoadModel(FindModel(Title)));
    FlatTachEncoder flat;
    benchmark::DoNotOptimize(&flat);
    const auto [bestEngine, bestFlat] = BestAlternatingTurns(
        state, [&] { RunWithInstruments(*model, turn); },
        [&] {
            const double start = flat.time;
            while (flat.time < start + turn)
                flat.Step();
            benchmark::DoNotOptimize(flat.x[0]);
        });
    state.counters["engine_sim_s_per_s"] = turn / bestEngine;
    state.counters["flat_sim_s_per_s"] = turn / bestFlat;
    state.counters["engine_to_flat"] = bestFlat / bestEngine;
}

void BM_TachEncoderBodeOrder14(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<ZvModel> model(LoadModel(FindModel(Title)));
        auto* xfer = dynamic_cast<XferMeasurement*>(model->Bench->Xfers.front());
        xfer->SetOrder(14);
        xfer->Start();
        while (!xfer->MeasurementComplete()) {
            model->Advance();
            model->Bench->ReleaseSweeps();
        }
        benchmark::DoNotOptimize(xfer->BinGain(0, 1));
    }
}

} // namespace

BENCHMARK(BM_TachEncoderWithScope)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TachEncoderFlatLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TachEncoderEngineToFlatRatio)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TachEncoderBodeOrder14)->Unit(benchmark::kMillisecond);
