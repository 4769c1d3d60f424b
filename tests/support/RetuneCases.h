#pragma once
// A model's retunable constants, each set between two samples, must reach their blocks at the
// very next evaluation of its equations.

#include "core/ZvConst.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

struct RetuneCase {
    ZvConst* Constant;
    double Value;
    // What the block it tunes holds.
    std::function<double()> Tuned;
};

// The model stands between samples of its clock; each constant in turn takes its value and
// the next evaluation must have retuned its block and taken the change.
template <class Model>
void ExpectRetunedAtTheNextStage(Model& m, const std::vector<RetuneCase>& cases) {
    for (const RetuneCase& c : cases) {
        SCOPED_TRACE(c.Constant->Name);
        ASSERT_FALSE(m.Clock->IsSampleTime());
        const double before = c.Tuned();
        c.Constant->SetValue(c.Value);
        m.StateEquations(m.GetTime());
        EXPECT_NE(c.Tuned(), before);
        EXPECT_FALSE(c.Constant->Changed);
    }
}
