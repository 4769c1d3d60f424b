// Cost of the scope's display refresh on a headless canvas: a full redraw of a 401-point
// screen with four traces, and the incremental tick that draws one tick's new samples; and of
// the same screen leaving the window as CSV and as an SVG picture.

#include "core/ZvModel.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "platform/Canvas.h"
#include "platform/SvgCanvas.h"
#include "windows/scope/TZvScopeF.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

class ScopeModel : public ZvModel {
public:
    ScopeModel() : ZvModel("Scope drawing") {
        Solver = new RK(Bench, 1e-5, this, 50);
        new ZvTimeVar(Bench, "Time", "sec", 0.01, 1.0);
        for (int i = 0; i < 4; ++i) {
            std::string name = "v";
            name += std::to_string(i);
            Vars.push_back(new ZvVar(Bench, name, "V", 1, 0, 1.0, true, false));
        }
        Acq = new ScopeAcquisition(Bench, nullptr, 401, 802, "MainScope");
        Window = std::make_unique<TZvScopeF>(*Acq, nullptr);
        Scope = Window.get();
    }
    void StateEquations(double t) override {
        for (std::size_t i = 0; i < Vars.size(); ++i)
            Vars[i]->Value = std::sin(6.2831852 * 50 * t + static_cast<double>(i));
    }
    // Shows the scope on Screen and steps until it holds a full sweep.
    void FillScreen() {
        Scope->SetCanvas(&Screen);
        while (!Acq->SweepPending())
            Advance();
    }
    std::vector<ZvVar*> Vars;
    // The bench's scope, and its window, which goes before the bench.
    ScopeAcquisition* Acq;
    std::unique_ptr<TZvScopeF> Window;
    TZvScopeF* Scope;
    platform::RasterCanvas Screen{400, 320};
};

void BM_ScopeFullRedraw(benchmark::State& state) {
    ScopeModel model;
    model.FillScreen();
    for (auto _ : state) {
        model.Scope->Redraw = true;
        model.Scope->UpdateDisplay();
    }
}
BENCHMARK(BM_ScopeFullRedraw);

// The new segments of one tick: n samples per showing channel, drawn on top of what is there.
void BM_ScopeNewSegments(benchmark::State& state) {
    ScopeModel model;
    model.FillScreen();
    model.Scope->UpdateDisplay();
    const int samples = static_cast<int>(state.range(0));
    for (auto _ : state)
        model.Scope->DrawTraces(0, samples);
    state.SetItemsProcessed(state.iterations() * samples);
}
BENCHMARK(BM_ScopeNewSegments)->Arg(10)->Arg(100);

// Export Data of a full screen: 401 rows of time and four traces.
void BM_ScopeScreenCsv(benchmark::State& state) {
    ScopeModel model;
    while (!model.Acq->SweepPending())
        model.Advance();
    std::ostringstream csv;
    for (auto _ : state) {
        csv.seekp(0);
        model.Scope->WriteScreenData(csv);
        benchmark::DoNotOptimize(csv.tellp());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(csv.tellp()));
}
BENCHMARK(BM_ScopeScreenCsv);

// Export Picture as SVG: the screen drawn again on the vector canvas and the document made.
void BM_ScopeScreenSvg(benchmark::State& state) {
    ScopeModel model;
    model.FillScreen();
    model.Scope->UpdateDisplay();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string svg = platform::SvgDocument(model.Scope->ScreenPicture());
        bytes = svg.size();
        benchmark::DoNotOptimize(svg.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(bytes));
}
BENCHMARK(BM_ScopeScreenSvg);

// Both axis strips of the four-channel screen, sized and drawn, as every full redraw does.
void BM_ScopeAxisStrips(benchmark::State& state) {
    ScopeModel model;
    platform::RasterCanvas canvas(400, 320);
    platform::RasterCanvas values(150, 320);
    platform::RasterCanvas time(550, 20);
    model.Scope->SetCanvas(&canvas);
    model.Scope->PBValueAxis.Canvas = &values;
    model.Scope->PBTimeAxis.Canvas = &time;
    while (!model.Acq->SweepPending())
        model.Advance();
    for (auto _ : state) {
        model.Scope->DrawAxisStrips();
        // The headless canvas keeps every text; a shown one does not.
        values.Texts.clear();
        time.Texts.clear();
    }
}
BENCHMARK(BM_ScopeAxisStrips);

// The refresh that a new sweep brings, strips shown: the screen starts again, the strips only
// when what they show changed.
void BM_ScopeNewSweep(benchmark::State& state) {
    ScopeModel model;
    platform::RasterCanvas values(150, 320);
    platform::RasterCanvas time(550, 20);
    model.Scope->PBValueAxis.Canvas = &values;
    model.Scope->PBTimeAxis.Canvas = &time;
    model.FillScreen();
    model.Scope->UpdateDisplay();
    for (auto _ : state) {
        model.Scope->Acquisition.ScreenRestarted = true;
        model.Scope->UpdateDisplay();
        values.Texts.clear();
        time.Texts.clear();
    }
}
BENCHMARK(BM_ScopeNewSweep);

} // namespace
