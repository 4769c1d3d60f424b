/*
 * Passes one sampled command through three digital filters side by side so that their outputs can
 * be compared. StateEquations first hands changed constants to the clock and filters, then
 * refreshes the command, and runs the filters only when Clock reports a sample time. Between
 * samples the sampled input and the three outputs keep their last values, while vC goes on
 * following the source.
 */
#include "models/MDigitalFilters.h"

#include "blocks/ZvSampled.h"
#include "blocks/ZvWave.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/xfer/XferMeasurement.h"
#include "models/ZvModelParts.h"
#include "models/ZvVelocityLoop.h"

MDigitalFilters::MDigitalFilters(const std::string& title) : ZvModel(title) {
    Solver = new RK(Bench, 5e-5, this, 50);
    OnePoleFreq = new ZvConst(Bench, "1-Pole Freq", "Hz", 45, 0, 10000);
    TwoPoleFreq = new ZvConst(Bench, "2-Pole Freq", "Hz", 45, 0, 10000);
    TwoPoleZeta = new ZvConst(Bench, "2-Pole Zeta", "", 0.707, 0, 10);
    NotchFreq = new ZvConst(Bench, "Notch Freq", "Hz", 45, 0, 10000);
    NotchZeta = new ZvConst(Bench, "Notch Zeta", "", 0.707, 0, 10);
    TSample = new ZvConst(Bench, "TSample", "", 0.001, 0.0001, 0.1);
    // Unlike the loop models, the clock and its filters come before the variables.
    Clock = new ZvDController(Bench, 0.001);
    // The filters are built on Clock, not on Bench, so Clock must exist first. StageBlocks
    // accordingly lists the clock and the generator but none of the filters.
    LowPass1 = new ZvDLowPass1(Clock, 100, 0);
    LowPass2 = new ZvDLowPass2(Clock, 100, 0.707, 0);
    NotchFilter = new ZvDNotch(Clock, 100, 0.707, 0);
    Time = new ZvTimeVar(Bench, "Time", "sec", 0.01, 1.0);
    vSample = new ZvVar(Bench, "vSample", "volts", 1, 0, 1.0, true, false);
    vLP1 = new ZvVar(Bench, "vLP1", "volts", 1, 0, 1.0, true, false);
    vLP2 = new ZvVar(Bench, "vLP2", "volts", 1, 0, 1.0, false, false);
    vNotch = new ZvVar(Bench, "vNotch", "volts", 1, 0, 1.0, false, false);
    vC = new ZvVar(Bench, "vC", "volts", 1, 0, 1.0, false, false);
    // No measurement preset: the first two variables are selected.
    Xfer = CreateAnalyzer(Bench, 13, 10, 0.0005, {});
    WaveGen = CreateGenerator(Bench);
    Scope = CreateMainScope(Bench, TriggerMode::Normal);
    Scope->SetTriggerPosition(20);
    TextFile = "Lamx09-02.txt";
    UseCompiledStage(*this);
}

void MDigitalFilters::StateEquations(double) {
    // Changed settings are handed over before the sample test, so a sample taken in the same call
    // is already computed with them.
    if (TSample->TakeChanged()) Clock->SetTSample(TSample->Value);
    if (OnePoleFreq->TakeChanged()) LowPass1->SetFreq(OnePoleFreq->Value);
    if (TwoPoleFreq->TakeChanged()) LowPass2->SetFreq(TwoPoleFreq->Value);
    if (TwoPoleZeta->TakeChanged()) LowPass2->SetZeta(TwoPoleZeta->Value);
    if (NotchFreq->TakeChanged()) NotchFilter->SetFreq(NotchFreq->Value);
    if (NotchZeta->TakeChanged()) NotchFilter->SetZeta(NotchZeta->Value);
    // The velocity loops' command source, taken here in volts.
    vC->Value = CommandRpm(*Xfer, *WaveGen);
    if (Clock->IsSampleTime()) {
        // All three filters read this one stored sample, never each other's output, so their order
        // does not affect the results.
        vSample->Value = vC->Value;
        vLP1->Value = LowPass1->Calc(vSample->Value);
        vLP2->Value = LowPass2->Calc(vSample->Value);
        // Calc belongs inside the sample test: each call passes the filter one more sample, and an
        // extra call between samples would feed the same input twice.
        vNotch->Value = NotchFilter->Calc(vSample->Value);
    }
}
