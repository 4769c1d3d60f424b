/*
 * Simulates a PI loop around an integrating plant, with a filter after the controller and another
 * in the feedback path. The constructor builds constants, signals, filters and instruments on
 * Bench. StateEquations then works round the loop in signal order: command, error, PI output,
 * saturation, power filter, plant, feedback filter. ErrorInt and Response are advanced through the
 * derivatives it sets.
 */
#include "models/MAnalogPi.h"

#include "blocks/ZvContinuous.h"
#include "blocks/ZvWave.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/xfer/XferMeasurement.h"
#include "models/ZvModelParts.h"
#include "models/ZvVelocityLoop.h"
#include "platform/MessageBoxes.h"

#include <exception>

namespace {
// The signal strings match the display names given to the variables in the constructor, so a
// renamed variable needs the same change here.
const ZvMeasurement Measurements[2] = {{"Closed", "Command", "Response", ZvLoopKind::Closed},
                                       {"Open", "Error", "Feedback", ZvLoopKind::Open}};
} // namespace

// Its own box spells the unit "MAnalogPI", unlike the catalogue; the failure still propagates.
MAnalogPi::MAnalogPi(const std::string& title) try : ZvModel(title) {
    Solver = new RK(Bench, 1e-5, this, 50);
    KP = new ZvConst(Bench, "KP", "", 0.6, 0, 1000000);
    KI = new ZvConst(Bench, "KI", "", 100, 0, 10000);
    G = new ZvConst(Bench, "G", "", 500, 0.1, 100000);
    PowerFreq = new ZvConst(Bench, "Power", "Hz", 800, 50, 2000);
    FeedbackFreq = new ZvConst(Bench, "Feedback", "Hz", 350, 50, 2000);
    Sat = new ZvConst(Bench, "Sat", "", 100, 1, 10000);
    WindUp = new ZvConst(Bench, "Wind-up", "%", 120, 100, 10000);
    Time = new ZvTimeVar(Bench, "Time", "", 0.02, 1.0);
    Command = new ZvVar(Bench, "Command", "", 10, 20, 1.0, true, false);
    Response = new ZvStateVar(Bench, "Response", "", 10, -20, 1.0, false, 0.0, false);
    Error = new ZvVar(Bench, "Error", "", 5, 0, 1.0, false, false);
    Power = new ZvVar(Bench, "Power", "", 5, 0, 1.0, false, false);
    Feedback = new ZvVar(Bench, "Feedback", "", 10, -20, 1.0, true, false);
    ErrorInt = new ZvStateVar(Bench, "ErrorInt", "", 1, 0, 1.0, false, 0.0, false);
    Control = new ZvVar(Bench, "Control", "", 5, 0, 1.0, false, false);
    // Creation order matters: the two filters and then the generator follow the StageBlocks list
    // in the header.
    PowerFilter = new ZvLowPass2(Bench, 900, 0.707, 0);
    FeedbackFilter = new ZvLowPass2(Bench, 900, 0.707, 0);
    Xfer = CreateAnalyzer(Bench, 13, 10, 0.0005, Measurements);
    WaveGen = CreateSquareSource(Bench, 10, 10);
    Scope = CreateMainScope(Bench, TriggerMode::Normal);
    BitmapFile = "Lamx03-01.bmp";
    TextFile = "Lamx03-01.txt";
    UseCompiledStage(*this);
} catch (const std::exception&) {
    // No throw is needed here, because leaving the handler of a constructor's function-try-block
    // rethrows by itself.
    ShowFatal("Fault in MAnalogPI");
}

void MAnalogPi::StateEquations(double) {
    if (PowerFreq->TakeChanged()) PowerFilter->SetFreq(PowerFreq->Value);
    if (FeedbackFreq->TakeChanged()) FeedbackFilter->SetFreq(FeedbackFreq->Value);
    Command->Value = CommandRpm(*Xfer, *WaveGen);
    // Feedback is written at the end of this method, so the value used here was stored by an
    // earlier call.
    Error->Value = Command->Value - Feedback->Value;
    ErrorInt->Derivative = Error->Value;
    const double kp = KP->Value;
    const double ki = KI->Value;
    const double sat = Sat->Value;
    // KP scales both terms: with KP 0.6, KI 100, ErrorInt 0.05 and Error 10 the result is (5 + 10)
    // * 0.6 = 9.
    double control = (ki * ErrorInt->Value + Error->Value) * kp;
    // Wind-up is a percentage of Sat: 100 and 120 give a limit of 120.
    const double limit = 0.01 * sat * WindUp->Value;
    // The integrator is clamped only toward the limit, never pushed away from it.
    if (control > sat) {
        if (ki > 0 && control > limit) {
            // Solves the PI equation for the integral that gives exactly limit. With limit 120, KP
            // 0.6, KI 100 and no error, that is 200 / 100 = 2. The test on ki avoids a division by
            // zero, and a zero kp gives zero control, which never gets past a positive sat.
            const double e = (limit / kp - Error->Value) / ki;
            if (ErrorInt->Value > e) ErrorInt->SetPending(e);
        }
        control = sat;
    } else if (control < -sat) {
        if (ki > 0 && control < -limit) {
            const double e = (-limit / kp - Error->Value) / ki;
            if (ErrorInt->Value < e) ErrorInt->SetPending(e);
        }
        control = -sat;
    }
    Control->Value = control;
    PowerFilter->In = control;
    Power->Value = PowerFilter->Out;
    Response->Derivative = Power->Value * G->Value;
    FeedbackFilter->In = Response->Value;
    Feedback->Value = FeedbackFilter->Out;
}
