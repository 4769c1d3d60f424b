#pragma once
// An analyzer window on a small model of its own, with canvases for its three plots. The
// model's command u comes from the analyzer while it excites; y is a first-order lag of u with
// its corner at 50 Hz. The solver step and the sample time are binary fractions, so every
// sample and every change of the command falls on a step, and with order 10 the record lasts
// exactly one second: bin k lies at k Hz. The frequency axis runs from 1 Hz to 1000 Hz. The
// window is attached to the measurement after the model has set it up, as the desktop does.

#include "platform/Canvas.h"
#include "windows/xfer/TZvXferF.h"

#include "support/TestModel.h"

#include <complex>
#include <functional>
#include <memory>

struct XferWinRig {
    static constexpr int PlotWidth = 300;
    static constexpr int PlotHeight = 200;

    explicit XferWinRig(int maxOrder = 12, platform::Colour background = platform::White)
        : model(1.0 / 131072), Top(PlotWidth, PlotHeight, background),
          Bottom(PlotWidth, PlotHeight, background), Single(PlotWidth, 2 * PlotHeight, background) {
        U = new ZvVar(model.Bench, "u", "V", 1, 0, 1.0, true, false);
        Y = new ZvStateVar(model.Bench, "y", "V", 1, 0, 1.0, true, 0.0, false);
        M = new XferMeasurement(*model.Bench, maxOrder);
        M->SetTSample(1.0 / 1024);
        M->SetOrder(10);
        M->SetFreqMax(1000);
        M->SetFreqMin(1);
        Window = std::make_unique<TZvXferF>(*M, nullptr);
        X = Window.get();
        X->PBTopScreen.Canvas = &Top;
        X->PBBottomScreen.Canvas = &Bottom;
        X->PBScreen.Canvas = &Single;
        model.Equations = [this](double) {
            U->Value = M->IsExciting() ? M->GetExcitation() : 0.0;
            Y->Derivative = (U->Value - Y->Value) / Tau;
        };
    }

    // Presses Run and advances the model until the measurement is complete.
    bool Measure() {
        X->PressRun();
        for (long events = 0; events < 10'000'000 && M->IsMeasuring(); ++events)
            model.Advance();
        return M->MeasurementComplete();
    }

    // Puts a response straight into a slot's records, as if measured: the input u flat at 1,
    // the output y at h(k) in bin k. A memory slot must have been stored before.
    void Fill(const std::function<std::complex<double>(int)>& h, int slot = 0) {
        ZvXferChannel& in = *M->FindChannel("u");
        ZvXferChannel& out = *M->FindChannel("y");
        for (int k = 0; k < M->Points; ++k) {
            in.Re[slot][k] = 1;
            in.Im[slot][k] = 0;
            out.Re[slot][k] = static_cast<float>(h(k).real());
            out.Im[slot][k] = static_cast<float>(h(k).imag());
        }
        in.Status[slot] = out.Status[slot] = ZvXferChannel::Transformed;
        M->MeasureState = XferMeasurement::Complete;
    }

    // The user shows the current trace.
    void ShowCurrent() {
        X->CBColorCurrent.SetEnabled(true);
        if (!X->CBColorCurrent.Checked) X->CBColorCurrent.UserClick();
    }

    TestModel model;
    platform::RasterCanvas Top;
    platform::RasterCanvas Bottom;
    platform::RasterCanvas Single;
    ZvVar* U;
    ZvStateVar* Y;
    // The bench's measurement and the window attached to it, which goes first.
    XferMeasurement* M;
    std::unique_ptr<TZvXferF> Window;
    TZvXferF* X;
    double Tau = 1 / (6.2831852 * 50);
};
