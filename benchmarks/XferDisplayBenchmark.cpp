// Cost of one full redraw of the analyzer's split Bode plots with all five traces shown; the
// curves take one point per column, so it grows with the record only through the bin scan.

#include "core/ZvBenchTop.h"
#include "core/ZvVar.h"
#include "platform/Canvas.h"
#include "windows/xfer/TZvXferF.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

void BM_XferRedraw(benchmark::State& state) {
    const int order = static_cast<int>(state.range(0));
    ZvBenchTop bench;
    new ZvTimeVar(&bench, "Time", "sec", 0.01, 1.0);
    new ZvVar(&bench, "u", "", 1, 0, 1.0, true, false);
    new ZvVar(&bench, "y", "", 1, 0, 1.0, true, false);
    // The bench owns the measurement; the window, made after it, goes first.
    TZvXferF x(*new XferMeasurement(bench, order), nullptr);
    platform::RasterCanvas top(400, 200), bottom(400, 200);
    x.PBTopScreen.Canvas = &top;
    x.PBBottomScreen.Canvas = &bottom;
    for (int slot = 0; slot < TZvXferF::SlotCount; ++slot) {
        if (slot > 0) x.StoreToMemory(slot);
        for (int k = 0; k < x.Measurement.Points; ++k) {
            x.Measurement.InputChannel->Re[slot][k] = 1;
            x.Measurement.InputChannel->Im[slot][k] = 0;
            x.Measurement.OutputChannel->Re[slot][k] =
                static_cast<float>(1 / (1 + 0.01 * k * (slot + 1)));
            x.Measurement.OutputChannel->Im[slot][k] = static_cast<float>(-0.02 * k);
        }
        x.Measurement.InputChannel->Status[slot] = x.Measurement.OutputChannel->Status[slot] =
            ZvXferChannel::Transformed;
        x.TraceBox(slot).SetEnabled(true);
        x.TraceBox(slot).SetChecked(true);
    }
    x.Measurement.MeasureState = XferMeasurement::Complete;

    for (auto _ : state) {
        x.Redraw = true;
        x.UpdateDisplay();
        benchmark::DoNotOptimize(top.Pixel(200, 100));
    }
}

} // namespace

BENCHMARK(BM_XferRedraw)->Arg(10)->Arg(14)->Unit(benchmark::kMicrosecond);
