// Every catalogue model runs its own compiled stage, and that stage gives every variable bit
// for bit the value the solver's virtual stage gives, sample after sample, while constants
// change between samples and the analyzer measures.

#include "ModelRig.h"

#include "core/ZvModel.h"
#include "core/ZvSolver.h"
#include "instruments/xfer/XferMeasurement.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>

namespace {

RK* RkOf(ZvModel& model) {
    return dynamic_cast<RK*>(model.Solver);
}

std::uint64_t Bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

// Between its default and a value a quarter above it (or a step from the limit when that is
// outside), so the models keep running while every constant moves several times.
void Toggle(ZvConst& c) {
    if (c.IsList) {
        c.SetIndex(c.Index == c.DefaultIndex ? (c.DefaultIndex + 1) % c.ItemCount : c.DefaultIndex);
        return;
    }
    if (c.Value != c.DefaultValue) {
        c.SetValue(c.DefaultValue);
        return;
    }
    double v = c.DefaultValue == 0 ? c.Min + 0.01 * (c.Max - c.Min) : 1.25 * c.DefaultValue;
    if (v > c.Max || v < c.Min) v = 0.8 * c.DefaultValue;
    c.SetValue(v);
}

void StartEveryAnalyzer(ZvModel& model) {
    for (ZvInstrument* i : model.Bench->Xfers)
        if (auto* x = dynamic_cast<XferMeasurement*>(i); x && !x->IsMeasuring()) x->Start();
}

class CompiledStage : public ::testing::TestWithParam<int> {};

TEST_P(CompiledStage, EveryVariableBitForBitAsTheVirtualStage) {
    RecordingSink sink;
    std::unique_ptr<ZvModel> compiled(LoadModel(GetParam()));
    std::unique_ptr<ZvModel> reference(LoadModel(GetParam()));
    ASSERT_TRUE(compiled && reference);
    SCOPED_TRACE(compiled->Title);
    RK* rk = RkOf(*compiled);
    RK* referenceRk = RkOf(*reference);
    ASSERT_TRUE(rk && referenceRk);
    referenceRk->Compiled.reset();
    ASSERT_TRUE(rk->RunsCompiledStage());
    ASSERT_FALSE(referenceRk->RunsCompiledStage());

    ZvBenchTop& a = *compiled->Bench;
    ZvBenchTop& b = *reference->Bench;
    ASSERT_EQ(a.Vars.Count(), b.Vars.Count());
    ASSERT_EQ(a.Consts.Count(), b.Consts.Count());
    ASSERT_FALSE(a.Xfers.empty() && a.Scopes.empty());

    StartEveryAnalyzer(*compiled);
    StartEveryAnalyzer(*reference);
    int events = 0;
    int changes = 0;
    int excited = 0;
    while (compiled->GetTime() < 1.0 && !compiled->Overflowed()) {
        model_rig::Step(*compiled);
        model_rig::Step(*reference);
        ++events;
        for (ZvInstrument* i : a.Xfers)
            if (auto* x = dynamic_cast<XferMeasurement*>(i); x && x->IsExciting()) ++excited;
        ASSERT_EQ(Bits(a.Time), Bits(b.Time)) << "event " << events;
        for (int i = 0; i < a.Vars.Count(); ++i)
            ASSERT_EQ(Bits(a.Vars.VarAt(i)->Value), Bits(b.Vars.VarAt(i)->Value))
                << a.Vars.VarAt(i)->Name << " at t = " << a.Time << " (" << a.Vars.VarAt(i)->Value
                << " against " << b.Vars.VarAt(i)->Value << ")";
        if (events % 40 == 0) {
            const int k = changes++ % a.Consts.Count();
            Toggle(*a.Consts.ConstAt(k));
            Toggle(*b.Consts.ConstAt(k));
        }
        // A finished measurement starts again, so one runs the whole second.
        StartEveryAnalyzer(*compiled);
        StartEveryAnalyzer(*reference);
    }
    EXPECT_GE(compiled->GetTime(), 1.0) << "overflowed";
    EXPECT_EQ(compiled->Overflowed(), reference->Overflowed());
    // Every constant changed at least twice (away from its default and back).
    EXPECT_GE(changes, 2 * a.Consts.Count());
    if (!a.Xfers.empty()) {
        EXPECT_GT(excited, events / 2);
    }
    EXPECT_TRUE(rk->RunsCompiledStage());
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CompiledStage, ::testing::Range(0, ModelCount),
                         model_rig::CatalogueTestName);

} // namespace
