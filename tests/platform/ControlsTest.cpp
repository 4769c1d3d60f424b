/*
 * Puts controls into a known state from code, acts on them through their User methods, then
 * compares the resulting state and the number of handler calls. The handlers also look at the
 * state while they run, which pins the order: the new state is in place before the handler is
 * called. Button and combo box cases come from tables, and each row gets fresh controls.
 */
#include "platform/Controls.h"

#include <gtest/gtest.h>

#include <vector>

using platform::Button;

namespace {
// Group 0 leaves the pressed button outside any group. DownBefore also sets the sibling, which
// starts in the opposite state.
struct PressCase {
    const char* Name;
    int Group;
    bool AllowAllUp;
    bool DownBefore;
    bool DownAfter;
    bool SiblingDownAfter;
};
} // namespace

// A press on a button whose form groups it with a sibling (when grouped at all) and keeps a
// third button in another group.
TEST(Button, PressFollowsTheGroupRules) {
    const PressCase cases[] = {
        {"ungrouped stays up", 0, false, false, false, true},
        {"grouped goes down and releases the sibling", 1, false, false, true, false},
        {"down stays down", 1, false, true, true, false},
        {"down comes up with AllowAllUp", 1, true, true, false, false},
        {"up goes down with AllowAllUp", 1, true, false, true, false},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Button pressed, sibling, stranger;
        platform::ButtonGroup group(1), other(2);
        if (c.Group != 0) group.Add(pressed);
        group.Add(sibling);
        other.Add(stranger);
        pressed.AllowAllUp = c.AllowAllUp;
        pressed.Down = c.DownBefore;
        // At most one of the two starts down. In the ungrouped case that is the sibling, and it
        // must stay down because the press has no group to act on.
        sibling.Down = !c.DownBefore;
        stranger.Down = true;
        int clicks = 0;
        bool downInHandler = false;
        pressed.OnClick = [&] {
            ++clicks;
            downInHandler = pressed.Down;
        };
        pressed.UserClick();
        EXPECT_EQ(pressed.Down, c.DownAfter);
        // OnClick must already see the final state, so the group rules are applied before it is
        // called.
        EXPECT_EQ(downInHandler, c.DownAfter);
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(sibling.Down, c.SiblingDownAfter);
        EXPECT_TRUE(stranger.Down);
    }
}

TEST(RadioButton, ClickInASetChecksOnlyThatOne) {
    platform::RadioButton positive, negative, elsewhere;
    platform::RadioSet slope, others;
    slope.Add(positive);
    slope.Add(negative);
    others.Add(elsewhere);
    positive.Checked = true;
    elsewhere.Checked = true;
    int changes = 0;
    positive.Changed = [&] { ++changes; };
    int clicks = 0;
    negative.OnClick = [&] {
        ++clicks;
        EXPECT_FALSE(positive.Checked);
    };
    negative.UserClick();
    EXPECT_TRUE(negative.Checked);
    EXPECT_FALSE(positive.Checked);
    EXPECT_TRUE(elsewhere.Checked);
    // The button that loses its check reports it through Changed, once, although the user clicked
    // the other one.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(clicks, 1);
}

// Only the user's typing starts editing; each of the user's ways out ends it before the
// box's handler runs, so a handler that puts text back is not taken for more typing.
TEST(ComboBox, EditingRunsFromTypingUntilTheUserIsDone) {
    using platform::ComboBox;
    struct Case {
        const char* Name;
        // The table's lambdas convert to this plain pointer only because they capture nothing; the
        // box reaches them as the argument.
        void (*Finish)(ComboBox&);
        int Handled;
    };
    const Case cases[] = {
        {"choosing an item", [](ComboBox& b) { b.UserSelect(1); }, 1},
        {"Enter", [](ComboBox& b) { b.UserEnter(); }, 1},
        {"leaving the box", [](ComboBox& b) { b.UserExit(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ComboBox box;
        box.SetItems({"one", "two"});
        int handled = 0;
        bool editingInHandler = false;
        // Both events share one handler, so the count covers either: choosing an item or pressing
        // Enter gives 1, leaving the box gives 0.
        box.OnChange = box.OnEnter = [&] {
            ++handled;
            editingInHandler = box.Editing;
        };
        box.SetText("one");
        box.SetItemIndex(0);
        EXPECT_FALSE(box.Editing) << "code does not start it";
        box.UserType("tw");
        EXPECT_TRUE(box.Editing);
        box.SetText("two");
        box.SetItemIndex(1);
        EXPECT_TRUE(box.Editing) << "nor end it";
        c.Finish(box);
        EXPECT_FALSE(box.Editing);
        EXPECT_EQ(handled, c.Handled);
        EXPECT_FALSE(editingInHandler);
    }
}
