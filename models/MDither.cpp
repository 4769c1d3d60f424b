/*
 * Runs a third-order recursive low-pass with three equal poles and lets the arithmetic be exact or
 * quantized. StateEquations recomputes the gains when Pole changes and otherwise works only at
 * sample times. The last three outputs are the filter's memory, so quantization and dither in one
 * output feed into the next ones.
 */
#include "models/MDither.h"

#include "blocks/ZvSampled.h"
#include "blocks/ZvWave.h"
#include "core/ZvUtils.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "models/ZvModelParts.h"
#include "models/ZvVelocityLoop.h"

namespace {
// The order must match the Float, Round and Truncate positions in the header, since the switch
// below works on the index.
const char* const QuantizeItems[3] = {"Float", "Round", "Truncate"};
} // namespace

MDither::MDither(const std::string& title) : ZvModel(title) {
    Solver = new RK(Bench, 1e-5, this, 50);
    Pole = new ZvConst(Bench, "Pole", "", 0.85, 0.001, 0.999);
    TSample = new ZvConst(Bench, "TSample", "Sec", 0.001, 0.0001, 100);
    Res = new ZvConst(Bench, "Res", "Counts", 0.001, 1e-07, 100);
    Dither = new ZvConst(Bench, "Dither", "Counts", 0, 0, 10000);
    Quantize = new ZvConst(Bench, "Quantize?", "", QuantizeItems, 3, Float);
    Time = new ZvTimeVar(Bench, "Time", "sec", 0.02, 1.0);
    Input = new ZvVar(Bench, "Input", "", 10, 20, 1.0, true, false);
    Output = new ZvVar(Bench, "Output", "", 10, -20, 1.0, true, false);
    WaveGen = CreateSquareSource(Bench, 1, 10);
    Clock = new ZvDController(Bench, 0.001);
    Scope = CreateMainScope(Bench, TriggerMode::Normal, "Input");
    BitmapFile = "Lamx05-02.bmp";
    TextFile = "Lamx05-02.txt";
    UseCompiledStage(*this);
}

void MDither::StateEquations(double) {
    if (TSample->TakeChanged()) Clock->SetTSample(TSample->Value);
    if (Pole->TakeChanged()) {
        const double p = Pole->Value;
        // The cubed input gain makes the steady-state gain 1. For p = 0.85 the gains are 0.003375,
        // 2.55, 2.1675 and 0.614125, and 1 - 2.55 + 2.1675 - 0.614125 is again 0.003375.
        InputGain = (1 - p) * (1 - p) * (1 - p);
        Gain1 = 3 * p;
        Gain2 = 3 * (p * p);
        Gain3 = p * p * p;
    }
    if (!Clock->IsSampleTime()) return;
    Input->Value = WaveGen->Out;
    const double x = Input->Value;
    const double q = Res->Value;
    const double u = InputGain * x;
    const double a = Gain1 * Y1;
    const double b = Gain2 * Y2;
    const double c = Gain3 * Y3;
    // Each product is quantized on its own, as a fixed-point filter would hold it.
    switch (Quantize->Index) {
    case Truncate:
        // Dither counts in steps of q: 2 with a resolution of 0.001 adds 0.002 on one sample and
        // takes it off on the next.
        Output->Value = Dither->Value * q * DitherSign + FloorToStep(c, q) +
                        ((FloorToStep(a, q) + FloorToStep(u, q)) - FloorToStep(b, q));
        break;
    case Round:
        Output->Value = Dither->Value * q * DitherSign + RoundToStep(c, q) +
                        ((RoundToStep(a, q) + RoundToStep(u, q)) - RoundToStep(b, q));
        break;
    default:
        Output->Value = c + ((a + u) - b);
        break;
    }
    // The oldest value moves first; in the reverse order the new output would fill all three
    // places.
    Y3 = Y2;
    Y2 = Y1;
    Y1 = Output->Value;
    DitherSign = -DitherSign;
}
