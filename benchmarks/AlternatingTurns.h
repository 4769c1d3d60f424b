#pragma once
// Two pieces of work timed in short alternating turns, keeping the best turn of each: on a
// shared machine two separate benchmarks can run at different processor speeds, the ratio of
// alternating turns does not.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <utility>

// Runs first, then second, once per benchmark iteration; returns their best turns in seconds.
template <class First, class Second>
std::pair<double, double> BestAlternatingTurns(benchmark::State& state, First&& first,
                                               Second&& second) {
    using Clock = std::chrono::steady_clock;
    double bestFirst = 1e9;
    double bestSecond = 1e9;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        first();
        const auto t1 = Clock::now();
        second();
        const auto t2 = Clock::now();
        bestFirst = std::min(bestFirst, std::chrono::duration<double>(t1 - t0).count());
        bestSecond = std::min(bestSecond, std::chrono::duration<double>(t2 - t1).count());
    }
    return {bestFirst, bestSecond};
}
