/*
 * Feeds one command signal to three independent filters and publishes each output as a bench
 * variable, so their responses can be compared. The constructor registers the tunable constants,
 * variables, filters and instruments on the shared bench; StateEquations then passes changed
 * constants to the filters, takes the command and wires it through.
 */
#include "models/MAnalogFilters.h"

#include "blocks/ZvContinuous.h"
#include "blocks/ZvWave.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/xfer/XferMeasurement.h"
#include "models/ZvModelParts.h"
#include "models/ZvVelocityLoop.h"

MAnalogFilters::MAnalogFilters(const std::string& title) : ZvModel(title) {
    Solver = new RK(Bench, 5e-5, this, 50);
    OnePoleFreq = new ZvConst(Bench, "1-Pole Freq", "Hz", 45, 0, 10000);
    TwoPoleFreq = new ZvConst(Bench, "2-Pole Freq", "Hz", 45, 0, 10000);
    TwoPoleZeta = new ZvConst(Bench, "2-Pole Zeta", "", 0.707, 0, 10);
    NotchFreq = new ZvConst(Bench, "Notch Freq", "Hz", 40, 0, 10000);
    NotchZeta = new ZvConst(Bench, "Notch Zeta", "", 0.707, 0, 1);
    Time = new ZvTimeVar(Bench, "Time", "sec", 0.01, 1.0);
    vC = new ZvVar(Bench, "vC", "volts", 1, 0, 1.0, true, false);
    vLP1 = new ZvVar(Bench, "vLP1", "volts", 1, 0, 1.0, true, false);
    vLP2 = new ZvVar(Bench, "vLP2", "volts", 1, 0, 1.0, false, false);
    vNotch = new ZvVar(Bench, "vNotch", "volts", 1, 0, 1.0, false, false);
    // A negative zero frequency puts the zeros at the pole frequency.
    NotchFilter = new ZvNotch(Bench, 100, 0.2, -1, 0);
    // The notch, one-pole, two-pole and generator are created in the order StageBlocks lists their
    // types; reorder both together.
    LowPass1 = new ZvLowPass1(Bench, 100, 0);
    LowPass2 = new ZvLowPass2(Bench, 100, 0.2, 0);
    // No measurement preset: the first two variables are selected.
    Xfer = CreateAnalyzer(Bench, 13, 10, 0.0005, {});
    WaveGen = CreateGenerator(Bench);
    Scope = CreateMainScope(Bench, TriggerMode::Normal);
    Scope->SetTriggerPosition(20);
    TextFile = "Lamx09-01.txt";
    // Comes last, when the blocks and variables reachable through *this have been created.
    UseCompiledStage(*this);
}

void MAnalogFilters::StateEquations(double) {
    // A setter runs only when its constant reports a change; until then the constructor's setting
    // stands, so LowPass1 keeps 100 until OnePoleFreq, initially 45, is taken.
    if (OnePoleFreq->TakeChanged()) LowPass1->SetFreq(OnePoleFreq->Value);
    if (TwoPoleFreq->TakeChanged()) LowPass2->SetFreq(TwoPoleFreq->Value);
    if (TwoPoleZeta->TakeChanged()) LowPass2->SetZeta(TwoPoleZeta->Value);
    if (NotchFreq->TakeChanged()) NotchFilter->SetFreq(NotchFreq->Value);
    if (NotchZeta->TakeChanged()) NotchFilter->SetZeta(NotchZeta->Value);
    // The velocity loops' command source, taken here in volts.
    vC->Value = CommandRpm(*Xfer, *WaveGen);
    // Each filter reads vC directly, never another filter's output, so retuning one leaves the
    // other two traces unaffected.
    LowPass1->In = vC->Value;
    vLP1->Value = LowPass1->Out;
    LowPass2->In = vC->Value;
    vLP2->Value = LowPass2->Out;
    NotchFilter->In = vC->Value;
    vNotch->Value = NotchFilter->Out;
}
