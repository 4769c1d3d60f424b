// The "Scale", "Trigger" and "Constants" tabs: each handler's effect on the scope and on the
// controls' state.

#include "support/ScopeWinRig.h"
#include "support/ScriptedHost.h"

#include "core/ZvBenchTop.h"
#include "core/ZvUtils.h"
#include "platform/Host.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using Action = std::function<void(TZvScopeF&)>;

// Commits the text by leaving the field. Enter below commits with the key instead, and the tests
// mix the two so that both ways are covered.
void Type(platform::Edit& e, const std::string& text) {
    e.UserType(text);
    e.UserExit();
}

void Enter(platform::Edit& e, const std::string& text) {
    e.UserType(text);
    e.UserEnter();
}

// Types into a value cell of the constants grid and presses Enter there.
void EnterInGrid(TZvScopeF& s, int row, const std::string& text) {
    // SetCell only places the text. The key handler finds the constant by Row, so that must be set
    // before the '\r', which the handler reports as taken.
    s.SGConsts.SetCell(1, row, text);
    s.SGConsts.Row = row;
    EXPECT_TRUE(s.SGConstsKeyPress('\r'));
}

// -2 V for the first half of the screen, 6 V after; the empty first slots read 0.
double MinusTwoThenSix(double t) {
    // The screen spans ten divisions of 0.01 s, that is 0.1 s, so the step at 0.05 falls in its
    // middle.
    return t < 0.05 ? -2.0 : 6.0;
}

// Channel a starts at 5 V/div. The steps follow 1-2-5, so up gives 10 and down gives 2.
TEST(ScopeVerticalControls, ScaleEditAndSteps) {
    struct Case {
        const char* what;
        Action act;
        double scale;
        Lines boxes;
    };
    const std::vector<Case> cases = {
        {"typed", [](TZvScopeF& s) { Type(s.EVertScale, "10"); }, 10, {}},
        {"enter", [](TZvScopeF& s) { Enter(s.EVertScale, "4"); }, 4, {}},
        {"up", [](TZvScopeF& s) { s.BVertScaleUp.UserClick(); }, 10, {}},
        {"down", [](TZvScopeF& s) { s.BVertScaleDown.UserClick(); }, 2, {}},
        {"sign", [](TZvScopeF& s) { s.BVertScaleSign.UserClick(); }, -5, {}},
        {"zero", [](TZvScopeF& s) { Type(s.EVertScale, "0"); }, 5, {"Scale cannot be set to zero"}},
        {"text",
         [](TZvScopeF& s) { Type(s.EVertScale, "abc"); },
         5,
         {"Cannot convert \"abc\" to a Number"}},
    };
    // Refused input goes through the same checks: after "0" or "abc" the scale is still 5, the
    // edit is rewritten with it, one message appears and a redraw is still asked for.
    for (const Case& c : cases) {
        ScopeWinRig rig;
        TZvScopeF& s = *rig.Scope;
        // The display is brought up to date before the action, so that the Redraw check speaks for
        // the action.
        s.UpdateDisplay();
        c.act(s);
        // The 1-2-5 steps go through logarithms and may miss the last bits.
        EXPECT_DOUBLE_EQ(rig.Ch(0).YScale, c.scale) << c.what;
        EXPECT_EQ(s.EVertScale.Text, FormatNumber(c.scale)) << c.what;
        EXPECT_EQ(s.MScales.Lines[1], "(Blk) \ta  " + FormatNumber(c.scale) + " V/div") << c.what;
        EXPECT_TRUE(s.Redraw) << c.what;
        EXPECT_EQ(rig.Sink.Texts(), c.boxes) << c.what;
    }
}

// Channel b starts at scale 2 and offset 1. A step moves by one division, which is one scale: down
// gives 1 - 2 = -1 and up gives 1 + 2 = 3.
TEST(ScopeVerticalControls, OffsetEditAndSteps) {
    struct Case {
        const char* what;
        Action act;
        double offset;
    };
    const std::vector<Case> cases = {
        {"one division down", [](TZvScopeF& s) { s.BVertOffsetDown.UserClick(); }, -1},
        {"one division up", [](TZvScopeF& s) { s.BVertOffsetUp.UserClick(); }, 3},
        {"sign", [](TZvScopeF& s) { s.BVertOffsetSign.UserClick(); }, -1},
        {"zero", [](TZvScopeF& s) { s.BVertZero.UserClick(); }, 0},
        {"typed", [](TZvScopeF& s) { Enter(s.EVertOffset, "0.5"); }, 0.5},
        {"text kept", [](TZvScopeF& s) { Type(s.EVertOffset, "x"); }, 1},
    };
    for (const Case& c : cases) {
        ScopeWinRig rig;
        TZvScopeF& s = *rig.Scope;
        // The vertical edits act on the selected channel, so b must be chosen before its scale and
        // offset are typed. Channel a's offset, checked at the end, must stay 0.
        s.CmBVertChan.UserSelect(1);
        Type(s.EVertScale, "2");
        Type(s.EVertOffset, "1");
        s.UpdateDisplay();
        c.act(s);
        EXPECT_EQ(rig.Ch(1).YOffset, c.offset) << c.what;
        EXPECT_EQ(s.EVertOffset.Text, FormatNumber(c.offset)) << c.what;
        EXPECT_TRUE(s.Redraw) << c.what;
        EXPECT_EQ(rig.Ch(0).YOffset, 0) << "only the selected channel";
    }
}

TEST(ScopeVerticalControls, AutoAndFillOverTheDisplayedSamples) {
    ScopeWinRig rig;
    rig.WaveA = MinusTwoThenSix;
    TZvScopeF& s = *rig.Scope;
    // Slots that were never filled read 0, which lies between -2 and 6 and so changes neither
    // extreme.
    rig.RunToFullScreen();
    // An offset other than 0, so that Auto's clearing of it can be seen.
    Type(s.EVertOffset, "3");
    s.BVertAuto.UserClick();
    // Auto centres on zero and fits the larger extreme into four divisions: 6 / 4 = 1.5.
    EXPECT_EQ(rig.Ch(0).YScale, 1.5);
    EXPECT_EQ(rig.Ch(0).YOffset, 0);
    EXPECT_EQ(s.EVertScale.Text, "     1.5");
    s.BVertFill.UserClick();
    // Fill spreads the whole range over eight divisions, (6 - -2) / 8 = 1, and the offset is minus
    // the midpoint: -(6 + -2) / 2 = -2.
    EXPECT_EQ(rig.Ch(0).YScale, 1);
    EXPECT_EQ(rig.Ch(0).YOffset, -2);
    EXPECT_EQ(s.EVertOffset.Text, "      -2");
    EXPECT_TRUE(rig.Sink.Boxes.empty());
}

// A trace of zeros has no extreme to scale by. Auto keeps the old scale, since a scale of 0 is not
// allowed, but still clears the offset; Fill refuses altogether and leaves both as they were.
TEST(ScopeVerticalControls, AutoAndFillOnAFlatTrace) {
    ScopeWinRig rig;
    rig.WaveA = [](double) { return 0.0; };
    TZvScopeF& s = *rig.Scope;
    rig.RunToFullScreen();
    Type(s.EVertOffset, "3");
    s.BVertAuto.UserClick();
    EXPECT_EQ(rig.Ch(0).YScale, 5) << "kept";
    EXPECT_EQ(rig.Ch(0).YOffset, 0);
    // Typed again because Auto has just cleared it; a kept 3 then shows that Fill touched nothing.
    Type(s.EVertOffset, "3");
    s.BVertFill.UserClick();
    EXPECT_EQ(rig.Sink.Texts(), Lines{"Cannot Fill because Max = Min"});
    EXPECT_EQ(rig.Ch(0).YOffset, 3) << "nothing changes";
}

TEST(ScopeVerticalControls, DoubleClickCyclesTheShowingChannels) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    EXPECT_EQ(s.CmBVertChan.Text, "a (V)");
    s.CmBVertChanDblClick();
    EXPECT_EQ(s.CmBVertChan.Text, "b");
    EXPECT_EQ(s.EVertScale.Text, "       2");
    // The colour goes with the channel's rank among those showing, and b has rank 1.
    EXPECT_EQ(s.VertColour, 0xFF0000);
    s.CmBVertChanDblClick();
    EXPECT_EQ(s.CmBVertChan.Text, "a (V)") << "wraps, skipping the hidden c";
    // Removing a passes the selection to b. The double click after it wraps round to b itself, as
    // no other channel is showing.
    s.BVertRemove.UserClick();
    s.CmBVertChanDblClick();
    EXPECT_EQ(s.CmBVertChan.Text, "b") << "the only one";
}

TEST(ScopeVerticalControls, RemoveSelectsTheNextThenThePreviousThenNone) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    // Channel c starts hidden. Showing it does not by itself put it in the list, so the list is
    // refilled before b is selected; b then has a neighbour on either side.
    rig.Ch(2).Show();
    s.FillCmBVert();
    s.CmBVertChan.UserSelect(1);
    // Gets the acquisition going, so that WaitingForTrigger after the removal can only mean a
    // restart.
    rig.Samples(3);
    s.BVertRemove.UserClick();
    EXPECT_FALSE(rig.Ch(1).Showing);
    EXPECT_EQ(s.CmBVertChan.Text, "c (A)") << "the next showing one";
    EXPECT_EQ(s.CmBVertChan.Items, (Lines{"a (V)", "c (A)"}));
    EXPECT_EQ(s.ChannelColour(2), 0xFF0000) << "c takes rank 1";
    EXPECT_EQ(s.Acquisition.AcquireState, ScopeAcquisition::WaitingForTrigger) << "relaid out";
    EXPECT_TRUE(s.Redraw);
    s.BVertRemove.UserClick();
    EXPECT_EQ(s.CmBVertChan.Text, "a (V)") << "none after it, the one before";
    // With nothing showing the list is empty, yet the text falls back to the label of channel 0,
    // hidden though it is.
    s.BVertRemove.UserClick();
    EXPECT_EQ(s.CmBVertChan.Text, "a (V)") << "none left: the first channel's label";
    EXPECT_TRUE(s.CmBVertChan.Items.empty());
    EXPECT_TRUE(rig.Sink.Boxes.empty());

    rig.Samples(3);
    s.UpdateDisplay();
    // The update before this deals with the redraw that the removals asked for. With its lines
    // cleared away, any segment found below would have to come from the new samples.
    rig.Canvas.Segments.clear();
    rig.Samples(3);
    s.UpdateDisplay();
    EXPECT_TRUE(rig.Canvas.Segments.empty()) << "no trace";
}

TEST(ScopeVerticalControls, ListTextsNamingNoChannel) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    // A text that matches no channel's label. FillVert reports it, the button handlers return
    // without a message, and FillCmBVert reports it and then recovers by selecting the first
    // showing channel.
    s.CmBVertChan.SetText("zz (V)");
    s.FillVert();
    EXPECT_EQ(rig.Sink.Texts(), Lines{"Internal Error in Fill Vert"});
    s.BVertAuto.UserClick();
    s.BVertRemove.UserClick();
    EXPECT_EQ(rig.Sink.Boxes.size(), 1u) << "handlers do nothing";
    s.FillCmBVert();
    EXPECT_EQ(rig.Sink.Last(), "Internal Error:  FillCmBVert");
    EXPECT_EQ(s.CmBVertChan.Text, "a (V)");
    EXPECT_EQ(s.CmBVertChan.ItemIndex, 0);
}

TEST(ScopeVerticalControls, AddRunsTheChannelDialogOnTheArray) {
    // Declared before the rig, so the host is in place before any window is made and outlasts them
    // all.
    ScriptedHost modal;
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    TZvAddDialogF* seen = nullptr;
    // The script runs while BVertAdd's handler has the dialog open modally, so its checks see the
    // lists as the user would. The pointer kept in seen only proves that it ran; the dialog is not
    // read through it later.
    modal.OnModal<TZvAddDialogF>([&](TZvAddDialogF& d) {
        seen = &d;
        EXPECT_EQ(d.LBShowing.Items, (Lines{"a", "b"}));
        EXPECT_EQ(d.LBNotShowing.Items, Lines{"c"});
        // Position 0 of the hidden list is c. Once it has moved, the showing list is a, b, c, and
        // position 0 there is a, which is taken out. OK therefore leaves b and c.
        d.LBNotShowing.Selected[0] = true;
        d.BShowSelected.UserClick();
        d.LBShowing.Selected[0] = true;
        d.BUnshowSelected.UserClick();
        d.BOkay.UserClick();
    });
    rig.Samples(3);
    s.BVertAdd.UserClick();
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(s.CmBVertChan.Text, "b") << "a went, the next showing one";
    EXPECT_EQ(s.CmBVertChan.Items, (Lines{"b", "c (A)"}));
    // The cursor table is rebuilt with the selection list, but uses bare names without units.
    EXPECT_EQ(s.CursorForm.SGDisplay.Cells[0], (Lines{"Time", "b", "c"}));
    EXPECT_EQ(s.ChannelColour(2), 0xFF0000);
    EXPECT_EQ(s.Acquisition.AcquireState, ScopeAcquisition::WaitingForTrigger);

    // This time every channel is taken out before Cancel, so b and c still showing proves that the
    // lists were thrown away.
    modal.OnModal<TZvAddDialogF>([](TZvAddDialogF& d) {
        d.BUnshowAll.UserClick();
        d.BCancel.UserClick();
    });
    s.BVertAdd.UserClick();
    EXPECT_TRUE(rig.Ch(1).Showing) << "cancelled";
    EXPECT_TRUE(rig.Ch(2).Showing);
}

// No script is given for the dialog here. The host just records the caption and the destroyed
// window, and the channels stay as they were.
TEST(ScopeVerticalControls, AddShowsTheAnnouncedDialogThroughTheHostAndDropsIt) {
    ScriptedHost host;
    ScopeWinRig rig;
    rig.Scope->BVertAdd.UserClick();
    EXPECT_EQ(host.ModalCaptions, Lines{"Add/Remove Channels"});
    EXPECT_EQ(host.Destroyed, 1) << "the dialog's window goes with the dialog";
    EXPECT_TRUE(rig.Ch(0).Showing);
}

TEST(ScopeHorizontalControls, ChoosingAChannelEntersXYModeAndTimeLeavesIt) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    // These controls mean something only when a channel drives the horizontal axis. They are
    // switched together, so a new one of that kind belongs in this list too.
    const std::vector<platform::Control*> xyOnly = {
        &s.EHorizOffset, &s.BHorizOffsetSign, &s.BHorizOffsetDown, &s.BHorizOffsetUp,
        &s.BHorizAuto,   &s.BHorizZero,       &s.BHorizScaleSign};
    for (const platform::Control* c : xyOnly)
        EXPECT_FALSE(c->Enabled);
    // Time comes first and hidden channels are listed as well, unlike in the vertical list. Item n
    // is therefore channel n - 1.
    EXPECT_EQ(s.CmBHorizChan.Items, (Lines{"Time (sec)", "a (V)", "b", "c (A)"}));
    EXPECT_EQ(s.CmBHorizChan.Text, "Time (sec)");
    EXPECT_EQ(s.EHorizScale.Text, "    0.01");

    // A cursor in use opens the cursor window. X-Y mode must hide that window and the return to
    // time must bring it back, without another click on the button.
    s.SBOneCursor.UserClick();
    rig.Samples(3);
    s.UpdateDisplay();
    // Item 2 is b, channel 1. The scale edit then shows b's own 2 in place of the timebase's 0.01.
    s.CmBHorizChan.UserSelect(2);
    EXPECT_TRUE(s.Acquisition.XYMode);
    EXPECT_TRUE(rig.Ch(1).XMapped);
    EXPECT_FALSE(s.Acquisition.TimeChannel->XMapped);
    EXPECT_EQ(s.EHorizScale.Text, "       2");
    for (const platform::Control* c : xyOnly)
        EXPECT_TRUE(c->Enabled);
    EXPECT_FALSE(s.CursorForm.Window.Visible);
    EXPECT_TRUE(s.Redraw);
    EXPECT_EQ(s.Acquisition.AcquireState, ScopeAcquisition::Acquiring)
        << "the screen keeps its samples";
    EXPECT_EQ(s.HorizontalChannel(), &rig.Ch(1));

    s.CmBHorizChan.UserSelect(0);
    EXPECT_FALSE(s.Acquisition.XYMode);
    EXPECT_FALSE(rig.Ch(1).XMapped);
    for (const platform::Control* c : xyOnly)
        EXPECT_FALSE(c->Enabled);
    EXPECT_TRUE(s.CursorForm.Window.Visible);
}

// The timebase starts at 0.01 s/div. A new scale changes the sampling interval and so starts the
// acquisition again; the sign button and a refused zero leave it running.
TEST(ScopeHorizontalControls, TimeScaleRestartsTheTimebase) {
    struct Case {
        const char* what;
        Action act;
        double scale;
        Lines boxes;
    };
    const std::vector<Case> cases = {
        {"typed", [](TZvScopeF& s) { Type(s.EHorizScale, "0.02"); }, 0.02, {}},
        {"up", [](TZvScopeF& s) { s.BHorizScaleUp.UserClick(); }, 0.02, {}},
        {"down", [](TZvScopeF& s) { s.BHorizScaleDown.UserClick(); }, 0.005, {}},
        {"sign is not for time", [](TZvScopeF& s) { s.BHorizScaleSign.UserClick(); }, 0.01, {}},
        {"zero",
         [](TZvScopeF& s) { Enter(s.EHorizScale, "0"); },
         0.01,
         {"Horizontal scale cannot be set to zero"}},
    };
    for (const Case& c : cases) {
        ScopeWinRig rig;
        TZvScopeF& s = *rig.Scope;
        rig.Samples(3);
        c.act(s);
        EXPECT_DOUBLE_EQ(s.Acquisition.TimeChannel->XScale, c.scale) << c.what;
        EXPECT_EQ(s.EHorizScale.Text, FormatNumber(c.scale)) << c.what;
        // Ten divisions share 100 samples, so 0.02 s/div gives 0.02 * 10 / 100 = 0.002 s between
        // samples.
        EXPECT_DOUBLE_EQ(s.Acquisition.SampleInterval, c.scale * 10 / 100) << c.what;
        // An exact comparison will do, because both sides come from the same literal 0.01.
        const bool changed = c.scale != 0.01;
        EXPECT_EQ(s.Acquisition.AcquireState,
                  changed ? ScopeAcquisition::WaitingForTrigger : ScopeAcquisition::Acquiring)
            << c.what;
        EXPECT_EQ(rig.Sink.Texts(), c.boxes) << c.what;
    }
}

// With a channel on the horizontal axis, its scale and offset only change how samples are placed.
// The timebase keeps its 0.01 and the acquisition runs on, unlike after a change of time scale.
TEST(ScopeHorizontalControls, XYScaleAndOffsetWithoutTimebaseReset) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    s.CmBHorizChan.UserSelect(1);
    rig.Samples(3);
    ZvChannel& x = rig.Ch(0);
    s.BHorizScaleSign.UserClick();
    EXPECT_EQ(x.XScale, -5);
    // Back to 5, so that the step up gives 10. The offset step that follows is one scale, 0 - 10 =
    // -10.
    s.BHorizScaleSign.UserClick();
    s.BHorizScaleUp.UserClick();
    EXPECT_DOUBLE_EQ(x.XScale, 10);
    s.BHorizOffsetDown.UserClick();
    EXPECT_DOUBLE_EQ(x.XOffset, -10) << "one scale";
    s.BHorizOffsetSign.UserClick();
    EXPECT_DOUBLE_EQ(x.XOffset, 10);
    Type(s.EHorizOffset, "2.5");
    EXPECT_EQ(x.XOffset, 2.5);
    EXPECT_EQ(s.EHorizOffset.Text, "     2.5");
    s.BHorizZero.UserClick();
    EXPECT_EQ(x.XOffset, 0);
    EXPECT_EQ(s.Acquisition.AcquireState, ScopeAcquisition::Acquiring);
    EXPECT_EQ(s.Acquisition.TimeChannel->XScale, 0.01);
}

TEST(ScopeHorizontalControls, AutoUsesFiveDivisionsPerHalfScreen) {
    ScopeWinRig rig;
    rig.WaveA = MinusTwoThenSix;
    TZvScopeF& s = *rig.Scope;
    s.CmBHorizChan.UserSelect(1);
    Type(s.EHorizOffset, "1");
    rig.RunToFullScreen();
    s.BHorizAuto.UserClick();
    // The larger extreme goes into five divisions here, 6 / 5 = 1.2, where the vertical Auto uses
    // four and gets 1.5 from the same wave. The offset of 1 typed above is cleared.
    EXPECT_EQ(rig.Ch(0).XScale, 1.2);
    EXPECT_EQ(rig.Ch(0).XOffset, 0);
    EXPECT_EQ(s.EHorizScale.Text, "     1.2");
}

TEST(ScopeHorizontalControls, DoubleClickCyclesTimeThenEveryChannel) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    Lines seen;
    // Four entries and five double clicks: starting from Time, the fourth comes back to it and
    // leaves X-Y mode, and the fifth begins the round again. The hidden c is not skipped.
    for (int i = 0; i < 5; ++i) {
        s.CmBHorizChanDblClick();
        seen.push_back(s.CmBHorizChan.Text + (s.Acquisition.XYMode ? " xy" : ""));
    }
    EXPECT_EQ(seen, (Lines{"a (V) xy", "b xy", "c (A) xy", "Time (sec)", "a (V) xy"}));
    EXPECT_TRUE(rig.Ch(0).XMapped);
}

TEST(ScopeTriggerControls, SourceAndLevel) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    ZvTrigger& t = *s.Acquisition.Trigger;
    EXPECT_EQ(s.CmBTrigSource.Items, (Lines{"Time (sec)", "a (V)", "b", "c (A)"}));
    EXPECT_EQ(s.CmBTrigSource.Text, "a (V)");
    // Disarming leaves the trigger Idle, so Arming afterwards can only come from the choice of
    // source.
    t.Disarm();
    // Item 3 is c, channel 2. A hidden channel may be the trigger source.
    s.CmBTrigSource.UserSelect(3);
    EXPECT_EQ(t.Source, &rig.Ch(2));
    EXPECT_EQ(t.TriggerState, ZvTrigger::Arming) << "re-armed";

    // Unlike the source, the level takes effect without re-arming, so the trigger must still be
    // Idle after the edit.
    t.Disarm();
    Enter(s.ETrigLevel, "1.5");
    EXPECT_EQ(t.Level, 1.5);
    EXPECT_EQ(s.ETrigLevel.Text, "     1.5");
    EXPECT_EQ(t.TriggerState, ZvTrigger::Idle) << "no re-arm";
    // A text that is no number brings a message, keeps the level and puts the old value back in
    // the edit.
    Type(s.ETrigLevel, "high");
    EXPECT_EQ(t.Level, 1.5);
    EXPECT_EQ(s.ETrigLevel.Text, "     1.5");

    s.CmBTrigSource.SetText("zz");
    // The handler is called directly with a text that names no channel. It reports the error and
    // leaves c as the source.
    s.CmBTrigSourceChange();
    EXPECT_EQ(rig.Sink.Texts(), (Lines{"Cannot convert \"high\" to a Number",
                                       "Internal Error CmBTrigSourceChange Null Pointer"}));
    EXPECT_EQ(t.Source, &rig.Ch(2));
}

TEST(ScopeTriggerControls, NumberEditsAreLimited) {
    struct Case {
        platform::Edit TZvScopeF::*edit;
        const char* text;
        std::function<double(const ZvTrigger&)> read;
        double value;
        const char* shown;
    };
    // Each reader picks out the trigger field that its edit should set. The count is turned into a
    // double so that one function type serves the whole table.
    auto position = [](const ZvTrigger& t) { return t.Position; };
    auto initDelay = [](const ZvTrigger& t) { return t.TInitDelay; };
    auto delayAfter = [](const ZvTrigger& t) { return t.TDelayAfter; };
    auto events = [](const ZvTrigger& t) { return static_cast<double>(t.NumEvents); };
    // The position is cut to a whole number and held to 0 to 100: 10.7 gives 10 and 150 gives 100,
    // while "?" leaves the 20 it had. Delays run from 0 to 1e20. The count is cut as well, 3.7 to
    // 3, and stops at 2147483647, the largest 32-bit int.
    const std::vector<Case> cases = {
        {&TZvScopeF::ETrigPosition, "150", position, 100, "     100"},
        {&TZvScopeF::ETrigPosition, "10.7", position, 10, "      10"},
        {&TZvScopeF::ETrigPosition, "-5", position, 0, "       0"},
        {&TZvScopeF::ETrigPosition, "?", position, 20, "      20"},
        {&TZvScopeF::ETrigTInitDelay, "0.5", initDelay, 0.5, "     0.5"},
        {&TZvScopeF::ETrigTInitDelay, "-1", initDelay, 0, "       0"},
        {&TZvScopeF::ETrigTDelayAfter, "0.01", delayAfter, 0.01, "    0.01"},
        {&TZvScopeF::ETrigTDelayAfter, "1e30", delayAfter, 1e20, "   1e+20"},
        {&TZvScopeF::ETrigNumEvents, "3.7", events, 3, "       3"},
        {&TZvScopeF::ETrigNumEvents, "1e30", events, 2147483647, "2.1475e+09"},
    };
    for (const Case& c : cases) {
        ScopeWinRig rig;
        TZvScopeF& s = *rig.Scope;
        Enter(s.*c.edit, c.text);
        EXPECT_EQ(c.read(*s.Acquisition.Trigger), c.value) << c.text;
        EXPECT_EQ((s.*c.edit).Text, c.shown) << c.text;
    }
}

// The three options follow one pattern: a box sets a flag on the trigger, enables the edit beside
// it and re-arms. Member pointers let one body check them all, and a second click must undo both
// the flag and the edit.
TEST(ScopeTriggerControls, DelaysAndCountingRearmAndEnableTheirEdits) {
    struct Case {
        platform::CheckBox TZvScopeF::*box;
        platform::Edit TZvScopeF::*edit;
        bool ZvTrigger::*flag;
    };
    for (const Case& c :
         {Case{&TZvScopeF::CBTrigInitDelay, &TZvScopeF::ETrigTInitDelay, &ZvTrigger::InitDelay},
          Case{&TZvScopeF::CBTrigNumEvents, &TZvScopeF::ETrigNumEvents, &ZvTrigger::CountEvents},
          Case{&TZvScopeF::CBTrigDelayAfter, &TZvScopeF::ETrigTDelayAfter,
               &ZvTrigger::DelayAfter}}) {
        ScopeWinRig rig;
        TZvScopeF& s = *rig.Scope;
        ZvTrigger& t = *s.Acquisition.Trigger;
        EXPECT_FALSE((s.*c.edit).Enabled);
        t.Disarm();
        (s.*c.box).UserClick();
        EXPECT_TRUE(t.*c.flag);
        EXPECT_TRUE((s.*c.edit).Enabled);
        // Only Idle is ruled out; which state the trigger reaches after re-arming is left open
        // here.
        EXPECT_NE(t.TriggerState, ZvTrigger::Idle) << "re-armed";
        (s.*c.box).UserClick();
        EXPECT_FALSE(t.*c.flag);
        EXPECT_FALSE((s.*c.edit).Enabled);
    }
}

TEST(ScopeTriggerControls, SlopeModeAndRoll) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    ZvTrigger& t = *s.Acquisition.Trigger;
    EXPECT_TRUE(s.RBTrigPos.Checked);
    EXPECT_EQ(s.RGTrigMode.Items, (Lines{"Cont", "Auto", "Normal"}));
    EXPECT_EQ(s.RGTrigMode.ItemIndex, 1);
    // Idle first, so that the Arming checked below is the slope button's doing.
    t.Disarm();
    s.RBTrigNeg.UserClick();
    EXPECT_FALSE(t.PosSlope);
    EXPECT_FALSE(s.RBTrigPos.Checked);
    EXPECT_EQ(t.TriggerState, ZvTrigger::Arming);
    s.RBTrigPos.UserClick();
    EXPECT_TRUE(t.PosSlope);
    EXPECT_FALSE(s.RBTrigNeg.Checked);

    // Rolling is offered in continuous mode and not in normal mode, so the Roll box is disabled
    // here and enabled again by the next choice.
    s.RGTrigMode.UserSelect(2);
    EXPECT_TRUE(t.NormalMode);
    EXPECT_FALSE(s.CBTrigRoll.Enabled);
    s.RGTrigMode.UserSelect(0);
    EXPECT_TRUE(t.ContinuousMode);
    EXPECT_TRUE(s.CBTrigRoll.Enabled);
    t.Disarm();
    s.CBTrigRoll.UserClick();
    EXPECT_TRUE(t.RollMode);
    EXPECT_EQ(t.TriggerState, ZvTrigger::Idle) << "no re-arm";

    // The handler goes by the text of the item and not by its index. With a text it does not know,
    // it reports the error, keeps the mode and sets the group back to item 0.
    s.RGTrigMode.Items[1] = "Sometimes";
    s.RGTrigMode.UserSelect(1);
    EXPECT_EQ(rig.Sink.Texts(), Lines{"Internal Error:m RGTrigModeClick No Option"});
    EXPECT_TRUE(t.ContinuousMode);
    EXPECT_EQ(s.RGTrigMode.ItemIndex, 0) << "refreshed back";

    s.SetNormalMode();
    EXPECT_EQ(s.RGTrigMode.ItemIndex, 2) << "settings made elsewhere show";
    // The setter keeps the fraction, whereas a position typed into the edit is cut to a whole
    // number.
    s.SetTriggerPosition(42.5);
    EXPECT_EQ(s.ETrigPosition.Text, "    42.5");
}

// The window's setters pass the value to the scope and then refresh the control from it, so the
// control shows what the scope accepted and not what was asked for.
TEST(ScopeTriggerControls, SettersSetTheScopeThenShowIt) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    ZvTrigger& t = *s.Acquisition.Trigger;
    EXPECT_EQ(s.CBSingleShot.Caption, "S-Shot");
    s.SetSingleShot(true);
    EXPECT_TRUE(s.Acquisition.SingleShot);
    EXPECT_TRUE(s.CBSingleShot.Checked);
    s.CBSingleShot.UserClick();
    EXPECT_FALSE(s.Acquisition.SingleShot);

    // An unknown name is reported, and both the source and the text shown stay with a.
    s.SetTriggerChannel("nothing");
    EXPECT_EQ(rig.Sink.Texts(), Lines{"Trigger Channel Invalid"});
    EXPECT_EQ(t.Source, &rig.Ch(0));
    EXPECT_EQ(s.CmBTrigSource.Text, "a (V)");
    // Channels are named without units here: "Time" selects the entry listed as "Time (sec)".
    s.SetTriggerChannel("Time");
    EXPECT_EQ(t.Source, s.Acquisition.TimeChannel);
    EXPECT_EQ(s.CmBTrigSource.Text, "Time (sec)");

    s.SetCountEvents(true);
    s.SetNumEvents(4);
    // Setting the number also loads the countdown, so the new count holds from the next event on.
    EXPECT_EQ(t.Countdown, 4);
    EXPECT_TRUE(s.CBTrigNumEvents.Checked);
    EXPECT_EQ(s.ETrigNumEvents.Text, "       4");
    // The limit of 100 holds for the setter too, and the edit shows the limited value.
    s.SetTriggerPosition(150);
    EXPECT_EQ(t.Position, 100);
    EXPECT_EQ(s.ETrigPosition.Text, "     100");
}

TEST(ScopeConstantsGrid, RowsAndTypedValues) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    EXPECT_EQ(s.SGConsts.Cells[0], (Lines{"Kp", "Bias (V)"}));
    EXPECT_EQ(s.SGConsts.Cells[1], (Lines{"       2", "       0"}));
    // Set by hand, so that the committed edit can be seen to mark the parameters as unsaved again.
    rig.Model.Bench->ParametersSaved = true;

    s.SGConsts.SetCell(1, 0, "5");
    s.SGConsts.Row = 0;
    // Any other key is left to the grid: the handler returns false and Kp keeps its 2, although
    // the cell already reads "5".
    EXPECT_FALSE(s.SGConstsKeyPress('a'));
    EXPECT_EQ(rig.Kp->Value, 2);
    EXPECT_TRUE(s.SGConstsKeyPress('\r'));
    EXPECT_EQ(rig.Kp->Value, 5);
    EXPECT_EQ(s.SGConsts.Cell(1, 0), "       5");
    EXPECT_FALSE(rig.Model.Bench->ParametersSaved);

    // The constant itself limits 7 to 5, and the cell is rewritten from the constant, so the grid
    // does not go on showing a value that was never set.
    EnterInGrid(s, 1, "7");
    EXPECT_EQ(rig.Bias->Value, 5) << "limited by the constant";
    EXPECT_EQ(s.SGConsts.Cell(1, 1), "       5");

    // After the message the cell goes back to the constant's present value, 5.
    EnterInGrid(s, 1, "lots");
    EXPECT_EQ(rig.Sink.Texts(), Lines{"Cannot convert \"lots\" to a Number"});
    EXPECT_EQ(s.SGConsts.Cell(1, 1), "       5");
}

TEST(ScopeConstantsGrid, DoubleClickOnAValueOpensTheRowsAdjustDialog) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    // The arguments are column, then row, as in SetCell. Column 0 holds the labels, and a double
    // click there must not even ask for a dialog.
    s.SGConsts.OnDoubleClick(0, 1);
    EXPECT_EQ(rig.Forms->Requests, 0) << "the label column";
    s.SGConsts.OnDoubleClick(1, 1);
    ASSERT_EQ(rig.Forms->Dialogs.size(), 1u);
    const StubForms::Dialog& d = *rig.Forms->Dialogs[0];
    EXPECT_EQ(d.Constant, rig.Bias);
    EXPECT_EQ(d.Row, 1);
    EXPECT_TRUE(d.Window.Visible);
    EXPECT_EQ(d.Value, "       0");

    // A value typed in the grid goes to the dialog already open for that constant as well, so the
    // two cannot show different values.
    EnterInGrid(s, 1, "-2");
    EXPECT_EQ(d.Value, "      -2") << "an open dialog shows typed values";
    EXPECT_EQ(s.SGConsts.Cell(1, 1), "      -2");

    // The bench's source of adjust dialogs may be absent. The double click is then ignored without
    // a message.
    rig.Model.Bench->ConstForms.reset();
    s.SGConsts.OnDoubleClick(1, 0);
    EXPECT_TRUE(rig.Sink.Boxes.empty()) << "a bench without dialogs opens none";
}

TEST(ScopeConstantsGrid, DialogThatCannotBeCreatedIsFatal) {
    ScopeWinRig rig;
    // Makes the stub fail to create the dialog. The sink records the request to terminate, so the
    // test can count it and carry on.
    rig.Forms->Fail = true;
    rig.Scope->SGConsts.OnDoubleClick(1, 0);
    EXPECT_EQ(rig.Sink.Texts(), Lines{"Fault in TZvScopeF :: SGConstsDblClick"});
    EXPECT_EQ(rig.Sink.Boxes.back().Title, "Fatal Error");
    EXPECT_EQ(rig.Sink.Terminations, 1);
}

TEST(ScopeConstantsGrid, AValueFromOutsideReachesItsConstantsRow) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    rig.Bias->SetValue(-1.5);
    // SetValue changes only the constant. This call passes the value on from the bench to the
    // scope window's grid.
    rig.Model.Bench->ShowConstantValue(*rig.Bias);
    EXPECT_EQ(s.SGConsts.Cell(1, 1), "    -1.5");
    rig.Kp->SetValue(50);
    s.SetConstRowText(*rig.Kp);
    EXPECT_EQ(s.SGConsts.Cell(1, 0), "      50");
    TestModel other;
    // It has the same name but is another constant, on another bench. A search by name would have
    // written 7 into Kp's row; the row must keep its 50.
    auto* namesake = new ZvConst(other.Bench, "Kp", "", 7, 0, 100);
    s.SetConstRowText(*namesake);
    EXPECT_EQ(s.SGConsts.Cells[1], (Lines{"      50", "    -1.5"})) << "rows go by constant";
}

} // namespace
