/*
 * Simulates a sampled PI velocity loop on a motor that is also pushed by a disturbance torque.
 * StateEquations applies changed constants, chooses the command and disturbance, takes a
 * controller sample when Clock says so, and then computes the motor at every call. The disturbance
 * acts twice: directly on the torque, and through DistFilter as a correction to the current
 * command. PreviousPosition and HoldTime link one sample to the calls that follow.
 */
#include "models/MDistResp.h"

#include "blocks/ZvContinuous.h"
#include "blocks/ZvSampled.h"
#include "blocks/ZvWave.h"
#include "core/ZvVar.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/xfer/XferMeasurement.h"
#include "models/ZvModelParts.h"
#include "models/ZvVelocityLoop.h"

namespace {
const char* const BodeTypeItems[2] = {"Cmd", "Dist"};
// Index of "Dist" in BodeTypeItems; the two must be changed together.
constexpr int Dist = 1;
// The pairs name signals by their display strings, and both tables keep the closed loop first, so
// a button keeps its place when the type changes.
const ZvMeasurement CmdMeasurements[2] = {{"Closed", "vC", "vM", ZvLoopKind::Closed},
                                          {"Open", "vE", "vF", ZvLoopKind::Open}};
// The open loop turned by 180 degrees, which the margins do not read.
const ZvMeasurement DistMeasurements[2] = {{"Closed", "tD", "vM", ZvLoopKind::Closed},
                                           {"Open+180", "tM", "tE", ZvLoopKind::None}};
} // namespace

MDistResp::MDistResp(const std::string& title) : ZvModel(title) {
    Solver = new RK(Bench, 1e-5, this, 50);
    KVP = new ZvConst(Bench, "KVP", "", 0.72, 0, 1000);
    KVI = new ZvConst(Bench, "KVI", "", 100, 0, 10000);
    KDD = new ZvConst(Bench, "KDD", "", 0, 0, 2);
    DDLPF = new ZvConst(Bench, "DD LPF", "Hz", 20, 2, 2000);
    KTEst = new ZvConst(Bench, "KT-Est", "Nm/Amp", 1.0, 0.1, 10);
    CLoop = new ZvConst(Bench, "CLoop", "Hz", 800, 100, 10000);
    TSample = new ZvConst(Bench, "TSample", "Sec", 0.00025, 0.0001, 100);
    TCalc = new ZvConst(Bench, "TCalc", "%", 65, 0, 95);
    KT = new ZvConst(Bench, "KT", "Nm/Amp", 1.0, 0.1, 10);
    J = new ZvConst(Bench, "J", "kg-m^2", 0.002, 1e-06, 1);
    BodeType = new ZvConst(Bench, "Bode type", "", BodeTypeItems, 2, Dist);
    UseRes = new ZvConst(Bench, "Use Res?", "", NoYesItems, 2, 0);
    Res = new ZvConst(Bench, "Res", "Lines/rev", 1000, 100, 1e10);
    // The variables are created one by one here, which lets tE and tD take their places between iF
    // and tM.
    V.Time = new ZvTimeVar(Bench, "Time", "sec", 0.02, 1.0);
    V.vC = new ZvVar(Bench, "vC", "RPM", 10, 20, RadPerSecToRpm, false, false);
    V.vM = new ZvStateVar(Bench, "vM", "RPM", 5, 0, RadPerSecToRpm, false, 0.0, false);
    V.vE = new ZvVar(Bench, "vE", "RPM", 5, 0, RadPerSecToRpm, false, false);
    V.vF = new ZvVar(Bench, "vF", "RPM", 10, -20, RadPerSecToRpm, true, false);
    V.pM = new ZvStateVar(Bench, "pM", "Revs", 1, 0, 6.2831852, false, 0.0, false);
    V.pF = new ZvVar(Bench, "pF", "Revs", 1, 0, 57.295780490442965, false, false);
    V.iC = new ZvVar(Bench, "iC", "Amps", 5, 0, 1.0, false, false);
    V.iF = new ZvVar(Bench, "iF", "Amps", 5, 0, 1.0, false, false);
    tE = new ZvVar(Bench, "tE", "Nm", 1, 0, 1.0, false, false);
    tD = new ZvVar(Bench, "tD", "Nm", 1, 2, 1.0, true, false);
    V.tM = new ZvVar(Bench, "tM", "Nm", 1, 0, 1.0, false, false);
    // The blocks from here to Clock follow StageBlocks: current loop, disturbance filter, command
    // source, disturbance source, clock.
    CurrentLoop = new ZvLowPass2(Bench, 600, 0.707, 0);
    DistFilter = new ZvLowPass1(Bench, 20, 0);
    Xfer = CreateAnalyzer(Bench, 14, 10, 0.0005, CmdMeasurements);
    CommandSource = CreateSquareSource(Bench, 10, 0, "Command Source");
    DisturbanceSource = CreateSquareSource(Bench, 10, 1, "Disturbance Source");
    Clock = new ZvDController(Bench, 0.001);
    Controller = new ZvDPi(Clock, KVI, KVP, 20.0, 1.2);
    Scope = CreateMainScope(Bench, TriggerMode::Normal, "vF");
    BitmapFile = "Lamx07-01.bmp";
    TextFile = "Lamx07-01.txt";
    UseCompiledStage(*this);
}

void MDistResp::DefineMeasurements() {
    // Redefining a visible button does not move the analyzer's selection onto it, so the
    // button that was down is pressed again; a pair the user chose elsewhere is left alone.
    const int down = Xfer->SelectedPair();
    SetMeasurements(*Xfer, BodeType->Index == Dist ? DistMeasurements : CmdMeasurements);
    if (down != 0) Xfer->SelectPair(down);
}

void MDistResp::StateEquations(double t) {
    if (TSample->TakeChanged()) Clock->SetTSample(TSample->Value);
    if (CLoop->TakeChanged()) CurrentLoop->SetFreq(CLoop->Value);
    if (DDLPF->TakeChanged()) DistFilter->SetFreq(DDLPF->Value);
    // Runs before the excitation is routed, so the measured pairs and the excited input change
    // over in the same call.
    if (BodeType->TakeChanged()) DefineMeasurements();
    // During a measurement only the input under test is driven and the other is held at zero, so
    // the response comes from that input alone. Both generators are ignored meanwhile.
    if (Xfer->IsExciting()) {
        if (BodeType->Index == Dist) {
            V.vC->Value = 0;
            tD->Value = Xfer->GetExcitation();
        } else {
            // The excitation counts as RPM for the command and is converted to rad/s, whereas the
            // disturbance branch takes the same number directly as Nm.
            V.vC->Value = Xfer->GetExcitation() * RpmToRadPerSec;
            tD->Value = 0;
        }
    } else {
        V.vC->Value = CommandSource->Out * RpmToRadPerSec;
        tD->Value = DisturbanceSource->Out;
    }
    // Fed at every call and not just at samples; the controller step merely reads the filter's
    // output.
    DistFilter->In = tD->Value;
    if (Clock->IsSampleTime()) {
        V.pF->Value = SampledPosition(V.pM->Value, UseRes->Index == 1, Res->Value);
        // Velocity is the position change over one period: 0.005 rad in 0.00025 s gives 20 rad/s.
        V.vF->Value = (V.pF->Value - PreviousPosition) / TSample->Value;
        PreviousPosition = V.pF->Value;
        // Decoupling: the low-passed disturbance, as a current, is taken off the command.
        V.iC->Value = Controller->Calc(V.vC->Value, V.vF->Value, 0.0) -
                      KDD->Value * DistFilter->Out / KTEst->Value;
        // This is the controller's own error; the decoupling current subtracted above has no part
        // in it. With KDD 1, KT-Est 1 and a filtered disturbance of 2 Nm, that current is 2 A.
        V.vE->Value = Controller->Error;
        HoldTime = t + 0.01 * TCalc->Value * TSample->Value;
    }
    // Models the calculation delay: after a sample the current loop keeps its old input until
    // HoldTime. With TCalc 65 and a period of 0.00025 s, a sample at 0.001 s takes effect from
    // 0.0011625 s. With TCalc 0 it takes effect in the same call.
    if (t >= HoldTime) CurrentLoop->In = V.iC->Value;
    V.iF->Value = CurrentLoop->Out;
    tE->Value = V.iF->Value * KT->Value;
    // A positive tD adds to the motor's own torque, which is why the decoupling term is subtracted
    // from the current command.
    V.tM->Value = tE->Value + tD->Value;
    V.vM->Derivative = V.tM->Value / J->Value;
    V.pM->Derivative = V.vM->Value;
}
