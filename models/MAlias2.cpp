#include "models/MAlias2.h"

#include "blocks/ZvWave.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "models/ZvModelParts.h"

MAlias2::MAlias2(const std::string& title) : ZvModel(title) {
    Solver = new RK(Bench, 1e-5, this, 50);
    TSample = new ZvConst(Bench, "TSample", "Sec", 0.001, 0.0001, 100);
    Time = new ZvTimeVar(Bench, "Time", "sec", 0.002, 1.0);
    vC = new ZvVar(Bench, "vC", "volts", 1, 2, 1.0, true, false);
    vSample = new ZvVar(Bench, "vSample", "volts", 1, -2, 1.0, true, false);
    WaveGen = CreateGenerator(Bench);
    WaveGen->SetFreqHz(100);
    WaveGen->SetWaveform(0);
    Scope = CreateMainScope(Bench, TriggerMode::Auto, "vSample");
    BitmapFile = "Lamx05-01.bmp";
    TextFile = "Lamx05-01.txt";
    UseCompiledStage(*this);
}

void MAlias2::StateEquations(double t) {
    vC->Value = WaveGen->Out;
    // Strictly after: the first sample falls on the first stage past time 0, and a changed
    // sample time acts from the instant already scheduled.
    if (t > NextSampleTime) {
        vSample->Value = vC->Value;
        NextSampleTime = NextSampleTime + TSample->Value;
    }
}
