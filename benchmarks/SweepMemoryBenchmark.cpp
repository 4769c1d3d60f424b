// A sweep whose output dwarfs its memory: four points of "4-1 Digital PI Controller" at every
// solver step for 10 simulated seconds on four threads, 745 MB of CSV into a file in $TMPDIR
// (else /tmp), removed afterwards. Reports the bytes written per second and the process's peak
// resident memory during the sweep (VmHWM after resetting it), which stays near that of one
// run however long the points run.

#include "cli/ZvSweep.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The peak resident set since the last reset, in kB; -1 where /proc does not tell.
long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

void ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_SweepOf745MBInBoundedMemory(benchmark::State& state) {
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path csv =
        std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "zelvo-sweep-benchmark.csv";
    const std::vector<std::string> args = {"sweep",   "4-1 Digital PI Controller",
                                           "--vary",  "KVP=0.5,1,1.5,2",
                                           "--until", std::to_string(state.range(0)),
                                           "--every", "1e-5",
                                           "--jobs",  "4",
                                           "--csv",   csv.string()};
    std::ostringstream out, log;
    long peak = 0;
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        ResetPeakResident();
        if (batch::SweepCommand(args, out, log) != 0) state.SkipWithError("the sweep failed");
        peak = std::max(peak, PeakResidentKb());
        bytes = std::filesystem::file_size(csv);
    }
    std::filesystem::remove(csv);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
    state.counters["peak_rss_MB"] = static_cast<double>(peak) / 1024;
    state.counters["csv_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_SweepOf745MBInBoundedMemory)
    ->Arg(10)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
