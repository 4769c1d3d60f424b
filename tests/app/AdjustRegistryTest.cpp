/*
 * Tests the dialogs that adjust constants, from opening to destruction. A bench owns the
 * collection of dialogs through ConstForms, and opening the same constant again hands back the
 * same dialog. A step in a dialog changes the constant and goes on to the scope grids, while undo,
 * redo, restored defaults and loaded records travel the other way, into the dialog's text and
 * buttons. The first tests use a bare bench, the lifetime tests delete a model of their own, and
 * the last ones go through the main window.
 */
#include "AdjustFixture.h"
#include "PanelFixture.h"
#include "support/ScriptedHost.h"

#include <memory>

using namespace adjusttest;

namespace {
using AdjustRegistry = AdjustFixture;

// Lets a test see when a dialog dies: the token lives in the dialog's own window callback.
std::weak_ptr<int> WatchLife(TZvAdjustF& d) {
    auto token = std::make_shared<int>(0);
    // The lambda's copy is the only strong reference left once this function returns, so the weak
    // pointer expires when the callback is destroyed or replaced. A callback already set here is
    // overwritten.
    d.Window.Changed = [token] {};
    return token;
}
} // namespace

TEST_F(AdjustRegistry, OneDialogPerConstantShownAgainWhereTheUserLeftIt) {
    std::vector<TZvAdjustF*> created;
    forms->Created = [&](TZvAdjustF& d) { created.push_back(&d); };
    EXPECT_EQ(forms->Find(*gain), nullptr);

    platform::Form* first = forms->Open(*gain, 2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(forms->Find(*gain), first);
    first->Move(400, 300);
    forms->DialogOf(*gain)->BBOK.UserClick();
    // The value changes between the two openings, so the second Open has to refresh both the shown
    // text and EntryText: 7, padded on the left to eight characters.
    gain->SetValueQuiet(7);

    EXPECT_EQ(forms->Open(*gain, 2), first);
    EXPECT_TRUE(first->Visible);
    EXPECT_EQ(first->Left, 400) << "a dialog opened again keeps its place";
    EXPECT_EQ(first->Top, 300);
    EXPECT_EQ(forms->DialogOf(*gain)->EValue.Text, "       7");
    EXPECT_EQ(forms->DialogOf(*gain)->EntryText, "       7");

    platform::Form* second = forms->Open(*feedback, 3);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Caption, "Feedback");
    EXPECT_EQ(forms->Count(), 2);
    // Three Open calls but two dialogs: Created runs for a new dialog, not when one is shown
    // again.
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0]->Constant, gain);
    EXPECT_EQ(created[1]->Constant, feedback);

    forms->HideAll();
    EXPECT_FALSE(first->Visible);
    EXPECT_FALSE(second->Visible);
}

TEST_F(AdjustRegistry, OpenAtPlacesADialogFromASavedPosition) {
    platform::Form* w = forms->OpenAt(*offset, 4, 612, 498);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Left, 612);
    EXPECT_EQ(w->Top, 498);
    EXPECT_TRUE(w->Visible);
    TZvAdjustF& d = *forms->DialogOf(*offset);
    EXPECT_EQ(d.Window.Caption, "Offset");
    EXPECT_EQ(d.LUnits.Caption, "V      ");
    EXPECT_EQ(d.Row, 4);
    // The range -10 to 10 holds both 2 and -2.
    EXPECT_TRUE(d.BChgSign.Enabled);
    EXPECT_EQ(d.EValue.Text, "       2");

    // Unlike Open, which keeps the window where the user left it, OpenAt moves an existing dialog
    // to the given place.
    EXPECT_EQ(forms->OpenAt(*offset, 4, 10, 20), w);
    EXPECT_EQ(w->Left, 10);
    EXPECT_EQ(w->Top, 20);
}

TEST_F(AdjustRegistry, EveryStepReachesEveryScopeGrid) {
    // Its constructor wraps the callback set by the fixture's scope, so one notification runs
    // through both grids.
    GridScope* second = new GridScope(bench);
    TZvAdjustF& d = Open(gain);
    d.BBUp.UserClick();
    const std::pair<std::string, std::string> pushed{"KVP", "       2"};
    ASSERT_FALSE(scope->Calls.empty());
    EXPECT_EQ(scope->Calls.back(), pushed);
    ASSERT_FALSE(second->Calls.empty());
    EXPECT_EQ(second->Calls.back(), pushed);
    // Uses count because operator[] would insert the missing row.
    EXPECT_EQ(scope->Cells.count("Offset"), 0u) << "other rows untouched";
}

TEST_F(AdjustRegistry, ChangesFromOutsideShowInTheDialog) {
    gain->SetValueQuiet(50);
    TZvAdjustF& d = Open(gain);
    // The coarse step goes from 50 to 100, the upper limit, so there is no further step up.
    d.BBUp.UserClick();
    EXPECT_EQ(d.EValue.Text, "     100");
    EXPECT_FALSE(d.BBUp.Enabled);

    bench.Undo->Undo();
    EXPECT_EQ(d.EValue.Text, "      50");
    EXPECT_TRUE(d.BBUp.Enabled) << "buttons follow an undo";
    bench.Undo->Redo();
    EXPECT_EQ(d.EValue.Text, "     100");
    EXPECT_FALSE(d.BBUp.Enabled);

    bench.RestoreDefaults();
    EXPECT_EQ(d.EValue.Text, "     1.5");
    EXPECT_TRUE(d.BBUp.Enabled);

    bench.LoadRecord({"Constant", "KVP", "42"}, "Constant,KVP,42", false);
    EXPECT_EQ(gain->Value, 42);
    EXPECT_EQ(d.EValue.Text, "      42") << "the value's text, not the file's";
    EXPECT_EQ(scope->Cells["KVP"], "      42");

    TZvAdjustF& other = Open(span);
    bench.Undo->Undo();
    EXPECT_EQ(other.EValue.Text, "      50") << "a dialog of another constant is left alone";
}

TEST(AdjustLifetime, TheBenchDestroysTheDialogsBeforeTheConstants) {
    RecordingSink sink;
    // Reads its constant while dying; the sanitizers catch a constant deleted before it.
    struct ProbeForms : ZvConstForms {
        ProbeForms(ZvConst* c, std::string* seen) : C(c), Seen(seen) {}
        // Writes to a string owned by the test, which outlives the model. If this destructor never
        // ran, the string would stay empty and the test would fail.
        ~ProbeForms() override { *Seen = C->Name; }
        platform::Form* Open(ZvConst&, int) override { return nullptr; }
        platform::Form* OpenAt(ZvConst&, int, int, int) override { return nullptr; }
        platform::Form* Find(const ZvConst&) const override { return nullptr; }
        void ShowValueText(const ZvConst&) override {}
        void HideAll() override {}
        ZvConst* C;
        std::string* Seen;
    };
    std::string seen;
    // On the heap, so that the test chooses the moment of destruction.
    auto* model = new TestModel;
    auto* c = new ZvConst(model->Bench, "KVP", "", 1.5, 0, 100);
    model->Bench->ConstForms = std::make_unique<ProbeForms>(c, &seen);
    delete model;
    EXPECT_EQ(seen, "KVP");
}

TEST(AdjustLifetime, DialogsDieWithTheirBench) {
    RecordingSink sink;
    auto* model = new TestModel;
    auto* c = new ZvConst(model->Bench, "KVP", "", 1.5, 0, 100);
    auto forms = std::make_unique<TZvAdjustForms>(nullptr);
    std::weak_ptr<int> life;
    forms->Created = [&](TZvAdjustF& d) { life = WatchLife(d); };
    forms->Open(*c, 0);
    // The move leaves forms null, so the hook is set and the dialog opened before it.
    model->Bench->ConstForms = std::move(forms);
    // A weak pointer that was never assigned also counts as expired, so this check gives the last
    // one its meaning.
    ASSERT_FALSE(life.expired());
    delete model;
    EXPECT_TRUE(life.expired());
}

namespace {
using AdjustOnThePanel = apptest::PanelFixture;
} // namespace

TEST_F(AdjustOnThePanel, AModelSwitchLeavesNoDialogOfTheOldModel) {
    std::vector<std::weak_ptr<int>> lives;
    ScriptedHost host;
    host.OnCreated<TZvAdjustF>([&](TZvAdjustF& d) { lives.push_back(WatchLife(d)); });
    panel = std::make_unique<TZvControlPanelF>(maker.Factory());
    panel->FormCreate();
    ASSERT_NE(Bench().ConstForms, nullptr);
    platform::Form* old = Bench().ConstForms->Open(*Model().Kp, 0);
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(lives.size(), 1u);

    panel->ModelCmB.UserSelect(3);
    ASSERT_EQ(panel->ModelCmB.Text, ModelTitle(3));
    // From here old dangles; only the token may be consulted, and Bench() and Model() are asked
    // afresh.
    EXPECT_TRUE(lives[0].expired()) << "the old bench took its dialog with it";
    ASSERT_NE(Bench().ConstForms, nullptr);
    EXPECT_EQ(Bench().ConstForms->Find(*Model().Kp), nullptr);

    ASSERT_NE(Bench().ConstForms->Open(*Model().Kp, 0), nullptr);
    ASSERT_EQ(lives.size(), 2u);
    // DialogOf belongs to the concrete class, not to the interface the bench holds. The cast is
    // unchecked and relies on the panel having installed a TZvAdjustForms.
    auto& forms = static_cast<TZvAdjustForms&>(*Bench().ConstForms);
    TZvAdjustF& d = *forms.DialogOf(*Model().Kp);
    d.BBUp.UserClick();
    EXPECT_EQ(Model().Kp->Value, 2);
    EXPECT_EQ(panel->MIUndo.Caption, "Undo Kp = 2");
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(AdjustOnThePanel, StepsTakeEffectWhileTheModelRuns) {
    Start();
    Run();
    panel->AppIdle();
    const double before = Model().GetTime();
    ASSERT_GT(before, 0);

    auto& forms = static_cast<TZvAdjustForms&>(*Bench().ConstForms);
    forms.Open(*Model().Kp, 0);
    TZvAdjustF& d = *forms.DialogOf(*Model().Kp);
    d.BBUp.UserClick();
    EXPECT_TRUE(Model().Kp->TakeChanged()) << "the model's equations see the change";
    // A second idle pass must carry time beyond the earlier reading, which shows that the step did
    // not stop the run.
    EXPECT_TRUE(panel->AppIdle());
    EXPECT_GT(Model().GetTime(), before);
    EXPECT_TRUE(panel->SBRun.Down);
    EXPECT_TRUE(d.Window.Visible);
    EXPECT_TRUE(panel->MIUndo.Enabled);

    panel->MIUndo.UserClick();
    EXPECT_EQ(d.EValue.Text, "     1.5") << "the main window's undo reaches the dialog";
}
