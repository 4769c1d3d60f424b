/*
 * Runs the fixed-step solver on small models whose equations are lambdas, and checks the
 * integrated values, the order of calls and the fatal messages. A state variable made on the bench
 * joins the solver; each step then evaluates the equations four times and moves the states and the
 * bench time. Step does one step from a given time, while RunUntil repeats steps up to a target.
 * The last test holds these two ways to identical results.
 */
#include "support/RecordingSink.h"
#include "support/TestModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
// Logs the time of each Calc call into a vector the test owns, which must outlive the steps that
// write to it.
struct Counter : ZvLibraryClass {
    explicit Counter(std::vector<double>* log) : Log(log) {}
    void Calc(double t) override { Log->push_back(t); }
    std::vector<double>* Log;
};
} // namespace

TEST(Solver, ClassicalRungeKuttaOnDecay) {
    TestModel model(0.1);
    auto* x = new ZvStateVar(model.Bench, "x", "", 1, 0, 1, false, 1.0, false);
    model.Equations = [x](double) { x->Derivative = -x->Value; };
    model.Rk().Step(0);
    // One fourth-order step of 0.1 gives 1 - 0.1 + 0.005 - 0.00016667 + 0.00000417 = 0.9048375.
    // The true exp(-0.1) is about 8e-8 lower, outside the tolerance, so a more exact method would
    // fail here too.
    EXPECT_NEAR(x->Value, 0.9048375, 5e-8);
    EXPECT_NE(x->Value, std::exp(-0.1));
}

TEST(Solver, ConstantDerivativeIntegratesExactly) {
    TestModel model(1e-3);
    auto* x = new ZvStateVar(model.Bench, "x", "", 1, 0, 1, false, 2.0, false);
    model.Equations = [x](double) { x->Derivative = 3.0; };
    model.Solver->RunUntil(0.1);
    // A hundred steps of 1e-3 at slope 3 add 0.3 to the starting 2.0; the tolerance leaves room
    // for summed rounding.
    EXPECT_NEAR(x->Value, 2.0 + 100 * 1e-3 * 3.0, 1e-12);
}

TEST(Solver, StageTimesOrderAndTimeVariableLag) {
    TestModel model(0.5);
    std::vector<double> calcs;
    std::vector<double> equations;
    model.Bench->AddStageObject(new Counter(&calcs));
    model.Equations = [&](double t) {
        equations.push_back(t);
        // The equations have just logged their call and the block has not, so the block's log must
        // be one entry shorter at each stage.
        EXPECT_EQ(calcs.size(), equations.size() - 1) << "the model runs before the blocks";
    };
    model.Rk().Step(1.0);
    // With a step of 0.5 from 1.0, the stages fall at the start, twice at the middle and once at
    // the end.
    const std::vector<double> stages{1.0, 1.25, 1.25, 1.5};
    EXPECT_EQ(equations, stages);
    EXPECT_EQ(calcs, stages);
    // The time variable still shows the start of the step, whereas the bench time has moved on by
    // one step from 0 and does not follow the argument of Step.
    EXPECT_EQ(model.Time->Value, 1.0);
    EXPECT_EQ(model.Bench->Time, 0.5);
}

TEST(Solver, RunUntilStopsAtTheFirstStepBoundaryAtOrAfterTheTarget) {
    TestModel model(1e-5);
    model.Solver->RunUntil(0);
    EXPECT_EQ(model.Evaluations, 0);
    // Any target past the current time costs a whole step: 1e-9 takes one step of 1e-5, four
    // evaluations. From there 2.5e-5 takes two more, making 12, and a target already passed takes
    // none.
    model.Solver->RunUntil(1e-9);
    EXPECT_EQ(model.Evaluations, 4);
    EXPECT_EQ(model.Bench->Time, 1e-5);
    model.Solver->RunUntil(2.5e-5);
    EXPECT_EQ(model.Evaluations, 12);
    EXPECT_GE(model.Bench->Time, 2.5e-5);
    model.Solver->RunUntil(1e-5);
    EXPECT_EQ(model.Evaluations, 12);
}

TEST(Solver, PendingValueWinsOverIntegration) {
    TestModel model(1e-3);
    auto* x = new ZvStateVar(model.Bench, "x", "", 1, 0, 1, false, 0.0, false);
    int stage = 0;
    model.Equations = [&](double) {
        x->Derivative = 1000;
        // The value is set in the third of four stages, so a fourth still runs after it. The
        // counter goes on past 3, which leaves the second step free of forcing.
        if (++stage == 3) x->SetPending(5);
    };
    model.Rk().Step(0);
    EXPECT_EQ(x->Value, 5);
    EXPECT_FALSE(x->PendingSet);
    model.Rk().Step(1e-3);
    // Integration goes on from the forced value: 5 + 1000 * 1e-3 = 6.
    EXPECT_NEAR(x->Value, 6, 1e-12);
}

TEST(Solver, ResetRestoresStatesButNotTime) {
    TestModel model(1e-3);
    auto* x = new ZvStateVar(model.Bench, "x", "", 1, 0, 1, false, 4.0, false);
    model.Equations = [x](double) { x->Derivative = 1; };
    model.Solver->RunUntil(0.01);
    double t = model.Bench->Time;
    model.Solver->Reset();
    EXPECT_EQ(x->Value, 4.0);
    EXPECT_EQ(model.Bench->Time, t);
}

TEST(Solver, RefusesStatesBeyondMaxOrder) {
    RecordingSink sink;
    TestModel model(1e-3, 2);
    new ZvStateVar(model.Bench, "a", "", 1, 0, 1, false, 0, false);
    new ZvStateVar(model.Bench, "b", "", 1, 0, 1, false, 0, false);
    new ZvStateVar(model.Bench, "c", "", 1, 0, 1, false, 0, false);
    // The solver was made for two states, so the third is turned away with a fatal box and the
    // count stays at 2.
    EXPECT_EQ(model.Rk().Count, 2);
    EXPECT_EQ(sink.Last(), "Exceeded max order of solver; increase max order and recompile");
    EXPECT_EQ(sink.Boxes.back().Title, "Fatal Error");
}

TEST(Solver, SecondSolverAndEarlyStateVariableAreFatal) {
    RecordingSink sink;
    {
        TestModel model;
        RK second(model.Bench, 1e-5, &model, 4);
        EXPECT_EQ(sink.Last(), "Attempt to add solver when one already is present");
        // Puts the model's own solver back on the bench before the scope ends, where second is
        // destroyed ahead of model.
        model.Bench->Solver = model.Solver;
    }
    // Builds a bench without a solver, so the fatal message comes from the ZvStateVar made in the
    // constructor. It brings the terminations in this test to two.
    struct NoSolver : ZvModel {
        NoSolver() : ZvModel("x") {
            new ZvTimeVar(Bench, "Time", "sec", 1, 1);
            State = new ZvStateVar(Bench, "x", "", 1, 0, 1, false, 0, false);
        }
        void StateEquations(double) override {}
        ZvStateVar* State;
    } model;
    EXPECT_EQ(sink.Last(), "Solver not initializated when statevar added");
    EXPECT_EQ(sink.Terminations, 2);
}

TEST(Solver, DetectsNonFiniteStates) {
    TestModel model(1.0);
    auto* x = new ZvStateVar(model.Bench, "x", "", 1, 0, 1, false, 1.0, false);
    model.Equations = [x](double) { x->Derivative = x->Value * 1e200; };
    EXPECT_TRUE(model.Solver->StatesFinite());
    // The second stage already overflows: its state is about 0.5e200 and its derivative 0.5e400,
    // beyond the largest double of about 1.8e308.
    model.Rk().Step(0);
    model.Rk().Step(1);
    EXPECT_FALSE(model.Solver->StatesFinite());
    EXPECT_TRUE(model.Overflowed());
}

// RunUntil takes a path specialised to the state count; Step takes the general one. For every
// count either side of the specialised range both must give the same states, bit for bit,
// including a value forced in the middle of the run.
TEST(Solver, RunUntilMatchesSingleStepsForEveryStateCount) {
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        struct Rig {
            // The equations capture this, so a Rig must stay where it was built; copying or moving
            // it would leave the lambda pointing at the old object.
            explicit Rig(int n) {
                for (int i = 0; i < n; ++i)
                    X.push_back(new ZvStateVar(Model.Bench, "x" + std::to_string(i), "", 1, 0, 1,
                                               false, 1.0 + i, false));
                Model.Equations = [this](double t) {
                    // Coupled, time-varying and forced: every state's derivative depends on its
                    // neighbour, and one state is forced once.
                    for (std::size_t i = 0; i < X.size(); ++i)
                        X[i]->Derivative =
                            -X[i]->Value + 0.5 * X[(i + 1) % X.size()]->Value + std::sin(100 * t);
                    // At four calls a step, call 41 is the first stage of the eleventh step, well
                    // inside the 50 steps of the run.
                    if (++Calls == 41) X.back()->SetPending(-3.0);
                };
            }
            TestModel Model{1e-3};
            std::vector<ZvStateVar*> X;
            int Calls = 0;
        };
        Rig run(n), stepped(n);
        run.Model.Solver->RunUntil(0.05);
        // Uses the same stopping rule as RunUntil, so both rigs take the same number of steps and
        // their times can be compared exactly.
        while (stepped.Model.Bench->Time < 0.05)
            stepped.Model.Rk().Step(stepped.Model.Bench->Time);
        ASSERT_EQ(run.Model.Bench->Time, stepped.Model.Bench->Time);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(run.X[i]->Value, stepped.X[i]->Value) << "state " << i;
        EXPECT_FALSE(run.X.back()->PendingSet);
    }
}
