// How fast the desktop's run loop advances simulated time with the analyzer measuring, against
// the command line running the same model without rows: the main window headless, its idle
// call made back to back and its 100 ms display timer on the wall clock, in alternating turns
// with batch::Run. Headless the windows draw on no canvas, so the display's own drawing is not
// in the figure. Figures in simulated seconds per wall-clock second.

#include "app/TZvControlPanelF.h"
#include "cli/ZvBatch.h"
#include "core/ZvModel.h"
#include "windows/xfer/TZvXferF.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <streambuf>

namespace {

class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

struct DesktopBench {
    explicit DesktopBench(const char* title) {
        Panel.FormCreate();
        Panel.ChangeModel(FindModel(title));
        Analyzer = dynamic_cast<TZvXferF*>(Panel.CurrentWindows()->Xfers.at(0));
        Panel.SBRunClick();
    }
    // Runs the idle loop for wall seconds; returns the seconds simulated.
    double Turn(double wall) {
        using Clock = std::chrono::steady_clock;
        ZvModel& model = *Panel.CurrentModel();
        const double start = model.GetTime();
        const auto begin = Clock::now();
        auto tick = begin + std::chrono::milliseconds(100);
        for (auto now = begin; now - begin < std::chrono::duration<double>(wall);
             now = Clock::now()) {
            // A finished measurement is started again, so every turn measures.
            if (!Analyzer->IsMeasuring()) Analyzer->StartMeasurement();
            if (now >= tick) {
                Panel.Timer1Timer();
                tick += std::chrono::milliseconds(100);
            }
            Panel.AppIdle();
        }
        return model.GetTime() - start;
    }

    TZvControlPanelF Panel;
    TZvXferF* Analyzer = nullptr;
};

struct CliBench {
    explicit CliBench(const char* title) : Model(LoadModel(FindModel(title))), Out(&Sink) {
        batch::SelectVariables(*Model, {}, Vars);
    }
    double Turn(double span) {
        batch::RunOptions options;
        options.Until = span;
        options.Every = span;
        options.Vars = Vars;
        const double start = Model->Bench->Time;
        batch::Run(*Model, options, Out);
        return Model->Bench->Time - start;
    }

    std::unique_ptr<ZvModel> Model;
    std::vector<ZvVar*> Vars;
    NullBuffer Sink;
    std::ostream Out;
};

// Alternating turns, keeping the best rate of each, so that a machine whose speed varies with
// other work still gives a meaningful ratio.
void DesktopToCli(benchmark::State& state, const char* title, double cliSpan) {
    using Clock = std::chrono::steady_clock;
    DesktopBench desktop(title);
    CliBench cli(title);
    double bestDesktop = 0, bestCli = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const double desktopSpan = desktop.Turn(0.5);
        const auto t1 = Clock::now();
        const double cliRun = cli.Turn(cliSpan);
        const auto t2 = Clock::now();
        bestDesktop =
            std::max(bestDesktop, desktopSpan / std::chrono::duration<double>(t1 - t0).count());
        bestCli = std::max(bestCli, cliRun / std::chrono::duration<double>(t2 - t1).count());
    }
    state.counters["desktop_sim_s_per_s"] = bestDesktop;
    state.counters["cli_sim_s_per_s"] = bestCli;
    state.counters["desktop_to_cli"] = bestDesktop / bestCli;
}

} // namespace

BENCHMARK_CAPTURE(DesktopToCli, MotorFeedback, "13-1 Motor Feedback", 0.1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);
BENCHMARK_CAPTURE(DesktopToCli, DigitalPI, "4-1 Digital PI Controller", 2.0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);
