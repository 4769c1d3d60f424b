#include "app/TZvAdjustF.h"
#include "app/TZvControlPanelF.h"
#include "core/ZvChannel.h"
#include "support/RecordingSink.h"
#include "windows/scope/TZvScopeF.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// The peak of vF in the next completed sweep, as the main window's run loop and timer deliver
// it: the sweep always starts at the command's rise, so the peak is the overshoot.
double NextSweepPeak(TZvControlPanelF& panel, TZvScopeF& scope) {
    while (!scope.Acquisition.SweepPending())
        panel.AppIdle();
    double peak = -1e300;
    for (ZvChannel* c : scope.Acquisition.Channels)
        if (c->Var->Name == "vF")
            for (int j = 0; j < scope.Acquisition.Length; ++j)
                peak = std::max(peak, static_cast<double>(c->Sample(j)) * c->Var->DisplayFactor);
    panel.Timer1Timer();
    return peak;
}
} // namespace

// A new user on "4-1 Digital PI Controller": Run, open KVP's adjust dialog from the scope's
// constants grid, raise it, watch the overshoot change on the next sweeps, then Ctrl+Z.
TEST(NewUserTuning, RaisingKvpChangesTheOvershootAndUndoRestoresIt) {
    RecordingSink sink;
    TZvControlPanelF panel;
    panel.FormCreate();
    panel.ModelCmB.UserSelect(panel.ModelCmB.IndexOf("4-1 Digital PI Controller"));
    ZvModel& model = *panel.CurrentModel();
    ASSERT_EQ(model.Title, "4-1 Digital PI Controller");
    auto& scope = static_cast<TZvScopeF&>(*panel.CurrentWindows()->Scopes.front());
    ZvConst& kvp = *model.Bench->Consts.FindByName("KVP");

    panel.SBRun.SetDown(true);
    panel.SBRunClick();
    NextSweepPeak(panel, scope);
    const double before = NextSweepPeak(panel, scope);
    EXPECT_GT(before, 11) << "the default loop overshoots its 10 RPM step";

    scope.SGConsts.OnDoubleClick(1, 0);
    auto* dialogs = dynamic_cast<TZvAdjustForms*>(model.Bench->ConstForms.get());
    ASSERT_NE(dialogs, nullptr);
    TZvAdjustF* dialog = dialogs->DialogOf(kvp);
    ASSERT_NE(dialog, nullptr);
    dialog->BBUp.UserClick();
    EXPECT_EQ(kvp.Value, 1);
    EXPECT_EQ(scope.SGConsts.Cell(1, 0), "       1");
    NextSweepPeak(panel, scope);
    const double raised = NextSweepPeak(panel, scope);
    EXPECT_GT(std::abs(raised - before), 0.2) << "before " << before << ", raised " << raised;

    EXPECT_EQ(panel.MIUndo.ShortCut, "Ctrl+Z");
    panel.MIUndo.UserClick();
    EXPECT_EQ(kvp.Value, 0.72);
    EXPECT_EQ(scope.SGConsts.Cell(1, 0), "    0.72");
    NextSweepPeak(panel, scope);
    EXPECT_NEAR(NextSweepPeak(panel, scope), before, 0.05);
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
}
