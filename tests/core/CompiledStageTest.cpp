// The solver takes a model's compiled stage only while the bench holds exactly the blocks it
// lists, in that order; any other list runs the virtual stage, with every object evaluated.

#include "blocks/ZvContinuous.h"
#include "blocks/ZvWave.h"
#include "core/ZvCompiledStage.h"
#include "core/ZvModel.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// Only AsListed matches StageBlocks; WaveFirst has the same blocks in the other order, and
// FilterOnly lacks the wave.
enum class Registration { AsListed, WaveFirst, FilterOnly };

// A filtered sine integrated into x.
class FilteredWave : public ZvModel {
public:
    using StageBlocks = ZvStageBlocks<ZvLowPass1, ZvWave>;

    // The time variable is made before x because a bench refuses other variables until it has one.
    // The order of the two conditional lines around the filter is what sets the registration order
    // under test.
    explicit FilteredWave(Registration r) : ZvModel("Filtered Wave") {
        Solver = new RK(Bench, 1e-4, this, 10);
        new ZvTimeVar(Bench, "Time", "sec", 0.01, 1.0);
        X = new ZvStateVar(Bench, "x", "", 1, 0, 1, false, 0.0, false);
        if (r == Registration::WaveFirst) Wave = NewWave();
        Filter = new ZvLowPass1(Bench, 50, 0);
        if (r == Registration::AsListed) Wave = NewWave();
        UseCompiledStage(*this);
    }
    // Without a wave the filter is fed a constant 1.0, so x still moves and can be compared.
    void StateEquations(double) override {
        Filter->In = Wave ? Wave->Out : 1.0;
        X->Derivative = Filter->Out;
    }
    RK& Rk() { return static_cast<RK&>(*Solver); }

    ZvStateVar* X;
    ZvLowPass1* Filter;
    ZvWave* Wave = nullptr;

private:
    ZvWave* NewWave() { return new ZvWave(Bench, ZvWave::Sine, 20, 1, 0.25, 0, 50); }
};

// Belongs to no stage list, and counts its evaluations to show that the virtual stage reaches it.
struct Counter : ZvLibraryClass {
    void Calc(double) override { ++Calls; }
    int Calls = 0;
};

TEST(CompiledStage, TakenOnlyForTheListedBlocksInOrder) {
    RecordingSink sink;
    struct Case {
        Registration How;
        bool Compiled;
    };
    for (const Case c : {Case{Registration::AsListed, true}, Case{Registration::WaveFirst, false},
                         Case{Registration::FilterOnly, false}}) {
        SCOPED_TRACE(static_cast<int>(c.How));
        FilteredWave model(c.How);
        FilteredWave reference(c.How);
        // Dropping the compiled stage forces the reference through the virtual one, with the same
        // blocks in the same order.
        reference.Rk().Compiled.reset();
        EXPECT_EQ(model.Rk().RunsCompiledStage(), c.Compiled);
        model.Solver->RunUntil(0.05);
        reference.Solver->RunUntil(0.05);
        // A state left at zero would make the comparison below pass without proving anything.
        // Comparing bits then catches differences that == would let through, such as 0.0 against
        // -0.0.
        EXPECT_NE(model.X->Value, 0.0);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(model.X->Value),
                  std::bit_cast<std::uint64_t>(reference.X->Value));
        EXPECT_EQ(model.Bench->Time, reference.Bench->Time);
    }
}

TEST(CompiledStage, AnObjectRegisteredLaterTurnsTheRunVirtualAndIsEvaluated) {
    FilteredWave model(Registration::AsListed);
    FilteredWave reference(Registration::AsListed);
    reference.Rk().Compiled.reset();
    model.Solver->RunUntil(0.01);
    reference.Solver->RunUntil(0.01);
    ASSERT_TRUE(model.Rk().RunsCompiledStage());

    auto* counter = new Counter;
    model.Bench->AddStageObject(counter);
    // The reference gets a counter of its own, so both benches hold the same list and neither
    // shares an object.
    reference.Bench->AddStageObject(new Counter);
    EXPECT_FALSE(model.Rk().RunsCompiledStage());
    const double before = model.Bench->Time;
    model.Solver->RunUntil(0.02);
    reference.Solver->RunUntil(0.02);
    // Rounded because the time difference divided by the step need not be a whole number in
    // floating point. Each step evaluates the counter four times.
    const long steps = std::lround((model.Bench->Time - before) / model.Rk().StepSize);
    EXPECT_GT(steps, 0);
    EXPECT_EQ(counter->Calls, 4 * steps);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(model.X->Value),
              std::bit_cast<std::uint64_t>(reference.X->Value));
}

} // namespace
