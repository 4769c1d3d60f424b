#pragma once
// A bench with numeric and list constants, the adjust dialogs installed on it, and a scope
// stand-in whose constants grid is a map from constant name to the text it shows.

#include "app/TZvAdjustF.h"
#include "support/RecordingSink.h"
#include "support/TestModel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace adjusttest {

inline const char* const FeedbackItems[] = {"Tach", "Encoder", "Resolver"};

// Its grid is one of the constants' views the bench tells, after those before it.
struct GridScope : ZvInstrument {
    explicit GridScope(ZvBenchTop& bench) : ZvInstrument("MainScope", "Scope", {}) {
        bench.AddScope(this);
        bench.ShowInConstantViews = [this, before = bench.ShowInConstantViews](const ZvConst& c) {
            if (before) before(c);
            Cells[c.Name] = c.ValueText;
            Calls.emplace_back(c.Name, c.ValueText);
        };
    }
    std::map<std::string, std::string> Cells;
    std::vector<std::pair<std::string, std::string>> Calls;
};

class AdjustFixture : public ::testing::Test {
protected:
    AdjustFixture() {
        auto owned = std::make_unique<TZvAdjustForms>(&owner);
        forms = owned.get();
        bench.ConstForms = std::move(owned);
    }

    // Opens the dialog of c as a double-click on grid row row does.
    TZvAdjustF& Open(ZvConst* c, int row = 0) {
        EXPECT_NE(forms->Open(*c, row), nullptr);
        return *forms->DialogOf(*c);
    }
    int Records() const { return bench.Undo->Current + 1; }
    const ZvUndoStruct& LastRecord() const { return bench.Undo->Records[bench.Undo->Current]; }
    // The six step buttons, coarse down to coarse up.
    static std::vector<platform::Button*> StepButtons(TZvAdjustF& d) {
        return {&d.BBDown,         &d.BBNudgeDown, &d.BBDinkyNudgeDown,
                &d.BBDinkyNudgeUp, &d.BBNudgeUp,   &d.BBUp};
    }
    static std::vector<bool> Enabled(TZvAdjustF& d) {
        std::vector<bool> on;
        for (platform::Button* b : StepButtons(d))
            on.push_back(b->Enabled);
        return on;
    }

    RecordingSink sink;
    TestModel model;
    ZvBenchTop& bench = *model.Bench;
    platform::Form owner;
    ZvConst* gain = new ZvConst(&bench, "KVP", "A/rad/s", 1.5, 0, 100);
    ZvConst* offset = new ZvConst(&bench, "Offset", "V", 2, -10, 10);
    ZvConst* span = new ZvConst(&bench, "Span", "Hz", 50, 10, 100);
    ZvConst* feedback = new ZvConst(&bench, "Feedback", "", FeedbackItems, 3, 1);
    GridScope* scope = new GridScope(bench);
    TZvAdjustForms* forms = nullptr;
};

} // namespace adjusttest
