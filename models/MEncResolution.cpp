/*
 * Shows how encoder resolution and a periodic position error disturb a sampled velocity loop, and
 * what filters do about it. StateEquations chooses between a short path and AllEquations, and both
 * finish in DrivePlant. At a sample, the true position is distorted, quantized and differenced
 * into a velocity, which passes through an optional filter to the PI controller, whose current may
 * pass two more filters. PreviousPosition, pC and HoldTime persist between samples.
 */
#include "models/MEncResolution.h"

#include "blocks/ZvContinuous.h"
#include "blocks/ZvSampled.h"
#include "blocks/ZvWave.h"
#include "core/ZvUtils.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/xfer/XferMeasurement.h"
#include "models/ZvModelParts.h"
#include "models/ZvVelocityLoop.h"

#include <cmath>

namespace {
// 3.1415926/180, not its reciprocal: the positions keep the display factor they always had.
constexpr double PositionDisplay = 0.017453292222222222;
} // namespace

MEncResolution::MEncResolution(const std::string& title) : ZvModel(title) {
    Solver = new RK(Bench, 1e-5, this, 50);
    Res = new ZvConst(Bench, "Res", "Counts/rev", 4000, 100, 1e10);
    KVP = new ZvConst(Bench, "KVP", "", 0.72, 0, 1000);
    KVI = new ZvConst(Bench, "KVI", "", 100, 0, 10000);
    UseFbFilt = new ZvConst(Bench, "Use FbFilt?", "", NoYesItems, 2, 1);
    UseLPF1 = new ZvConst(Bench, "Use LPF1?", "", NoYesItems, 2, 0);
    LPF1 = new ZvConst(Bench, "LPF1", "Hz", 800, 0, 10000);
    UseLPF2 = new ZvConst(Bench, "Use LPF2?", "", NoYesItems, 2, 0);
    LPF2 = new ZvConst(Bench, "LPF2", "Hz", 800, 0, 10000);
    CLoop = new ZvConst(Bench, "CLoop", "Hz", 800, 100, 10000);
    TSample = new ZvConst(Bench, "TSample", "Sec", 0.00025, 0.0001, 100);
    TCalc = new ZvConst(Bench, "TCalc", "%", 65, 0, 95);
    KT = new ZvConst(Bench, "KT", "Nm/Amp", 1.0, 0.1, 10000);
    J = new ZvConst(Bench, "J", "kg-m^2", 0.002, 1e-06, 10000);
    PosErr = new ZvConst(Bench, "Pos Err", "arc-min", 0, -100, 100);
    ErrHarm = new ZvConst(Bench, "Err Harm", "", 2, 0, 64);
    V.Time = new ZvTimeVar(Bench, "Time", "sec", 0.0005, 1.0);
    V.vC = new ZvVar(Bench, "vC", "RPM", 10, 20, RadPerSecToRpm, false, false);
    V.vM = new ZvStateVar(Bench, "vM", "RPM", 10, 20, RadPerSecToRpm, false, 0.0, false);
    V.vE = new ZvVar(Bench, "vE", "RPM", 10, 20, RadPerSecToRpm, false, false);
    V.vF = new ZvVar(Bench, "vF", "RPM", 50, 50, RadPerSecToRpm, true, false);
    vFFilt = new ZvVar(Bench, "vF-Filt", "RPM", 50, 0, RadPerSecToRpm, true, false);
    V.pM = new ZvStateVar(Bench, "pM", "Deg", 1, 0, PositionDisplay, false, 0.0, false);
    V.pF = new ZvVar(Bench, "pF", "Deg", 1, 0, PositionDisplay, false, false);
    pE = new ZvVar(Bench, "pE", "Deg", 1, 0, PositionDisplay, false, false);
    pC = new ZvVar(Bench, "pC", "Deg", 1, 0, PositionDisplay, false, false);
    V.iC = new ZvVar(Bench, "iC", "Amps", 5, 0, 1.0, false, false);
    V.iF = new ZvVar(Bench, "iF", "Amps", 5, -10, 1.0, true, false);
    V.tM = new ZvVar(Bench, "tM", "Nm", 1, 0, 1.0, false, false);
    // CurrentLoop, WaveGen and Clock are the blocks that StageBlocks has to list in this order if
    // it follows the bench.
    CurrentLoop = new ZvLowPass2(Bench, 600, 0.707, 0);
    Xfer = CreateAnalyzer(Bench, 13, 10, 0.0005, VelocityLoopMeasurements);
    WaveGen = CreateSquareSource(Bench, 10, 10);
    Clock = new ZvDController(Bench, 0.001);
    Controller = new ZvDPi(Clock, KVI, KVP, 20.0, 1.2);
    // No constant retunes FeedbackFilter, so it keeps the setting given here, while LPF1 and LPF2
    // reset the two command filters.
    FeedbackFilter = new ZvDLowPass1(Clock, 400, 0);
    CommandFilter1 = new ZvDLowPass1(Clock, 400, 0);
    CommandFilter2 = new ZvDLowPass1(Clock, 400, 0);
    Scope = CreateMainScope(Bench, TriggerMode::Normal, "vF");
    BitmapFile = "Lamx13-01.bmp";
    TextFile = "Lamx13-01.txt";
    UseCompiledStage(*this);
}

// Inline: the plant after the sample runs at every stage.
[[gnu::always_inline]] inline void MEncResolution::DrivePlant(double t) {
    DriveMotor(V, *CurrentLoop, t, HoldTime, KT->Value, J->Value);
    // Compares the ideal position with the motor's true position, not with the encoder reading pF.
    // The controller does not use it.
    pE->Value = pC->Value - V.pM->Value;
}

// Only looks at the Changed flags and leaves TakeChanged to AllEquations. A constant that retunes
// a block there must also be in this test, or its change would wait for the next sample.
void MEncResolution::StateEquations(double t) {
    // Nearly every stage changes no constant and takes no sample: it needs only the command
    // and the plant. The other stages go the whole way.
    if ((TSample->Changed | CLoop->Changed | LPF1->Changed | LPF2->Changed) ||
        Clock->IsSampleTime())
        return AllEquations(t);
    V.vC->Value = CommandRpm(*Xfer, *WaveGen) * RpmToRadPerSec;
    DrivePlant(t);
}

void MEncResolution::AllEquations(double t) {
    if (TSample->TakeChanged()) Clock->SetTSample(TSample->Value);
    if (CLoop->TakeChanged()) CurrentLoop->SetFreq(CLoop->Value);
    if (LPF1->TakeChanged()) CommandFilter1->SetFreq(LPF1->Value);
    if (LPF2->TakeChanged()) CommandFilter2->SetFreq(LPF2->Value);
    V.vC->Value = CommandRpm(*Xfer, *WaveGen) * RpmToRadPerSec;
    if (Clock->IsSampleTime()) {
        // Integrates the command one period at a time: 10 rad/s over 0.00025 s adds 0.0025 rad.
        pC->Value = pC->Value + V.vC->Value * TSample->Value;
        // "Pos Err" is in arc-minutes (1/21600 of a revolution each) and repeats "Err Harm"
        // times per revolution.
        const double e =
            (1.0 / 21600) * PosErr->Value * 2 * 3.1415926 * std::sin(ErrHarm->Value * V.pM->Value);
        // The error is added before quantization, as part of what the encoder sees. At 4000 counts
        // one step is 0.00157 rad, and a Pos Err of 10 swings the reading by 0.00291 rad either
        // way, nearly two steps.
        V.pF->Value = FloorToStep(V.pM->Value + e, 6.2831852 / Res->Value);
        // Differencing magnifies the resolution: a single step of 0.00157 rad within 0.00025 s
        // reads as about 6.28 rad/s, or 60 RPM.
        V.vF->Value = (V.pF->Value - PreviousPosition) / TSample->Value;
        PreviousPosition = V.pF->Value;
        // vFFilt is written whether or not the filter is on, so the controller has a single place
        // to read its feedback from.
        vFFilt->Value = UseFbFilt->Index == 1 ? FeedbackFilter->Calc(V.vF->Value) : V.vF->Value;
        V.iC->Value = Controller->Calc(V.vC->Value, vFFilt->Value, 0.0);
        // Taken from the controller, so vE reflects the filtered feedback and is untouched by the
        // current filters below.
        V.vE->Value = Controller->Error;
        // A filter switched off is not stepped, so it resumes from its old history.
        if (UseLPF1->Index == 1) V.iC->Value = CommandFilter1->Calc(V.iC->Value);
        // With both filters on they work in series, this one taking the first one's output. iC is
        // overwritten, so the motor gets only the filtered current.
        if (UseLPF2->Index == 1) V.iC->Value = CommandFilter2->Calc(V.iC->Value);
        // With TCalc 65 and a period of 0.00025 s this lies 0.0001625 s after the sample.
        HoldTime = t + 0.01 * TCalc->Value * TSample->Value;
    }
    // Runs after the sample so that the plant step sees the new iC and HoldTime.
    DrivePlant(t);
}
