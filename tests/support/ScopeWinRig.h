#pragma once
// A small model for the scope window's tests: variables "a" (V, scale 5), "b" (no units,
// scale 2) and the hidden "c" (A, scale 1), two constants, and a scope of 101 points with its
// window, made as the desktop makes it, on a 200 x 160 raster canvas. Time runs at 0.01 s/div,
// so one sample every 0.001 s, 100 solver steps of 1e-5 s.

#include "core/ZvBenchTop.h"
#include "core/ZvChannel.h"
#include "core/ZvConst.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "platform/Canvas.h"
#include "support/RecordingSink.h"
#include "support/TestModel.h"
#include "windows/ZvBenchWindows.h"
#include "windows/scope/TZvScopeF.h"

#include <functional>
#include <memory>
#include <string>

// The bench's adjust dialogs as a plain record of what was asked of them.
struct StubForms : ZvConstForms {
    struct Dialog {
        ZvConst* Constant;
        int Row;
        platform::Form Window;
        std::string Value;
    };
    platform::Form* Open(ZvConst& c, int row) override {
        Dialog* d = Prepare(c, row);
        if (!d) return nullptr;
        d->Value = c.ValueText;
        d->Window.Show();
        return &d->Window;
    }
    platform::Form* OpenAt(ZvConst& c, int row, int left, int top) override {
        Dialog* d = Prepare(c, row);
        if (!d) return nullptr;
        d->Window.Move(left, top);
        d->Value = c.ValueText;
        d->Window.Show();
        return &d->Window;
    }
    platform::Form* Find(const ZvConst& c) const override {
        for (const auto& d : Dialogs)
            if (d->Constant == &c) return &d->Window;
        return nullptr;
    }
    void ShowValueText(const ZvConst& c) override {
        for (const auto& d : Dialogs)
            if (d->Constant == &c) d->Value = c.ValueText;
    }
    void HideAll() override {
        for (const auto& d : Dialogs)
            d->Window.Hide();
    }
    Dialog* Prepare(ZvConst& c, int row) {
        ++Requests;
        if (Fail) return nullptr;
        for (const auto& d : Dialogs)
            if (d->Constant == &c) return d.get();
        auto d = std::make_unique<Dialog>();
        d->Constant = &c;
        d->Row = row;
        Dialogs.push_back(std::move(d));
        Dialogs.back()->Window.SetBounds(205, 120, 118, 62);
        return Dialogs.back().get();
    }
    Dialog* Of(const ZvConst* c) const {
        for (const auto& d : Dialogs)
            if (d->Constant == c) return d.get();
        return nullptr;
    }

    std::vector<std::unique_ptr<Dialog>> Dialogs;
    int Requests = 0;
    bool Fail = false;
};

// Records every line the scope draws, on top of rasterising it.
class LineLog : public platform::RasterCanvas {
public:
    using RasterCanvas::RasterCanvas;
    struct Segment {
        int X0, Y0, X1, Y1;
        platform::Colour Colour;
        platform::PenMode Mode;
    };
    std::vector<Segment> Segments;
    int Rectangles = 0;
    void Rectangle(int l, int t, int r, int b) override {
        ++Rectangles;
        RasterCanvas::Rectangle(l, t, r, b);
    }

protected:
    void Line(int x0, int y0, int x1, int y1) override {
        Segments.push_back({x0, y0, x1, y1, PenColour, Mode});
        RasterCanvas::Line(x0, y0, x1, y1);
    }
};

struct ScopeWinRig {
    static constexpr int W = 200;
    static constexpr int H = 160;
    static constexpr int N = 101;

    explicit ScopeWinRig(const std::string& name = "MainScope") {
        Kp = new ZvConst(Model.Bench, "Kp", "", 2, 0.1, 100);
        Bias = new ZvConst(Model.Bench, "Bias", "V", 0, -5, 5);
        A = new ZvVar(Model.Bench, "a", "V", 5, 0, 1.0, true, false);
        B = new ZvVar(Model.Bench, "b", "", 2, 0, 1.0, true, false);
        C = new ZvVar(Model.Bench, "c", "A", 1, 0, 1.0, false, false);
        Model.Equations = [this](double t) {
            A->Value = WaveA(t);
            B->Value = WaveB(t);
            C->Value = t;
        };
        Acq = new ScopeAcquisition(Model.Bench, nullptr, N, 2 * N, name);
        Windows = std::make_unique<ZvBenchWindows>(*Model.Bench, nullptr);
        Scope = Windows->WindowOf(*Acq);
        auto forms = std::make_unique<StubForms>();
        Forms = forms.get();
        Model.Bench->ConstForms = std::move(forms);
        Scope->SetCanvas(&Canvas);
    }

    ZvChannel& Ch(int i) { return *Acq->Channels[i]; }
    // Runs until the scope holds a complete screen waiting to be drawn.
    void RunToFullScreen(int limit = 100000) {
        for (int i = 0; i < limit && !Acq->SweepPending(); ++i)
            Model.Advance();
    }
    // Runs until n more samples have been taken.
    void Samples(int n) {
        for (int i = 0; i < n; ++i)
            Model.Advance();
    }

    RecordingSink Sink;
    LineLog Canvas{W, H};
    TestModel Model;
    ZvConst* Kp;
    ZvConst* Bias;
    ZvVar* A;
    ZvVar* B;
    ZvVar* C;
    std::function<double(double)> WaveA = [](double t) { return 100 * t; };
    std::function<double(double)> WaveB = [](double) { return -3.0; };
    // The bench's, and its window; the windows go before the model.
    ScopeAcquisition* Acq;
    std::unique_ptr<ZvBenchWindows> Windows;
    TZvScopeF* Scope;
    StubForms* Forms;
};
