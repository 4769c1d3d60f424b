// The scope window attached to a scope already on its bench: caption, channel labels and
// colours, the settings a model made before the window came, and what it leaves behind when
// it goes.

#include "core/ZvBenchTop.h"
#include "core/ZvChannel.h"
#include "core/ZvVar.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "support/RecordingSink.h"
#include "support/TestModel.h"
#include "windows/scope/TZvScopeF.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Variables "a" (V) and "b" (no units) showing, "c" (A) hidden, and the scope of a model.
struct Attached {
    // The body runs once every member exists, so Name is ready for the scope. The variables go on
    // the bench before the scope, which gives them the channel indexes a = 0, b = 1 and c = 2 that
    // the tests use. The fixture keeps plain pointers and deletes neither variables nor scope.
    Attached() {
        A = new ZvVar(Model.Bench, "a", "V", 5, 0, 1.0, true, false);
        new ZvVar(Model.Bench, "b", "", 2, 0, 1.0, true, false);
        new ZvVar(Model.Bench, "c", "A", 1, 0, 1.0, false, false);
        Scope = new ScopeAcquisition(Model.Bench, nullptr, 101, 202, Name);
    }
    // Kept apart from the constructor so that a test can change or run the scope first. Call it
    // once per fixture: a second call would build a new window on the scope before the assignment
    // destroys the old one.
    TZvScopeF& Attach() {
        Window = std::make_unique<TZvScopeF>(*Scope, nullptr);
        return *Window;
    }

    // Declaration order matters. The sink comes first, to catch messages while the others are
    // built and destroyed; Window comes last, so it is gone before the model its scope belongs to.
    RecordingSink Sink;
    TestModel Model;
    std::string Name = "MainScope";
    ZvVar* A;
    ScopeAcquisition* Scope;
    std::unique_ptr<TZvScopeF> Window;
};

// A space goes in before an inner capital: "MainScope" gives "Main Scope", while "mainscope" has
// none and stays as it is. Only the caption changes; the window's Name remains the scope's own.
TEST(ScopeAttach, CaptionFollowsTheScopesName) {
    struct Case {
        const char* name;
        const char* caption;
    };
    for (const Case& c : {Case{"MainScope", "Main Scope"}, Case{"Scope 2", "Scope 2"},
                          Case{"mainscope", "mainscope"}}) {
        RecordingSink sink;
        TestModel model;
        TZvScopeF window(*new ScopeAcquisition(model.Bench, nullptr, 101, 202, c.name), nullptr);
        EXPECT_EQ(window.Window.Caption, c.caption);
        EXPECT_EQ(window.Name, c.name);
        EXPECT_EQ(window.Window.Left, 249) << "the scope's placement";
        EXPECT_EQ(window.Window.Height, 368);
    }
}

// Ranks go to showing channels in array order, and a channel without one has -1. Here "off" at
// index 0 is hidden, s1 to s8 take ranks 0 to 7, and s9 and s10 find none left.
TEST(ScopeAttach, ChannelLabelsAndColoursByRank) {
    RecordingSink sink;
    TestModel model;
    new ZvVar(model.Bench, "off", "", 1, 0, 1.0, false, false);
    for (const char* name : {"s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9", "s10"})
        new ZvVar(model.Bench, name, "V", 1, 0, 1.0, true, false);
    auto* scope = new ScopeAcquisition(model.Bench, nullptr, 101, 202);
    TZvScopeF window(*scope, nullptr);

    EXPECT_EQ(TZvScopeF::ChannelLabel(scope->Channels[0]), "off");
    EXPECT_EQ(TZvScopeF::ChannelLabel(scope->Channels[1]), "s1 (V)");
    EXPECT_EQ(TZvScopeF::ChannelLabel(scope->TimeChannel), "Time (sec)");
    EXPECT_EQ(window.DisplayRank, (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6, 7, -1, -1}));
    const int colours[] = {0x000000, 0xFF0000, 0x000080, 0x808000,
                           0x0000FF, 0x800080, 0x008000, 0x808080};
    // Rank k belongs to channel k + 1, because the hidden "off" takes index 0.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(window.ChannelColour(k + 1), colours[k]) << k;
    EXPECT_EQ(window.ChannelColour(0), -1);

    // Showing more than eight keeps the first eight in array order.
    scope->Channels[2]->Hide();
    scope->Channels[0]->Show();
    scope->Channels[10]->Show();
    // Indexes 0, 1 and 3 to 8 now fill the eight ranks, so s3 at index 3 moves to rank 2 and its
    // colour. Index 10 was shown only just before, and this call hides it again since no rank is
    // left.
    window.AssignColours();
    EXPECT_EQ(window.DisplayRank, (std::vector<int>{0, 1, -1, 2, 3, 4, 5, 6, 7, -1, -1}));
    EXPECT_FALSE(scope->Channels[10]->Showing);
    EXPECT_EQ(window.ChannelColour(0), 0x000000);
    EXPECT_EQ(window.ChannelColour(3), 0x000080);
}

// Every setting is made while no window exists, so the controls can only have got it by reading
// the scope when the window is built.
TEST(ScopeAttach, TheControlsShowWhatTheModelSetBeforeTheWindowCame) {
    Attached f;
    ScopeAcquisition& s = *f.Scope;
    s.SetNormalMode();
    s.SetTriggerChannel("b");
    s.SetTriggerLevel(1.5);
    s.SetTriggerPosition(35);
    s.SetSingleShot(true);
    s.SetDelayAfter(true);
    s.Channels[0]->SetXScale(2.5);
    s.SetHorizontalChannel(*s.Channels[0]);

    TZvScopeF& w = f.Attach();
    EXPECT_EQ(w.RGTrigMode.ItemIndex, 2);
    EXPECT_FALSE(w.CBTrigRoll.Enabled);
    EXPECT_EQ(w.CmBTrigSource.Text, "b");
    EXPECT_EQ(w.ETrigLevel.Text, "     1.5");
    EXPECT_EQ(w.ETrigPosition.Text, "      35");
    EXPECT_TRUE(w.CBSingleShot.Checked);
    EXPECT_TRUE(w.CBTrigDelayAfter.Checked);
    EXPECT_TRUE(w.ETrigTDelayAfter.Enabled);
    EXPECT_EQ(w.CmBHorizChan.Text, "a (V)");
    EXPECT_EQ(w.EHorizScale.Text, "     2.5");
    EXPECT_TRUE(w.BHorizAuto.Enabled) << "X-Y mode";
    EXPECT_EQ(w.MScales.Lines.front(), "[Horiz]: \ta      2.5 V/div");
    EXPECT_TRUE(f.Sink.Boxes.empty()) << f.Sink.Last();
}

TEST(ScopeAttach, AttachingLeavesTheAcquisitionRunning) {
    Attached f;
    // Feeding time into "a" makes its samples differ, so a shifted history would show up in the
    // oldest sample.
    f.Model.Equations = [&](double t) { f.A->Value = t; };
    for (int i = 0; i < 30; ++i)
        f.Model.Advance();
    const ScopeAcquisition& s = *f.Scope;
    // The run must be under way here, or unchanged indexes after attaching would prove nothing.
    ASSERT_EQ(s.AcquireState, ScopeAcquisition::Acquiring);
    const int history = s.HistoryIndex;
    const int screen = s.ScreenIndex;
    const float oldest = s.Channels[0]->HistorySample(0);

    TZvScopeF& w = f.Attach();
    EXPECT_EQ(f.Scope->AttachedWindow(), &w);
    EXPECT_EQ(s.AcquireState, ScopeAcquisition::Acquiring);
    EXPECT_EQ(s.HistoryIndex, history);
    EXPECT_EQ(s.ScreenIndex, screen);
    EXPECT_EQ(s.Channels[0]->HistorySample(0), oldest);
    EXPECT_EQ(w.ScreenWidth, s.TimeChannel->ScreenWidth);
    EXPECT_EQ(w.ScreenHeight, s.TimeChannel->ScreenHeight);
}

TEST(ScopeAttach, AfterTheWindowGoesTheScopeKeepsItsRecordsAndWorksOn) {
    Attached f;
    TZvScopeF& w = f.Attach();
    // A place unlike the design one, so that the record saved below can tell the two apart.
    w.Window.SetBounds(10, 20, 300, 200);
    f.Window.reset();
    EXPECT_EQ(f.Scope->AttachedWindow(), nullptr);

    // No window is told any more when the horizontal channel changes.
    f.Scope->SetHorizontalChannel(*f.Scope->Channels[1]);
    EXPECT_TRUE(f.Scope->XYMode);
    std::ostringstream out;
    f.Scope->SaveRecords(out);
    EXPECT_NE(out.str().find("\r\nScope,MainScope,Display,wsNormal,368,249,106,396\r\n"),
              std::string::npos)
        << "the design placement again: the window's place went with it";
}

// The bench has no TestModel behind it. The scope's constructor reports the single fault; building
// the window, updating and activating it must add no further message, and its channel list stays
// empty.
TEST(ScopeAttach, AnInertScopeGetsAnInertWindow) {
    RecordingSink sink;
    ZvBenchTop bench;
    auto* scope = new ScopeAcquisition(&bench, nullptr, 3, 802);
    TZvScopeF window(*scope, nullptr);
    window.UpdateDisplay();
    window.FormActivate();
    EXPECT_EQ(sink.Texts(), Lines{"Fault in ZvScope :: ZvScope"});
    EXPECT_TRUE(window.CmBHorizChan.Items.empty());
}

} // namespace
