// A 16-point sweep of "4-1 Digital PI Controller", 2 simulated seconds per point, on one
// thread, on one thread per processor thread, and on one thread per point. The speed-up is the
// ratio of the times; with fewer threads than points some thread runs two points, so 16 points
// on 15 threads can at best be 8 times faster.

#include "cli/ZvSweep.h"

#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts the CSV's bytes and keeps none, so the benchmark times the points and their order.
class CountingBuffer : public std::streambuf {
public:
    std::size_t Bytes = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override {
        Bytes += static_cast<std::size_t>(n);
        return n;
    }
    int overflow(int c) override {
        ++Bytes;
        return c;
    }
};

void BM_Sweep16PointsOf2s(benchmark::State& state) {
    const std::string jobs = std::to_string(state.range(0));
    const std::vector<std::string> args = {
        "sweep", "4-1 Digital PI Controller", "--vary", "KVP=0.5:2:0.1", "--until", "2", "--jobs",
        jobs};
    CountingBuffer buffer;
    std::ostream csv(&buffer), log(&buffer);
    for (auto _ : state)
        if (batch::SweepCommand(args, csv, log) != 0) state.SkipWithError("the sweep failed");
    state.counters["points_per_s"] =
        benchmark::Counter(16.0 * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["csv_bytes"] = static_cast<double>(buffer.Bytes / state.iterations());
}
BENCHMARK(BM_Sweep16PointsOf2s)
    ->Arg(1)
    ->Arg(static_cast<int>(std::thread::hardware_concurrency()))
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
