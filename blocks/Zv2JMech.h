#pragma once
// Motor and load inertia coupled by a compliant shaft and an ideal gear, with viscous and
// static/Coulomb friction on each side. Units are SI; the shaft twist is measured on the motor
// side.

#include "core/ZvLibraryClass.h"

class ZvBenchTop;
class ZvStateVar;

// Friction as a stiff spring about an anchor while sticking, a constant Coulomb torque once
// the displacement passes the break-away distance. Mode and anchor persist between calls.
class ZvFricCalc {
public:
    ZvFricCalc(double tC, double tS, double pS);
    // Friction torque, opposing the motion, at position x and velocity v.
    double Calc(double x, double v);

    double tC;
    double tS;
    double pS;
    double Anchor = 0.0;
    // 0 sticking, 1 sliding positive, -1 sliding negative.
    int Mode = 0;
};

class Zv2JMech final : public ZvLibraryClass {
public:
    Zv2JMech(ZvBenchTop* bench, double jM, double jL, double kS, double kCV, double Gear,
             double kVM, double tCM, double tSM, double pSM, double kVL, double tCL, double tSL,
             double pSL);
    ~Zv2JMech() override;
    Zv2JMech(const Zv2JMech&) = delete;
    Zv2JMech& operator=(const Zv2JMech&) = delete;
    void Calc(double t) override;

    double TorqueM = 0.0;
    double TorqueL = 0.0;
    double TorqueM2 = 0.0;
    double jM = 0.0;
    double jL = 0.0;
    double kS = 0.0;
    double kCV = 0.0;
    double Gear = 0.0;
    double TShaft = 0.0;
    double VM = 0.0;
    double PM = 0.0;
    double kVM = 0.0;
    double TFricM = 0.0;
    double TViscM = 0.0;
    double TNetM = 0.0;
    double AccM = 0.0;
    double VL = 0.0;
    double PL = 0.0;
    double kVL = 0.0;
    double TFricL = 0.0;
    double TViscL = 0.0;
    double TNetL = 0.0;
    double AccL = 0.0;
    ZvStateVar* StateVM = nullptr;
    ZvStateVar* StatePM = nullptr;
    ZvStateVar* StateVL = nullptr;
    ZvStateVar* StatePL = nullptr;
    ZvFricCalc* FricM = nullptr;
    ZvFricCalc* FricL = nullptr;
    double tCM = 0.0;
    double tSM = 0.0;
    double pSM = 0.0;
    double tCL = 0.0;
    double tSL = 0.0;
    double pSL = 0.0;
};
