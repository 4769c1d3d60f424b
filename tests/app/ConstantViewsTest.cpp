// A constant's grid row and its open adjust dialog show the constant's value after every kind
// of change, in 4-1, whose "a (Inv Trap)" has no units but a label that looks as if it had.

#include "support/TachEncoderViews.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// This constant's name and label are the same text, so the tests pass it for both.
const char* const InvTrap = "a (Inv Trap)";

TEST(ConstantViews, EveryChangeOfANameWithParenthesesReachesItsRowAndDialog) {
    // Numbers are shown right-aligned in eight columns, which is why the expected texts carry
    // leading spaces: "     0.5" is five spaces and three characters.
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(TachEncoderViews&);
        const char* shown;
        bool upEnabled;
        bool downEnabled;
    };
    // The constant starts at 0 and runs from 0 to 1. Typing 2 is therefore cut to 1 and turns the
    // up button off, while a value of 0 turns the down button off.
    const Case cases[] = {
        {"grid typing", [](TachEncoderViews& v) { v.EnterInGrid("0.5"); }, "     0.5", true, true},
        {"grid typing past the maximum", [](TachEncoderViews& v) { v.EnterInGrid("2"); },
         "       1", false, true},
        {"dialog typing", [](TachEncoderViews& v) { v.TypeInDialog("0.25"); }, "    0.25", true,
         true},
        {"dialog step", [](TachEncoderViews& v) { v.Dialog->BBNudgeUp.UserClick(); }, "    0.01",
         true, true},
        {"dialog cancel",
         [](TachEncoderViews& v) {
             // Activating the form after typing makes 0.5 the value that Cancel goes back to.
             // Without it, the step up could not be told apart from the typing before it.
             v.TypeInDialog("0.5");
             v.Dialog->FormActivate();
             v.Dialog->BBUp.UserClick();
             v.Dialog->BBCancel.UserClick();
         },
         "     0.5", true, true},
        {"loaded record", [](TachEncoderViews& v) { v.Load("Constant,a (Inv Trap),0.75\r\n"); },
         "    0.75", true, true},
        {"loaded record past the maximum",
         [](TachEncoderViews& v) { v.Load("Constant,a (Inv Trap),5\r\n"); }, "       1", false,
         true},
        {"undo",
         [](TachEncoderViews& v) {
             // Two edits and one undo: the result must be the first edit, 0.5, and not the default
             // 0.
             v.TypeInDialog("0.5");
             v.TypeInDialog("0.25");
             v.Panel.MIUndo.UserClick();
         },
         "     0.5", true, true},
        {"redo",
         [](TachEncoderViews& v) {
             v.TypeInDialog("0.5");
             v.Panel.MIUndo.UserClick();
             v.Panel.MIRedo.UserClick();
         },
         "     0.5", true, true},
        {"restore defaults",
         [](TachEncoderViews& v) {
             // Moves the value off its default first, or restoring would have nothing to show.
             v.EnterInGrid("0.5");
             v.Panel.MIRestoreDefaults.UserClick();
         },
         "       0", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New views for each case, so that no value or undo history carries over from the one
        // before.
        TachEncoderViews v(InvTrap, InvTrap);
        ASSERT_TRUE(v.Ready());
        c.change(v);
        // The same text is expected in three places: the constant itself, its grid cell and the
        // dialog's edit box.
        EXPECT_EQ(v.Constant->ValueText, c.shown);
        EXPECT_EQ(v.Cell(), c.shown);
        EXPECT_EQ(v.Dialog->EValue.Text, c.shown);
        EXPECT_EQ(v.Dialog->BBUp.Enabled, c.upEnabled);
        EXPECT_EQ(v.Dialog->BBDown.Enabled, c.downEnabled);
        // Values past the maximum are limited silently, so even those cases leave no message.
        EXPECT_EQ(v.Sink.Texts(), Lines{});
    }
}

TEST(ConstantViews, ALoadedRecordShowsTheResultingValueNotTheFilesText) {
    struct Case {
        const char* name;
        // May differ from the name, as with "TSample (Sec)"; the record in the file uses the name.
        const char* label;
        const char* record;
        const char* shown;
        int records;
        Lines messages;
    };
    // Numbers out of range are brought to the nearest limit: 1e9 becomes 1000 and 0 becomes
    // 0.0001. Text that cannot be used leaves the old value and gives a message. Choices match
    // without regard to case, so "tach" is shown as "Tach".
    const Case cases[] = {
        {"KVP", "KVP", "Constant,KVP,1e9\r\n", "    1000", 1, {}},
        {"TSample", "TSample (Sec)", "Constant,TSample,0\r\n", "  0.0001", 1, {}},
        {"KVP",
         "KVP",
         "Constant,KVP,lots\r\n",
         "    0.72",
         0,
         {"Cannot convert \"lots\" to a Number"}},
        {"Feedback",
         "Feedback",
         "Constant,Feedback,Resolver\r\n",
         "Encoder",
         0,
         {"\"Resolver\" is not a valid selection for \"Feedback\". \n(Note:  you can "
          "double-click on the grid at the \nright of \"Feedback\" and use adjust buttons.)"}},
        {"Feedback", "Feedback", "Constant,Feedback,tach\r\n", "Tach", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        TachEncoderViews v(c.name, c.label);
        ASSERT_TRUE(v.Ready());
        v.Load(c.record);
        EXPECT_EQ(v.Sink.Texts(), c.messages);
        EXPECT_EQ(v.Constant->ValueText, c.shown);
        EXPECT_EQ(v.Cell(), c.shown);
        EXPECT_EQ(v.Dialog->EValue.Text, c.shown);
        // Current is the index of the latest undo record and -1 when there is none, so a refused
        // record must leave it at -1.
        EXPECT_EQ(v.Model->Bench->Undo->Current + 1, c.records);
        // Holds for the refused records too: a bad value does not leave the model marked as
        // changed.
        EXPECT_TRUE(v.Model->Bench->ParametersSaved) << "a completed load";
    }
}

// Saves from one set of views and loads into a new panel. The inner block destroys the first set
// before the second is built, so only the saved text passes between them.
TEST(ConstantViews, ASavedDialogOfANameWithParenthesesComesBack) {
    std::string saved;
    {
        TachEncoderViews v(InvTrap, InvTrap);
        ASSERT_TRUE(v.Ready());
        v.TypeInDialog("0.5");
        v.Dialog->Window.Move(300, 200);
        std::ostringstream file;
        v.Model->Save(file);
        saved = file.str();
        // The value is written with its padding, exactly as displayed.
        EXPECT_NE(saved.find("Constant,a (Inv Trap),     0.5\r\n"), std::string::npos) << saved;
        // The dialog's record carries the constant's name, then the window's left and top.
        EXPECT_NE(saved.find("Scope,MainScope,ConstForm,a (Inv Trap),300,200\r\n"),
                  std::string::npos)
            << saved;
    }

    // Declared before the panel, so it is destroyed after it.
    RecordingSink sink;
    TZvControlPanelF panel;
    panel.FormCreate();
    panel.ModelCmB.UserSelect(panel.ModelCmB.IndexOf("4-1 Digital PI Controller"));
    ZvBenchTop& bench = *panel.CurrentModel()->Bench;
    ZvConst* a = bench.Consts.FindByName(InvTrap);
    ASSERT_NE(a, nullptr);
    // An unchecked downcast: it holds only while the bench's ConstForms really is a
    // TZvAdjustForms.
    auto& forms = static_cast<TZvAdjustForms&>(*bench.ConstForms);
    // No dialog may exist yet, so that the one found after loading must have been opened by the
    // saved record.
    ASSERT_EQ(forms.DialogOf(*a), nullptr);

    std::istringstream file(saved);
    ASSERT_TRUE(panel.ReadRecords(file, false));
    TZvAdjustF* d = forms.DialogOf(*a);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->Window.Visible);
    EXPECT_EQ(d->Window.Left, 300);
    EXPECT_EQ(d->Window.Top, 200);
    EXPECT_EQ(d->EValue.Text, "     0.5");
    EXPECT_EQ(sink.Texts(), Lines{});
}

} // namespace
