#pragma once
// A small model with known responses for the analyzer tests. Its command u comes from the
// analyzer while it excites (0 otherwise); from u it forms a first-order low-pass y and a
// gain of two z; s is a sine and c a constant. An internal variable sits between u and y to
// show that the analyzer skips it. The measurement stands on the bench, which owns it.

#include "instruments/xfer/XferMeasurement.h"

#include "support/TestModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

// The command is held from half a sample time before each sample instant to half a sample
// time after it, so the sampled response of the lag 1 / (1 + s tau) is exactly
//   H(z) = (1 - sqrt a) + (1 - a) sqrt(a) z^-1 / (1 - a z^-1),  a = exp(-T / tau).
inline std::complex<double> HeldLowPass(double hz, double tSample, double tau) {
    const double a = std::exp(-tSample / tau);
    const std::complex<double> zInv = std::polar(1.0, -2 * std::numbers::pi * hz * tSample);
    return (1 - std::sqrt(a)) + (1 - a) * std::sqrt(a) * zInv / (1.0 - a * zInv);
}

struct XferTestBench {
    explicit XferTestBench(int maxOrder = 10, double step = 1e-5) : model(step) {
        U = new ZvVar(model.Bench, "u", "V", 1, 0, 1.0, true, false);
        Hidden = new ZvVar(model.Bench, "hidden", "", 1, 0, 1.0, false, true);
        Y = new ZvStateVar(model.Bench, "y", "V", 1, 0, 1.0, true, 0.0, false);
        Z = new ZvVar(model.Bench, "z", "V", 1, 0, 1.0, true, false);
        S = new ZvVar(model.Bench, "s", "RPM", 1, 0, 1.0, true, false);
        C = new ZvVar(model.Bench, "c", "", 1, 0, 1.0, true, false);
        Measurement = new XferMeasurement(*model.Bench, maxOrder);
        model.Equations = [this](double t) {
            bool exciting = Measurement->IsExciting();
            if (exciting) ++ExcitingEvaluations;
            U->Value = exciting ? Measurement->GetExcitation() : 0.0;
            Y->Derivative = (U->Value - Y->Value) / Tau;
            Z->Value = 2 * U->Value;
            S->Value = SineAmplitude * std::sin(6.2831852 * SineHz * t);
            C->Value = 1.0;
        };
    }

    // Runs events until the analyzer is idle again; false if it never gets there.
    bool RunMeasurement() {
        for (long events = 0; events < 10'000'000; ++events) {
            if (!Measurement->IsMeasuring()) return true;
            model.Advance();
        }
        return false;
    }
    // Advances simulated time without the analyzer (the bench alone would jump a million s).
    void RunFor(double seconds) { model.Solver->RunUntil(model.Bench->Time + seconds); }
    double Now() const { return model.Bench->Time; }

    TestModel model;
    ZvVar* U;
    ZvVar* Hidden;
    ZvStateVar* Y;
    ZvVar* Z;
    ZvVar* S;
    ZvVar* C;
    XferMeasurement* Measurement = nullptr;
    double Tau = 1 / (6.2831852 * 50);
    double SineAmplitude = 3.0;
    double SineHz = 62.5;
    long ExcitingEvaluations = 0;
};
