#pragma once
// A minimal model for core tests: a solver, a time variable and whatever the test adds.

#include "core/ZvModel.h"

#include <functional>

class TestModel : public ZvModel {
public:
    explicit TestModel(double step = 1e-5, int maxOrder = 50) : ZvModel("Test Model") {
        Solver = new RK(Bench, step, this, maxOrder);
        Time = new ZvTimeVar(Bench, "Time", "sec", 0.01, 1.0);
    }
    void StateEquations(double t) override {
        ++Evaluations;
        if (Equations) Equations(t);
    }
    RK& Rk() { return static_cast<RK&>(*Solver); }

    ZvTimeVar* Time;
    std::function<void(double)> Equations;
    int Evaluations = 0;
};
