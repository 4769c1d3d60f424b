/*
 * Simulates a velocity loop whose motor and load are separate inertias joined by a springy, damped
 * shaft. StateEquations is the entry point: it handles the frequent plain stages itself and passes
 * those with a changed constant or a sample to AllEquations. Both paths end in DriveMechanism,
 * which feeds the current loop and the mechanism and copies the mechanism's speeds and positions
 * into the model's variables. The next sample differences those copies, mixes them into one
 * feedback and computes iC, which reaches the current loop only once HoldTime has passed.
 */
#include "models/MResonance.h"

#include "blocks/Zv2JMech.h"
#include "blocks/ZvContinuous.h"
#include "blocks/ZvSampled.h"
#include "blocks/ZvWave.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/xfer/XferMeasurement.h"
#include "models/ZvModelParts.h"
#include "models/ZvVelocityLoop.h"

MResonance::MResonance(const std::string& title) : ZvModel(title) {
    Solver = new RK(Bench, 5e-5, this, 50);
    KVP = new ZvConst(Bench, "KVP", "", 0.72, 0, 1000);
    KVI = new ZvConst(Bench, "KVI", "", 0, 0, 10000);
    // Read in percent by the controller.
    KVFR = new ZvConst(Bench, "KVFR", "", 100, 0, 100);
    KS = new ZvConst(Bench, "KS", "Nm/rad", 2000, 0, 100000000);
    KCV = new ZvConst(Bench, "KCV", "Nm-s/rad", 0.5, 0, 100);
    CLoop = new ZvConst(Bench, "CLoop", "Hz", 800, 100, 10000);
    TSample = new ZvConst(Bench, "TSample", "Sec", 0.00025, 0.0001, 100);
    TCalc = new ZvConst(Bench, "TCalc", "%", 65, 0, 95);
    KT = new ZvConst(Bench, "KT", "Nm/Amp", 1.0, 0.1, 10);
    JM = new ZvConst(Bench, "JM", "kg-m^2", 0.0002, 0.0001, 1);
    JL = new ZvConst(Bench, "JL", "kg-m^2", 0.0018, 0.0001, 10);
    LPF = new ZvConst(Bench, "LPF", "Hz", 800, 10, 5000);
    UseNotch = new ZvConst(Bench, "Use Notch?", "", NoYesItems, 2, 0);
    Notch = new ZvConst(Bench, "Notch", "Hz", 800, 10, 5000);
    VMix = new ZvConst(Bench, "VMix", "", 1.0, 0, 2);
    KCVA = new ZvConst(Bench, "KCVA", "", 0, -5, 5);
    Time = new ZvTimeVar(Bench, "Time", "sec", 0.02, 1.0);
    vC = new ZvVar(Bench, "vC", "RPM", 5, 0, RadPerSecToRpm, false, false);
    vM = new ZvVar(Bench, "vM", "RPM", 5, 0, RadPerSecToRpm, true, false);
    vE = new ZvVar(Bench, "vE", "RPM", 5, 0, RadPerSecToRpm, false, false);
    vMF = new ZvVar(Bench, "vMF", "RPM", 5, 0, RadPerSecToRpm, false, false);
    vF = new ZvVar(Bench, "vF", "RPM", 5, 0, RadPerSecToRpm, false, false);
    // Positions are kept in radians; the factor, about 180/pi, shows them in degrees.
    pM = new ZvVar(Bench, "pM", "Deg", 1, 0, 57.295780490442965, false, false);
    vL = new ZvVar(Bench, "vL", "RPM", 5, 0, RadPerSecToRpm, false, false);
    vLF = new ZvVar(Bench, "vLF", "RPM", 5, 0, RadPerSecToRpm, false, false);
    pL = new ZvVar(Bench, "pL", "Deg", 1, 0, 57.295780490442965, false, false);
    iC = new ZvVar(Bench, "iC", "Amps", 5, 0, 1.0, false, false);
    iF = new ZvVar(Bench, "iF", "Amps", 5, 0, 1.0, false, false);
    // No friction; break-away displacements of 0.1 degree. The constants replace the inertias,
    // stiffness and damping at the first evaluation.
    Mechanism = new Zv2JMech(Bench, 0.001, 0.001, 1000, 1.0, 1.0, 0, 0, 0, 0.0017453292222222223, 0,
                             0, 0, 0.0017453292222222223);
    // The mechanism, current loop, generator and clock are built in the order StageBlocks lists
    // them, and the two have to stay in step.
    CurrentLoop = new ZvLowPass2(Bench, 600, 0.707, 0);
    Xfer = CreateAnalyzer(Bench, 13, 10, 0.00025, VelocityLoopMeasurements);
    WaveGen = CreateSquareSource(Bench, 10, 10, "Command Source");
    Clock = new ZvDController(Bench, 0.001);
    Controller = new ZvDPiPlus(Clock, KVI, KVP, KVFR, 20.0, 1.2);
    CommandLowPass = new ZvDLowPass2(Clock, 100, 0.707, 0);
    CommandNotch = new ZvDNotch(Clock, 100, 0.4, 0);
    Scope = CreateMainScope(Bench, TriggerMode::Normal, "vC");
    BitmapFile = "Lamx15-01.bmp";
    TextFile = "Lamx15-01.txt";
    UseCompiledStage(*this);
}

// Inline: the plant after the sample runs at every stage.
[[gnu::always_inline]] inline void MResonance::DriveMechanism(double t) {
    // Until HoldTime the current loop keeps its old input, although iC already shows the new
    // command.
    if (t >= HoldTime) CurrentLoop->In = iC->Value;
    iF->Value = CurrentLoop->Out;
    Mechanism->TorqueM = KT->Value * iF->Value;
    vM->Value = Mechanism->VM;
    pM->Value = Mechanism->PM;
    vL->Value = Mechanism->VL;
    pL->Value = Mechanism->PL;
}

// The Changed flags are only read here, so that AllEquations still finds them set and can take
// them. A constant that has to be pushed into a block belongs in both places; left out of this
// test, its change would wait for the next sample. KT and other constants read directly from Value
// need no entry. The clock is asked again in AllEquations and has to give the same answer there.
void MResonance::StateEquations(double t) {
    // Nearly every stage changes no constant and takes no sample: it needs only the command,
    // the current loop's input and the mechanism. The other stages go the whole way.
    if ((KS->Changed | KCV->Changed | JM->Changed | JL->Changed | LPF->Changed | Notch->Changed |
         TSample->Changed | CLoop->Changed) ||
        Clock->IsSampleTime())
        return AllEquations(t);
    vC->Value = CommandRpm(*Xfer, *WaveGen) * RpmToRadPerSec;
    DriveMechanism(t);
}

void MResonance::AllEquations(double t) {
    // Written straight into the mechanism, unchecked: "KS" and "KCV" may be 0.
    if (KS->TakeChanged()) Mechanism->kS = KS->Value;
    if (KCV->TakeChanged()) Mechanism->kCV = KCV->Value;
    if (JM->TakeChanged()) Mechanism->jM = JM->Value;
    if (JL->TakeChanged()) Mechanism->jL = JL->Value;
    if (LPF->TakeChanged()) CommandLowPass->SetFreq(LPF->Value);
    if (Notch->TakeChanged()) CommandNotch->SetFreq(Notch->Value);
    if (TSample->TakeChanged()) Clock->SetTSample(TSample->Value);
    if (CLoop->TakeChanged()) CurrentLoop->SetFreq(CLoop->Value);
    vC->Value = CommandRpm(*Xfer, *WaveGen) * RpmToRadPerSec;
    if (Clock->IsSampleTime()) {
        // pM and pL are the mechanism's outputs as copied at the previous evaluation.
        vMF->Value = (pM->Value - PreviousMotorPosition) / TSample->Value;
        // Replaced only after the difference is taken, as is the load position below.
        PreviousMotorPosition = pM->Value;
        vLF->Value = (pL->Value - PreviousLoadPosition) / TSample->Value;
        PreviousLoadPosition = pL->Value;
        // VMix = 1 feeds back the motor alone and VMix = 0 the load alone. With vMF = 10, vLF = 8
        // and VMix = 0.5, vF is 9.
        vF->Value = (1 - VMix->Value) * vLF->Value + VMix->Value * vMF->Value;
        iC->Value = Controller->Calc(vC->Value, vF->Value, 0.0);
        vE->Value = Controller->Error;
        // The damping acts on the twist rate of the shaft: with KCVA = 0.5 and the motor 2 rad/s
        // faster than the load, 1 A is taken off. It comes after the controller and before the
        // filters, so it is filtered too.
        iC->Value = iC->Value - (vMF->Value - vLF->Value) * KCVA->Value;
        iC->Value = CommandLowPass->Calc(iC->Value);
        if (UseNotch->Index == 1) iC->Value = CommandNotch->Calc(iC->Value);
        // With TCalc = 65 and TSample = 0.00025 the command waits 0.1625 ms.
        HoldTime = t + 0.01 * TCalc->Value * TSample->Value;
    }
    // Has to follow the sample: a delay of zero then passes the new iC on in this same evaluation,
    // and the positions differenced above are still the earlier copies.
    DriveMechanism(t);
}
