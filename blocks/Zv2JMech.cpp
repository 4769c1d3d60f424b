/*
 * Simulates two inertias joined by a springy, damped shaft through a gear, with stick-slip
 * friction on each side. On each call Calc reads the four integrated states, forms the shaft
 * torque once, applies it to both sides and writes the derivatives back for the solver. The
 * friction objects remember whether they stick or slide and where their spring is anchored, so the
 * result depends on earlier calls as well as on the current states.
 */
#include "blocks/Zv2JMech.h"

#include "blocks/ZvContinuous.h"
#include "core/ZvBenchTop.h"
#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "platform/MessageBoxes.h"

#include <exception>

ZvFricCalc::ZvFricCalc(double tC, double tS, double pS)
    : tC(NonNegativeOr(tC, "ZvFricCalc, tC")), tS(NonNegativeOr(tS, "ZvFricCalc, tS")),
      pS(PositiveOr(pS, "ZvFricCalc, pS")) {}

double ZvFricCalc::Calc(double x, double v) {
    if (Mode == 1) {
        if (v > 0) {
            Anchor = x - pS;
            return -tC;
        }
        // The slide has ended: place the spring where it pulls back with the Coulomb torque,
        // so the torque does not jump.
        Mode = 0;
        // With tC = 1, tS = 2 and pS = 0.1 the anchor lands 0.05 behind x, and the spring code
        // below returns -0.05 * 2 / 0.1 = -1, the same as while sliding. The first case also keeps
        // tS = 0 out of the division.
        Anchor = tS <= tC ? x - pS : x - pS * tC / tS;
    } else if (Mode == -1) {
        if (v < 0) {
            Anchor = x + pS;
            return tC;
        }
        Mode = 0;
        Anchor = tS <= tC ? x + pS : x + pS * tC / tS;
    }
    double d = x - Anchor;
    if (d > pS) {
        Mode = 1;
        Anchor = x - pS;
        return -tC;
    }
    if (d < -pS) {
        Mode = -1;
        Anchor = x + pS;
        return tC;
    }
    // The larger torque sets the stiffness, so break-away at d = pS never happens below the
    // Coulomb torque.
    double k = tS >= tC ? tS : tC;
    return -d * k / pS;
}

Zv2JMech::Zv2JMech(ZvBenchTop* bench, double jM, double jL, double kS, double kCV, double Gear,
                   double kVM, double tCM, double tSM, double pSM, double kVL, double tCL,
                   double tSL, double pSL) {
    try {
        StateVM = NewBlockState(bench, "Zv2JMech-vM", 0.0);
        StatePM = NewBlockState(bench, "Zv2JMech-pM", 0.0);
        StateVL = NewBlockState(bench, "Zv2JMech-vL", 0.0);
        StatePL = NewBlockState(bench, "Zv2JMech-pL", 0.0);
    } catch (const std::exception&) {
        ShowFatal("Fault #1 in Zv2JMech :: Zv2JMech");
        return;
    }
    try {
        this->jM = PositiveOr(jM, "Zv2JMech, jM");
        this->jL = PositiveOr(jL, "Zv2JMech, jL");
        this->kS = PositiveOr(kS, "Zv2JMech, kS");
        this->kCV = PositiveOr(kCV, "Zv2JMech, kCV");
        this->Gear = PositiveOr(Gear, "Zv2JMech, Gear");
        this->kVM = NonNegativeOr(kVM, "Zv2JMech, kVM");
        this->tCM = NonNegativeOr(tCM, "Zv2JMech, tCM");
        this->tSM = NonNegativeOr(tSM, "Zv2JMech, tSM");
        this->pSM = PositiveOr(pSM, "Zv2JMech, pSM");
        this->kVL = NonNegativeOr(kVL, "Zv2JMech, kVL");
        this->tCL = NonNegativeOr(tCL, "Zv2JMech, tCL");
        this->tSL = NonNegativeOr(tSL, "Zv2JMech, tSL");
        this->pSL = PositiveOr(pSL, "Zv2JMech, pSL");
        FricM = new ZvFricCalc(this->tCM, this->tSM, this->pSM);
        FricL = new ZvFricCalc(this->tCL, this->tSL, this->pSL);
    } catch (const std::exception&) {
        ShowFatal("Fault #2 in Zv2JMech :: Zv2JMech");
        return;
    }
    // Registered last, since both failure paths return earlier and Calc uses the states and
    // friction objects without null tests.
    bench->AddStageObject(this);
}

Zv2JMech::~Zv2JMech() {
    delete FricM;
    delete FricL;
}

void Zv2JMech::Calc(double) {
    const double vM = StateVM->Value;
    const double pM = StatePM->Value;
    const double vL = StateVL->Value;
    const double pL = StatePL->Value;

    // Twist and its rate are referred to the motor side. With Gear = 2, pM = 1 and pL = 0.4 the
    // twist is 0.2; at rest with kS = 100 that takes 20 from the motor and gives 40 to the load.
    TShaft = (pM - Gear * pL) * kS + (vM - Gear * vL) * kCV;

    TFricM = FricM->Calc(pM, vM);
    TViscM = -kVM * vM;
    TNetM = TorqueM + TorqueM2 + TFricM + TViscM - TShaft;
    AccM = TNetM / jM;
    StateVM->Derivative = AccM;
    StatePM->Derivative = vM;

    TFricL = FricL->Calc(pL, vL);
    TViscL = -kVL * vL;
    TNetL = TorqueL + TFricL + TViscL + TShaft * Gear;
    AccL = TNetL / jL;
    StateVL->Derivative = AccL;
    StatePL->Derivative = vL;

    VM = vM;
    PM = pM;
    VL = vL;
    PL = pL;
}
