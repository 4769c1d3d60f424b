/*
 * Whenever the equations are evaluated, each assigned signal is sampled at that time and written
 * into its variable, so a test scripts what a meter sees by setting CmdSignal, VelSignal or
 * CurSignal before it calls RunUntil. The fixture pairs such a model with a message sink and
 * starts the shared meter count at zero.
 */
#pragma once
// A small model whose variables follow signals computed in its equations, with a fixture that
// puts meters on its bench.

#include "core/ZvVar.h"
#include "instruments/meter/TZvMeterF.h"
#include "support/RecordingSink.h"
#include "support/TestModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

constexpr double Rpm = 9.549296748407162;
constexpr double TwoPi = 6.2831852;

// offset + amplitude * sin(2 pi f t + phase)
inline std::function<double(double)> Sine(double amplitude, double freq, double phase = 0,
                                          double offset = 0) {
    return [=](double t) { return offset + amplitude * std::sin(TwoPi * freq * t + phase); };
}

inline std::function<double(double)> Constant(double v) {
    return [v](double) { return v; };
}

class MeterTestModel : public TestModel {
public:
    MeterTestModel() {
        Cmd = new ZvVar(Bench, "Cmd", "RPM", 100, 0, Rpm, true, false);
        Vel = new ZvVar(Bench, "Vel", "RPM", 100, 0, Rpm, true, false);
        Hidden = new ZvVar(Bench, "Hidden", "A", 1, 0, 1, false, true);
        Cur = new ZvVar(Bench, "Cur", "A", 1, 0, 1, true, false);
        Equations = [this](double t) {
            // Calling an empty std::function throws, so an unset signal is skipped and its
            // variable keeps its value.
            if (CmdSignal) Cmd->Value = CmdSignal(t);
            if (VelSignal) Vel->Value = VelSignal(t);
            if (CurSignal) Cur->Value = CurSignal(t);
        };
        Bench->CreateMeter = MeterRecordFactory(nullptr);
    }
    void RunUntil(double t) {
        // Stops after the first event at or past t, so Time may end slightly beyond it.
        while (Bench->Time < t)
            Advance();
    }

    ZvVar* Cmd;
    ZvVar* Vel;
    ZvVar* Hidden;
    ZvVar* Cur;
    std::function<double(double)> CmdSignal;
    std::function<double(double)> VelSignal;
    std::function<double(double)> CurSignal;
};

class MeterTest : public ::testing::Test {
protected:
    // The count is static, so without this it would carry over from one test to the next.
    void SetUp() override { TZvMeterF::MeterCount = 0; }
    TZvMeterF* NewMeter(const std::string& name = "M1") {
        return TZvMeterF::Create(nullptr, name, Model.Bench);
    }

    RecordingSink Sink;
    MeterTestModel Model;
};
