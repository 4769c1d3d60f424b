/*
 * Drives the adjust dialog through its buttons, edit and window events, and checks each change
 * where it has to show: in the constant, in the dialog's edit, in the scope's grid cell and in the
 * list of recorded changes. The fixture's Open() shows the dialog for one constant, and Records()
 * and LastRecord() read what was recorded. The quiet setters put a constant at a starting value
 * without adding a record, so they come before the count is taken. Most expected numbers are texts
 * padded to eight characters, because the display format is part of what is tested.
 */
#include "AdjustFixture.h"

using namespace adjusttest;

namespace {
using AdjustDialog = AdjustFixture;
using Press = void (*)(TZvAdjustF&);

// These wrappers all have the signature of Press, so a case table can name the control to operate
// as a plain function pointer.
void Up(TZvAdjustF& d) {
    d.BBUp.UserClick();
}
void Down(TZvAdjustF& d) {
    d.BBDown.UserClick();
}
void NudgeUp(TZvAdjustF& d) {
    d.BBNudgeUp.UserClick();
}
void NudgeDown(TZvAdjustF& d) {
    d.BBNudgeDown.UserClick();
}
void DinkyUp(TZvAdjustF& d) {
    d.BBDinkyNudgeUp.UserClick();
}
void DinkyDown(TZvAdjustF& d) {
    d.BBDinkyNudgeDown.UserClick();
}
void Sign(TZvAdjustF& d) {
    d.BChgSign.UserClick();
}
// Calls the handler directly, as the double-click on the units label would.
void NearZero(TZvAdjustF& d) {
    d.LUnitsDblClick();
}
} // namespace

TEST_F(AdjustDialog, SetUpByTheOpener) {
    TZvAdjustF& d = Open(gain, 3);
    EXPECT_EQ(d.Window.Caption, "KVP");
    EXPECT_TRUE(d.Window.StayOnTop);
    EXPECT_TRUE(d.Window.Visible);
    EXPECT_EQ(d.Owner, &owner);
    // The units are padded with spaces to 13 characters, and the value is right-aligned in 8.
    EXPECT_EQ(d.LUnits.Caption, "A/rad/s      ");
    EXPECT_EQ(d.EValue.Text, "     1.5");
    // EntryText is what Cancel goes back to, so it has to be set as soon as the dialog opens.
    EXPECT_EQ(d.EntryText, "     1.5");
    EXPECT_EQ(d.Row, 3);
    EXPECT_FALSE(d.BChgSign.Enabled) << "limits 0 ... 100 leave no sign to change";
    EXPECT_TRUE(Open(offset).BChgSign.Enabled);
    EXPECT_TRUE(sink.Boxes.empty());

    struct Caption {
        platform::Button& button;
        const char* caption;
        const char* hint;
        bool bold;
    };
    // "<" and ">" each appear twice and differ by hint and weight: the ~20% buttons are bold and
    // the ~4% ones are not. That is why the failure message for the weight prints the hint as
    // well.
    for (const Caption& c :
         {Caption{d.BChgSign, "+/-", "", false}, Caption{d.BBDown, "<<", "~100%", true},
          Caption{d.BBNudgeDown, "<", "~20%", true}, Caption{d.BBDinkyNudgeDown, "<", "~4%", false},
          Caption{d.BBDinkyNudgeUp, ">", "~4%", false}, Caption{d.BBNudgeUp, ">", "~20%", true},
          Caption{d.BBUp, ">>", "~100%", true}, Caption{d.BBOK, "OK", "", false},
          Caption{d.BBCancel, "Cancel", "", false}}) {
        EXPECT_EQ(c.button.Caption, c.caption);
        EXPECT_EQ(c.button.Hint, c.hint) << c.caption;
        EXPECT_EQ(d.IsBold(c.button), c.bold) << c.caption << " " << c.hint;
    }
}

TEST_F(AdjustDialog, RowsOffsetTheDesignPosition) {
    // From row 0 to row 3 both coordinates grow by 20 a row. At row 10 the top is still 120 + 200
    // = 320, but the left has gone back to 210 instead of 405; at row 11 the top has gone back
    // too, to 135 instead of 340.
    struct Case {
        int row, left, top;
    } cases[] = {{0, 205, 120}, {3, 265, 180}, {10, 210, 320}, {11, 230, 135}};
    ZvConst* constants[] = {gain, offset, span, feedback};
    for (int k = 0; k < 4; ++k) {
        const platform::Form& w = Open(constants[k], cases[k].row).Window;
        EXPECT_EQ(w.Left, cases[k].left) << "row " << cases[k].row;
        EXPECT_EQ(w.Top, cases[k].top) << "row " << cases[k].row;
        EXPECT_EQ(w.Width, TZvAdjustF::DesignClientWidth);
        EXPECT_EQ(w.Height, TZvAdjustF::DesignClientHeight);
    }
}

TEST_F(AdjustDialog, EachButtonStepsANumericConstantWithOneRecord) {
    struct Case {
        const char* what;
        Press press;
        ZvConst* constant;
        double from;
        const char* text;
    };
    // The coarse buttons go to the next figure of a 1-2-5 series, so 2 falls to 1 and rises to 5.
    // From zero they start at 1 or -1. Up means towards larger values, so -1 rises to -0.85. The
    // double-click picks the value nearest zero that the limits allow, which is 10 for limits 10
    // to 100.
    const Case cases[] = {
        {"<<", Down, gain, 2, "       1"},
        {">>", Up, gain, 2, "       5"},
        {"< medium", NudgeDown, gain, 1, "    0.85"},
        {"> medium", NudgeUp, gain, 1, "     1.2"},
        {"< fine", DinkyDown, gain, 1, "    0.97"},
        {"> fine", DinkyUp, gain, 1, "    1.04"},
        {">> from zero", Up, offset, 0, "       1"},
        {"<< from zero", Down, offset, 0, "      -1"},
        {"> on a negative value", NudgeUp, offset, -1, "   -0.85"},
        {"+/-", Sign, offset, 4, "      -4"},
        {"units double-click", NearZero, offset, 4, "       0"},
        {"units double-click, limits 10 ... 100", NearZero, span, 50, "      10"},
    };
    for (const Case& c : cases) {
        ZvConst* k = c.constant;
        k->SetValueQuiet(c.from);
        TZvAdjustF& d = Open(k);
        // Counted after Open(), so that just the button press can account for the one new record.
        const int before = Records();
        c.press(d);
        EXPECT_EQ(k->ValueText, c.text) << c.what;
        EXPECT_EQ(d.EValue.Text, c.text) << c.what;
        EXPECT_EQ(scope->Cells[k->Name], c.text) << c.what;
        // An assertion, because the lines below read the last record and need one to exist.
        ASSERT_EQ(Records(), before + 1) << c.what;
        EXPECT_EQ(LastRecord().Target, k);
        EXPECT_EQ(LastRecord().Description, k->Name + " = " + c.text) << c.what;
        EXPECT_EQ(LastRecord().Doubles[0], c.from) << c.what;
        EXPECT_EQ(LastRecord().Doubles[1], k->Value) << c.what;
    }
    // Any applied change marks the bench's parameters as unsaved.
    EXPECT_FALSE(bench.ParametersSaved);
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(AdjustDialog, ListConstantMovesThroughItsItems) {
    struct Case {
        const char* what;
        Press press;
        int from;
        const char* text;
    };
    // The items are Tach, Encoder and Resolver, at indexes 0 to 2. The coarse buttons jump to the
    // ends, while medium and fine both move by one item.
    const Case cases[] = {
        {"<< selects the first", Down, 2, "Tach"}, {">> selects the last", Up, 0, "Resolver"},
        {"< medium", NudgeDown, 1, "Tach"},        {"> medium", NudgeUp, 1, "Resolver"},
        {"< fine", DinkyDown, 2, "Encoder"},       {"> fine", DinkyUp, 0, "Encoder"},
    };
    // One dialog serves all cases while the index is changed behind it, so a button has to start
    // from the constant's current index and not from the one it had on opening.
    TZvAdjustF& d = Open(feedback);
    for (const Case& c : cases) {
        feedback->SetIndexQuiet(c.from);
        const int before = Records();
        c.press(d);
        EXPECT_EQ(feedback->ValueText, c.text) << c.what;
        EXPECT_EQ(d.EValue.Text, c.text) << c.what;
        EXPECT_EQ(scope->Cells["Feedback"], c.text) << c.what;
        ASSERT_EQ(Records(), before + 1) << c.what;
        EXPECT_EQ(LastRecord().Description, std::string("Feedback = ") + c.text);
        // A list constant records its old and new index in Ints, where a numeric one uses Doubles.
        EXPECT_EQ(LastRecord().Ints[0], c.from);
        EXPECT_EQ(LastRecord().Ints[1], feedback->Index);
    }

    EXPECT_FALSE(d.BChgSign.Visible) << "a list has no sign";
    EXPECT_FALSE(d.BChgSign.Enabled);
    // Neither control has a meaning for a list, so both must leave the constant alone and record
    // nothing.
    const int before = Records();
    d.LUnitsDblClick();
    d.BChgSign.UserClick();
    EXPECT_EQ(Records(), before);
    EXPECT_TRUE(Open(offset).BChgSign.Visible);
}

TEST_F(AdjustDialog, StepButtonsFollowTheLimits) {
    // The flags run from the three down buttons to the three up buttons, so downOnly stands for a
    // value at its maximum and upOnly for one at its minimum.
    const std::vector<bool> all(6, true);
    const std::vector<bool> downOnly = {true, true, true, false, false, false};
    const std::vector<bool> upOnly = {false, false, false, true, true, true};

    gain->SetValueQuiet(100);
    TZvAdjustF& d = Open(gain);
    EXPECT_EQ(Enabled(d), downOnly) << "at the maximum";
    d.BBNudgeDown.UserClick();
    EXPECT_EQ(gain->ValueText, "      85");
    EXPECT_EQ(Enabled(d), all);
    // From 85 the next coarse step is 100, exactly the limit, so the up buttons have to go off
    // after the step and not just on opening.
    d.BBUp.UserClick();
    EXPECT_EQ(Enabled(d), downOnly) << "a step clamped at the maximum";
    d.EValue.UserType("0");
    d.EValue.UserExit();
    EXPECT_EQ(Enabled(d), upOnly) << "at the minimum";
    d.BBDinkyNudgeUp.UserClick();
    EXPECT_EQ(gain->ValueText, "     0.1") << "fine step up from zero";
    EXPECT_EQ(Enabled(d), all);

    TZvAdjustF& list = Open(feedback);
    list.BBUp.UserClick();
    EXPECT_EQ(Enabled(list), downOnly);
    list.BBDown.UserClick();
    EXPECT_EQ(Enabled(list), upOnly);

    // With both limits at 3 the value is at its minimum and its maximum at once, and the order of
    // the two tests decides which buttons stay on.
    ZvConst* fixed = new ZvConst(&bench, "Fixed", "", 3, 3, 3);
    EXPECT_EQ(Enabled(Open(fixed)), downOnly) << "the maximum is tested first";
}

TEST_F(AdjustDialog, TypedValuesApplyOnExitOrEnterAndStayOpen) {
    TZvAdjustF& d = Open(gain);
    d.EValue.UserType("42");
    d.EValue.UserExit();
    EXPECT_EQ(gain->Value, 42);
    EXPECT_EQ(d.EValue.Text, "      42");
    EXPECT_EQ(scope->Cells["KVP"], "      42");
    EXPECT_EQ(Records(), 1);

    d.EValue.UserType(" 7.5 ");
    d.EValue.UserEnter();
    EXPECT_EQ(gain->Value, 7.5);
    EXPECT_EQ(d.EValue.Text, "     7.5");
    EXPECT_TRUE(d.Window.Visible) << "Enter applies without closing";

    // Enter is reported as handled even when nothing was typed since the last apply. That press
    // adds no record: the three counted below come from 42, 7.5 and 1e9.
    EXPECT_TRUE(d.EValueKeyPress(TZvAdjustF::EnterKey));
    d.EValue.UserType("1e9");
    EXPECT_FALSE(d.EValueKeyPress('1')) << "other keys belong to the edit";
    EXPECT_EQ(gain->Value, 7.5);
    EXPECT_TRUE(d.EValueKeyPress(TZvAdjustF::EnterKey));
    EXPECT_EQ(gain->Value, 100) << "clamped to the maximum";
    EXPECT_EQ(Records(), 3);
    EXPECT_TRUE(sink.Boxes.empty());

    TZvAdjustF& list = Open(feedback);
    // Items are matched without regard to case, and the edit then shows the item's own spelling.
    list.EValue.UserType("resolver");
    list.EValue.UserEnter();
    EXPECT_EQ(feedback->Index, 2);
    EXPECT_EQ(list.EValue.Text, "Resolver");
    EXPECT_EQ(scope->Cells["Feedback"], "Resolver");
}

TEST_F(AdjustDialog, BadTextShowsTheMessageAndKeepsTheValue) {
    struct Case {
        ZvConst* constant;
        const char* typed;
        const char* message;
        const char* kept;
    };
    // Text that merely begins with a number is refused as a whole, so "12abc" does not become 12,
    // and an empty edit is an error, not zero.
    const Case cases[] = {
        {gain, "fast", "Cannot convert \"fast\" to a Number", "     1.5"},
        {gain, "", "Cannot convert \"\" to a Number", "     1.5"},
        {gain, "12abc", "Cannot convert \"12abc\" to a Number", "     1.5"},
        {feedback, "Laser",
         "\"Laser\" is not a valid selection for \"Feedback\". \n(Note:  you can double-click on "
         "the grid at the \nright of \"Feedback\" and use adjust buttons.)",
         "Encoder"},
    };
    for (const Case& c : cases) {
        // The sink is emptied for each case, so the comparison below also proves that exactly one
        // message was shown.
        sink.Clear();
        TZvAdjustF& d = Open(c.constant);
        d.EValue.UserType(c.typed);
        d.EValue.UserExit();
        EXPECT_EQ(sink.Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(c.constant->ValueText, c.kept);
        EXPECT_EQ(d.EValue.Text, c.kept) << "the edit goes back to the value";
        EXPECT_EQ(scope->Cells[c.constant->Name], c.kept);
        EXPECT_TRUE(d.Window.Visible);
    }
    EXPECT_EQ(Records(), 0);
    // Refused text must not count as a change, so the parameters still pass as saved.
    EXPECT_TRUE(bench.ParametersSaved);
}

TEST_F(AdjustDialog, LeavingTheEditUntouchedKeepsAllDigits) {
    gain->SetValueQuiet(1.234567);
    TZvAdjustF& d = Open(gain);
    EXPECT_EQ(d.EValue.Text, "  1.2346");
    // The edit shows five significant digits. Reading that text back on exit would turn 1.234567
    // into 1.2346, so leaving without typing must not apply it.
    d.EValue.UserExit();
    EXPECT_EQ(gain->Value, 1.234567);
    EXPECT_EQ(Records(), 0);
    d.EValue.UserType("1.2346");
    d.EValue.UserExit();
    EXPECT_EQ(gain->Value, 1.2346) << "a typed text applies even when it looks the same";
    EXPECT_EQ(Records(), 1);
}

TEST_F(AdjustDialog, CancelReturnsToTheEntryValueAsARecordedChange) {
    TZvAdjustF& d = Open(gain);
    for (int i = 0; i < 3; ++i)
        d.BBNudgeUp.UserClick();
    EXPECT_EQ(gain->ValueText, "     2.5");
    d.BBCancel.UserClick();
    EXPECT_EQ(gain->Value, 1.5);
    EXPECT_EQ(scope->Cells["KVP"], "     1.5");
    EXPECT_FALSE(d.Window.Visible);
    // Three nudges and the return from 2.5 to 1.5 make four records.
    ASSERT_EQ(Records(), 4) << "the return is a change like any other";
    EXPECT_EQ(LastRecord().Doubles[0], 2.5);
    EXPECT_EQ(LastRecord().Doubles[1], 1.5);

    // Opening the same constant again shows the dialog that d already refers to, so d can be used
    // on.
    Open(gain);
    d.BBOK.UserClick();
    EXPECT_FALSE(d.Window.Visible);
    d.BBCancel.UserClick();
    EXPECT_EQ(Records(), 4) << "OK and Cancel without a change record nothing";

    Open(gain);
    for (int i = 0; i < 3; ++i)
        d.BBNudgeUp.UserClick();
    d.BBOK.UserClick();
    EXPECT_EQ(gain->ValueText, "     2.5");
    // The three new nudges bring the four records to seven; OK adds none, as the changes were
    // applied when they were made.
    EXPECT_EQ(Records(), 7);
    EXPECT_FALSE(d.Window.Visible);
}

TEST_F(AdjustDialog, CancelGoesBackToTheLastActivation) {
    TZvAdjustF& d = Open(gain);
    d.BBUp.UserClick();
    // Activating the window takes a new entry value. The first step went from 1.5 to 2, so closing
    // after the next step, to 5, goes back to 2 and not to 1.5.
    d.Window.UserActivate();
    EXPECT_EQ(d.EntryText, "       2");
    d.BBUp.UserClick();
    EXPECT_TRUE(d.Window.UserClose());
    EXPECT_EQ(gain->ValueText, "       2") << "the close box cancels to the activation's value";
    EXPECT_FALSE(d.Window.Visible);

    TZvAdjustF& list = Open(feedback);
    list.BBUp.UserClick();
    list.BBCancel.UserClick();
    EXPECT_EQ(feedback->ValueText, "Encoder");
}

TEST_F(AdjustDialog, CancelRoundsToTheDigitsOfTheEntryText) {
    gain->SetValueQuiet(1.234567);
    TZvAdjustF& d = Open(gain);
    // Cancel applies the entry text, not a stored number. "  1.2346" differs from 1.234567, so
    // this counts as a change and is recorded, while a value like 1.5 survives the round trip and
    // records nothing.
    d.BBCancel.UserClick();
    EXPECT_EQ(gain->Value, 1.2346);
    EXPECT_EQ(Records(), 1);
}
