#pragma once
// The fixed-step solver: classical fourth-order Runge-Kutta over the registered state
// variables, with the model's equations and the bench's stage objects evaluated per stage.

#include <memory>

class ZvBenchTop;
class ZvModel;
class ZvStateVar;

class ZvSolver {
public:
    ZvSolver(ZvBenchTop* bench, ZvModel* model) : Bench(bench), Model(model) {}
    virtual void AddStateVar(ZvStateVar*) {}
    virtual void Reset() {}
    virtual ~ZvSolver() = default;
    virtual void RunUntil(double tEnd) = 0;
    // False when a state variable holds an infinity or NaN: the run has blown up.
    virtual bool StatesFinite() const { return true; }
    // The length of every step; 0 for a solver without fixed steps.
    virtual double FixedStep() const { return 0.0; }

    ZvBenchTop* Bench;
    ZvModel* Model;
};

class RK : public ZvSolver {
public:
    RK(ZvBenchTop* bench, double stepSize, ZvModel* model, int maxOrder);
    void AddStateVar(ZvStateVar* sv) override;
    void Reset() override;
    void RunUntil(double tEnd) override;
    bool StatesFinite() const override;
    double FixedStep() const override { return StepSize; }
    void Step(double t);

    double StepSize;
    int Count = 0;
    std::unique_ptr<double[]> X0;
    std::unique_ptr<double[]> KSum;
    int MaxOrder;
    std::unique_ptr<ZvStateVar*[]> States;
};
