// Cost of the analyzer's transform of one record, as paid by the first read of a channel.

#include "core/ZvBenchTop.h"
#include "core/ZvVar.h"
#include "instruments/xfer/ZvXferChannel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

void BM_XferTransform(benchmark::State& state) {
    const int order = static_cast<int>(state.range(0));
    ZvBenchTop bench;
    new ZvTimeVar(&bench, "Time", "sec", 0.01, 1.0);
    ZvVar* var = new ZvVar(&bench, "x", "", 1, 0, 1.0, true, false);
    ZvXferChannel channel(var, order);
    std::vector<float> samples(channel.Points);
    for (int i = 0; i < channel.Points; ++i)
        samples[i] = static_cast<float>(std::sin(0.01 * i) + 0.3 * std::cos(0.37 * i));

    // Each pass starts from the same raw record, real samples with a zero imaginary part. The
    // refill runs with the timer paused, so that only RunFFT is measured.
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(samples.begin(), samples.end(), channel.Re[0].get());
        std::fill_n(channel.Im[0].get(), channel.Points, 0.0f);
        // Marked after the arrays are overwritten, so the channel's status matches the fresh
        // samples when RunFFT is called.
        channel.MarkRaw();
        state.ResumeTiming();
        channel.RunFFT(0);
        benchmark::DoNotOptimize(channel.Re[0][1]);
    }
    // Counting samples, not transforms, gives a rate per sample that can be compared between
    // orders 10 and 14.
    state.SetItemsProcessed(state.iterations() * channel.Points);
}

} // namespace

BENCHMARK(BM_XferTransform)->Arg(10)->Arg(14)->Unit(benchmark::kMicrosecond);
