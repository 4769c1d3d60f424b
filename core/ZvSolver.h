#pragma once
// The fixed-step solver: classical fourth-order Runge-Kutta over the registered state
// variables, with the model's equations and the bench's stage objects evaluated per stage.

#include <cstdint>
#include <memory>
#include <vector>

class RK;
class ZvBenchTop;
class ZvLibraryClass;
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

// A model's own evaluation of a stage: its equations and the blocks it knows, called directly,
// with the step loop compiled around them (core/ZvCompiledStage.h writes it from a type list).
class ZvCompiledStage {
public:
    virtual ~ZvCompiledStage() = default;
    // True when objects are exactly, in order, the blocks this stage calls; it then calls
    // these. False leaves the run to the solver's own stage.
    virtual bool Bind(const std::vector<ZvLibraryClass*>& objects) = 0;
    // Steps rk until tEnd as RK::RunUntil does, with the objects of the last successful Bind.
    virtual void RunUntil(RK& rk, double tEnd) = 0;
};

class RK : public ZvSolver {
public:
    RK(ZvBenchTop* bench, double stepSize, ZvModel* model, int maxOrder);
    void AddStateVar(ZvStateVar* sv) override;
    void Reset() override;
    void RunUntil(double tEnd) override;
    bool StatesFinite() const override;
    double FixedStep() const override { return StepSize; }
    // One step, always through the virtual stage.
    void Step(double t);
    // Whether RunUntil takes the compiled stage with the bench's stage objects as they are.
    bool RunsCompiledStage();

    // Set by a model that has one; without it every run takes the virtual stage.
    std::unique_ptr<ZvCompiledStage> Compiled;

    double StepSize;
    int Count = 0;
    std::unique_ptr<double[]> X0;
    std::unique_ptr<double[]> KSum;
    int MaxOrder;
    std::unique_ptr<ZvStateVar*[]> States;

private:
    // The bench's stage-list version the compiled stage was last bound against.
    std::uint64_t BoundVersion = 0;
    bool Bound = false;
    ZvCompiledStage* BoundStage = nullptr;
};
