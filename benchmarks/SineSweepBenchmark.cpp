// A whole stepped-sine measurement as `zelvo-cli bode --sine` takes it: 3-1 from its defaults,
// 30 points from 2 Hz to 500 Hz on the closed loop (12 points per decade), with the default
// settling and integration.

#include "cli/ZvBatch.h"
#include "cli/ZvCommandParts.h"
#include "core/ZvModel.h"
#include "instruments/xfer/XferMeasurement.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

void BM_SineSweepAnalogPi(benchmark::State& state) {
    batch::RecordingSink sink;
    const std::string from = "2", to = "500", perDecade = "12";
    const batch::SineOptions sine{true, &from, &to, &perDecade, nullptr, nullptr};
    std::size_t points = 0;
    for (auto _ : state) {
        std::unique_ptr<ZvModel> model = batch::CreateModel("3-1 PI Controller");
        XferMeasurement* xfer = batch::SetUpAnalyzer(*model, {}, sine);
        if (!xfer || batch::Measure(*model, *xfer, nullptr) != batch::Ok) {
            state.SkipWithError("the sweep did not complete");
            break;
        }
        points = xfer->SinePoints().size();
        benchmark::DoNotOptimize(xfer->SinePoints().back().GainDb);
    }
    state.counters["points"] = static_cast<double>(points);
}

} // namespace

BENCHMARK(BM_SineSweepAnalogPi)->Unit(benchmark::kMillisecond)->Iterations(3);
