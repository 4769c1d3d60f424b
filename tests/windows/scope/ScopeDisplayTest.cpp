// The scope window around its screen: scale summary, trigger lamp, cursors and their
// read-outs, and the window-level controls.

#include "support/ScopeRig.h"
#include "support/ScopeWinRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
constexpr int W = ScopeWinRig::W;

// Leaving the edit is what follows every typed text here, and the tests read the channel or
// summary straight afterwards, so a test that only typed would be checking an entry still being
// edited.
void Type(platform::Edit& e, const std::string& text) {
    e.UserType(text);
    e.UserExit();
}

TEST(ScopeScaleDisplay, TimeModeLines) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    Type(s.EHorizScale, "0.005");
    // The name, two blanks, then the scale right-aligned in eight.
    EXPECT_EQ(s.MScales.Lines, (Lines{"Time   0.005 sec/div", "(Blk) \ta         5 V/div",
                                      "(Blue) \tb         2 /div"}));
    // The vertical edits act on the channel picked here, index 1 being b. Its summary line had no
    // offset part while the offset was zero and gains one at -1, padded to eight characters like
    // the scale.
    s.CmBVertChan.UserSelect(1);
    Type(s.EVertOffset, "-1");
    EXPECT_EQ(s.MScales.Lines.back(), "(Blue) \tb         2 /div (Off:      -1)");
    // The height counts the two vertical channels, not the three summary lines: 8 x 5.5 x 96 / 72
    // = 58.67, truncated to 58. Removing b below leaves one channel and 8 x 4.5 x 96 / 72 = 48.
    EXPECT_EQ(s.ScalesPanelHeight, 58) << "8 points x 5.5 lines at 96 dpi";

    s.BVertRemove.UserClick();
    EXPECT_EQ(s.MScales.Lines, (Lines{"Time   0.005 sec/div", "(Blk) \ta         5 V/div"}));
    EXPECT_EQ(s.ScalesPanelHeight, 48);
}

TEST(ScopeScaleDisplay, XYModeLines) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    // Entry 0 of the horizontal list is time, so entry 1 is a. Its line takes the place of the
    // time line at the front, while a also keeps its own vertical line, which is why three lines
    // remain.
    s.CmBHorizChan.UserSelect(1);
    EXPECT_EQ(s.MScales.Lines.front(), "[Horiz]: \ta        5 V/div");
    Type(s.EHorizOffset, "2.5");
    EXPECT_EQ(s.MScales.Lines.front(), "[Horiz]: \ta       5 V/div (Off:     2.5)");
    EXPECT_EQ(s.MScales.Lines.size(), 3u);
}

TEST(ScopeWindow, TriggerLampHoldsFiveUpdates) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    // The hold count is static and so outlives any one scope. Without this reset a firing in an
    // earlier test could keep the lamp lime on the first update.
    TZvScopeF::TriggerLampHold = 0;
    s.UpdateDisplay();
    EXPECT_EQ(s.TriggerLampColour, TZvScopeF::LampSilver);
    // Fired is set once and consumed by the first update, which also counts as the first of the
    // five lit ones. The sixth update finds neither a firing nor any hold left and turns the lamp
    // silver.
    s.Acquisition.Trigger->Fired = true;
    for (int update = 1; update <= 5; ++update) {
        s.UpdateDisplay();
        EXPECT_EQ(s.TriggerLampColour, TZvScopeF::LampLime) << update;
    }
    s.UpdateDisplay();
    EXPECT_EQ(s.TriggerLampColour, TZvScopeF::LampSilver);
    EXPECT_FALSE(s.Acquisition.Trigger->Fired) << "taken";
}

TEST(ScopeWindow, ADisplayUpdateReleasesTheSweep) {
    TZvScopeF::TriggerLampHold = 0;
    ScopeRig rig;
    // This scope is built straight on the rig's acquisition and is given no canvas, so the test
    // covers the bookkeeping of an update without any drawing.
    TZvScopeF s(*rig.Acq, nullptr);
    rig.Wave = ScopeRig::Square;
    s.SetNormalMode();
    rig.RunToNextScreen();
    rig.Run(3);
    EXPECT_FALSE(rig.Model.AnyScopeSweepPending());
    s.UpdateDisplay();
    EXPECT_FALSE(s.Redraw);
    EXPECT_EQ(s.LastDrawn, s.Acquisition.ScreenIndex);
    EXPECT_EQ(s.TriggerLampColour, TZvScopeF::LampLime);
    EXPECT_FALSE(s.Acquisition.Trigger->Fired) << "taken by the lamp";

    // A full screen leaves a sweep pending until the display has caught up. The update below draws
    // up to slot 400 and releases it, so a sweep waits for an UpdateDisplay call before it goes
    // on.
    rig.RunToFullScreen();
    EXPECT_TRUE(rig.Model.AnyScopeSweepPending());
    s.UpdateDisplay();
    EXPECT_FALSE(rig.Model.AnyScopeSweepPending());
    EXPECT_FALSE(s.Acquisition.ScreenRestarted);
    EXPECT_EQ(s.LastDrawn, 400);

    // Lit for five updates after the firing, the first two of them above.
    for (int update = 3; update <= 6; ++update) {
        s.UpdateDisplay();
        EXPECT_EQ(s.TriggerLampColour, update <= 5 ? TZvScopeF::LampLime : TZvScopeF::LampSilver)
            << update;
    }
}

TEST(ScopeWindow, CaptionsTabsAndClose) {
    ScopeWinRig main;
    EXPECT_EQ(main.Scope->Window.Caption, "Main Scope");
    EXPECT_EQ(main.Scope->CursorWindow(), &main.Scope->CursorForm.Window);
    EXPECT_EQ(main.Scope->CursorWindow()->Caption, "Scope Cursors");
    EXPECT_TRUE(main.Scope->CursorWindow()->StayOnTop);
    EXPECT_EQ(main.Scope->PCControls.Tabs, (Lines{"Constants", "Scale", "Trigger"}));
    EXPECT_EQ(main.Scope->SGConsts.RowCount, 2);

    // The refusal is tested twice: first by calling the query directly, which returns false and
    // posts the note, then through the window's own close request, which must reach the same query
    // and leave the window visible.
    EXPECT_FALSE(main.Scope->FormCloseQuery());
    EXPECT_EQ(main.Sink.Texts(), Lines{"Scope cannot be closed."});
    EXPECT_EQ(main.Sink.Boxes.back().Title, "Note");
    main.Scope->Window.Show();
    EXPECT_FALSE(main.Scope->Window.UserClose()) << "the window's close request asks the scope";
    EXPECT_TRUE(main.Scope->Window.Visible);
}

TEST(ScopeWindow, OtherScopesHaveNoConstantsTab) {
    ScopeWinRig other("Second");
    EXPECT_EQ(other.Scope->Window.Caption, "Second");
    EXPECT_EQ(other.Scope->PCControls.Tabs, (Lines{"Scale", "Trigger"}));
    EXPECT_EQ(other.Scope->SGConsts.RowCount, 0);
    // A scope without the constants tab has no row for this constant. Updating its text must then
    // pass quietly, with no message box, since the grid has zero rows.
    other.Kp->SetValue(3);
    other.Scope->SetConstRowText(*other.Kp);
    EXPECT_TRUE(other.Sink.Boxes.empty());
}

TEST(ScopeWindow, ShowAndHideTakeTheCursorWindowAndAdjustDialogsAlong) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    s.ShowInstrument();
    EXPECT_TRUE(s.Window.Visible);
    EXPECT_FALSE(s.CursorForm.Window.Visible) << "\"No Cursors\" is down";

    // One-cursor mode and an open adjust dialog give HideInstrument two dependent windows to take
    // down. The mode survives hiding, so the second ShowInstrument brings the cursor window back,
    // unlike the first one, which ran with no cursors.
    s.SBOneCursor.UserClick();
    s.SGConsts.OnDoubleClick(1, 0);
    ASSERT_EQ(rig.Forms->Dialogs.size(), 1u);
    s.HideInstrument();
    EXPECT_FALSE(s.Window.Visible);
    EXPECT_FALSE(s.CursorForm.Window.Visible);
    EXPECT_FALSE(rig.Forms->Dialogs[0]->Window.Visible);

    s.ShowInstrument();
    EXPECT_TRUE(s.CursorForm.Window.Visible);
}

TEST(ScopeWindow, LayoutChangesRestartTheTimebase) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    // Five samples put the acquisition in the acquiring state, so the return to waiting after the
    // click can only come from the layout change.
    rig.Samples(5);
    ASSERT_EQ(s.Acquisition.AcquireState, ScopeAcquisition::Acquiring);
    s.BHideControls.UserClick();
    EXPECT_FALSE(s.PCControls.Visible);
    EXPECT_EQ(s.Acquisition.AcquireState, ScopeAcquisition::WaitingForTrigger);

    // A press flips the toggle, then reports the click.
    rig.Samples(1);
    // The sample just taken lets the acquisition run again after the previous restart. Otherwise
    // the waiting state checked below could be left over from the BHideControls click.
    ASSERT_TRUE(s.SBShowScales.Down);
    s.SBShowScales.UserClick();
    EXPECT_FALSE(s.PScales.Visible);
    EXPECT_EQ(s.Acquisition.AcquireState, ScopeAcquisition::WaitingForTrigger);
    s.SBShowScales.UserClick();
    EXPECT_TRUE(s.PScales.Visible);

    s.FormResize(320, 240);
    EXPECT_EQ(s.ScreenWidth, 320);
    EXPECT_EQ(s.Acquisition.Channels[0]->ScreenHeight, 240);
    EXPECT_TRUE(s.Redraw);
    s.FormResize(0, 0);
    EXPECT_EQ(s.ScreenWidth, 320) << "a folded window keeps the last screen";

    // UpdateDisplay clears the Redraw flag that FormResize set. Only then does the last check show
    // that a paint request sets it again.
    s.UpdateDisplay();
    s.PBScreenPaint();
    EXPECT_TRUE(s.Redraw);
}

TEST(ScopeWindow, ActivationRefillsTheScaleControls) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    // These changes go directly to the channels and bypass the window's edits, so the controls are
    // stale until FormActivate reads the values back. Showing c also adds it to the vertical list,
    // with its unit in brackets.
    rig.Ch(0).SetYScale(0.5);
    rig.Ch(2).Show();
    s.Acquisition.TimeChannel->SetXScale(0.02);
    s.FormActivate();
    EXPECT_EQ(s.EVertScale.Text, "     0.5");
    EXPECT_EQ(s.EHorizScale.Text, "    0.02");
    EXPECT_EQ(s.CmBVertChan.Items, (Lines{"a (V)", "b", "c (A)"}));
    EXPECT_EQ(s.ChannelColour(2), 0x000080);
}

TEST(ScopeCursors, ModeButtonsAndTheCursorWindow) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    // This update clears Redraw, so the check after the mode change proves that the button asked
    // for the repaint.
    s.UpdateDisplay();
    s.SBTwoCursors.UserClick();
    EXPECT_EQ(s.CursorMode, 2);
    EXPECT_TRUE(s.SBTwoCursors.Down);
    EXPECT_FALSE(s.SBNoCursors.Down);
    EXPECT_TRUE(s.CursorForm.Window.Visible);
    EXPECT_TRUE(s.Redraw);
    // A mode outside the known range is ignored and the previous one kept, here 2.
    s.SetCursorMode(7);
    EXPECT_EQ(s.CursorMode, 2);
    s.SBNoCursors.UserClick();
    EXPECT_EQ(s.CursorMode, 0);
    EXPECT_FALSE(s.CursorForm.Window.Visible);

    // In X-Y mode the button still stores mode 1 but the cursor window stays hidden and a message
    // explains why. Returning to time mode applies the stored mode without another click.
    s.CmBHorizChan.UserSelect(2);
    s.SBOneCursor.UserClick();
    EXPECT_EQ(rig.Sink.Texts(), Lines{"Scope cursors are not active in X-Y Mode"});
    EXPECT_EQ(s.CursorMode, 1) << "stored";
    EXPECT_FALSE(s.CursorForm.Window.Visible);
    s.CmBHorizChan.UserSelect(0);
    EXPECT_TRUE(s.CursorForm.Window.Visible) << "back in time mode";
}

TEST(ScopeCursors, GridRowsFollowTheShowingChannels) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    const platform::StringGrid& g = s.CursorForm.SGDisplay;
    EXPECT_EQ(g.RowCount, 3);
    // Cells is indexed by column first, so Cells[0] is the name column and Cells[1] the read-outs.
    // The row count is one for time plus one for each showing channel.
    EXPECT_EQ(g.Cells[0], (Lines{"Time", "a", "b"}));
    EXPECT_EQ(s.CursorForm.FirstColumnWidth, 80);
    s.BVertRemove.UserClick();
    EXPECT_EQ(g.Cells[0], (Lines{"Time", "b"}));
}

TEST(ScopeCursors, ReadOutsAtOneAndTwoCursors) {
    ScopeWinRig rig;
    // The step at 0.0085 falls between slot 9 (0.008) and slot 10 (0.009), so cursors at slots 7
    // and 12 read a on different sides of it.
    rig.WaveA = [](double t) { return t < 0.0085 ? 1.0 : 2.5; };
    TZvScopeF& s = *rig.Scope;
    rig.RunToFullScreen();
    const platform::StringGrid& g = s.CursorForm.SGDisplay;
    // The first slot right of column 10 is slot 7.
    ASSERT_LE(s.Acquisition.TimeChannel->XPixel(6), 10);
    ASSERT_GT(s.Acquisition.TimeChannel->XPixel(7), 10);
    s.SBOneCursor.UserClick();
    s.UpdateDisplay();
    EXPECT_EQ(g.Cells[1], (Lines{"   0.006", "       1", "      -3"}));

    s.Cursor1X = 0;
    s.UpdateDisplay();
    EXPECT_EQ(g.Cells[1], (Lines{"       0", "       0", "       0"})) << "the first slot";

    s.SBTwoCursors.UserClick();
    s.Cursor1X = 10;
    s.Cursor2X = 20;
    s.UpdateDisplay();
    const int j2 = 12;
    ASSERT_LE(s.Acquisition.TimeChannel->XPixel(j2 - 1), 20);
    ASSERT_GT(s.Acquisition.TimeChannel->XPixel(j2), 20);
    // With two cursors the grid shows differences, the second minus the first: 0.011 - 0.006 =
    // 0.005 for time, 2.5 - 1 = 1.5 for a, and -3 - (-3) = 0 for b.
    EXPECT_EQ(g.Cells[1], (Lines{"   0.005", "     1.5", "       0"})) << "slot 12 less slot 7";

    // Column 198 is W - 2, the furthest right a drag can put a cursor, so this case can be reached
    // with the mouse.
    s.Cursor2X = 198;
    s.UpdateDisplay();
    EXPECT_EQ(g.Cells[1], (Lines{"Unavailable", "Unavailable", "Unavailable"}))
        << "nothing on screen right of the cursor before the newest slot";
}

TEST(ScopeCursors, DraggingPicksTheNearerCursorStaysInsideAndKeepsThemOrdered) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    using B = TZvScopeF::MouseButton;
    s.SBTwoCursors.UserClick();

    struct Case {
        int down, selected;
    };
    // The midpoint of 10 and 20 is 15, and that tie goes to cursor 2. The positions are set anew
    // in each round because releasing the button drops the cursor where the mouse is.
    for (const Case& c : {Case{14, 1}, Case{15, 2}, Case{16, 2}, Case{-30, 1}}) {
        s.Cursor1X = 10;
        s.Cursor2X = 20;
        s.PBScreenMouseDown(B::Left, c.down, 0);
        EXPECT_EQ(s.SelectedCursor, c.selected) << c.down;
        EXPECT_TRUE(s.Dragging);
        EXPECT_TRUE(s.PointingHand);
        s.PBScreenMouseUp(B::Left, c.down, 0);
        EXPECT_FALSE(s.Dragging);
        EXPECT_FALSE(s.PointingHand);
    }

    s.Cursor1X = 10;
    s.Cursor2X = 20;
    s.PBScreenMouseDown(B::Left, 10, 0);
    s.PBScreenMouseMove(-40, 0);
    EXPECT_EQ(s.Cursor1X, 1);
    s.PBScreenMouseMove(W + 40, 0);
    EXPECT_EQ(s.Cursor1X, W - 2);
    EXPECT_EQ(s.LastDragX, W - 2);
    // The order is restored on release, not while dragging: cursor 1 stood at 198 with cursor 2
    // still at 20. Dropping it at 150 exchanges the two, giving 20 and 150.
    s.PBScreenMouseUp(B::Left, 150, 0);
    EXPECT_EQ(s.Cursor1X, 20) << "cursor 1 is always the left one";
    EXPECT_EQ(s.Cursor2X, 150);
    EXPECT_TRUE(s.Redraw);

    s.PBScreenMouseDown(B::Right, 100, 0);
    EXPECT_FALSE(s.Dragging) << "left button only";
    s.PBScreenMouseMove(100, 0);
    EXPECT_EQ(s.Cursor2X, 150);
    s.SBNoCursors.UserClick();
    s.PBScreenMouseDown(B::Left, 100, 0);
    EXPECT_FALSE(s.Dragging) << "no cursors, nothing to drag";
}

TEST(ScopeCursors, OneCursorModeDragsCursorOneWherever) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    s.SBOneCursor.UserClick();
    // Column 180 is nearer to cursor 2, which rests at 20, yet cursor 1 is taken. It also ends up
    // to the right of cursor 2, and no exchange follows because only one cursor is in use.
    s.PBScreenMouseDown(TZvScopeF::MouseButton::Left, 180, 0);
    EXPECT_EQ(s.SelectedCursor, 1);
    s.PBScreenMouseUp(TZvScopeF::MouseButton::Left, 180, 0);
    EXPECT_EQ(s.Cursor1X, 180);
    EXPECT_EQ(s.Cursor2X, 20) << "no swap with one cursor";
}

} // namespace
