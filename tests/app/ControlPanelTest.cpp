/*
 * Drives the control panel as a user would, through its menus, buttons, model list, timers and
 * idle handler, and checks the model, the windows and the recorded message boxes. A test first
 * builds a panel, mostly with Start(), which can be called again for a new one. Run() only sets
 * the model going; AppIdle() does the stepping, a batch at a time, and Timer1 redraws the
 * instruments. Answers to message boxes are queued in sink.Answers before the action that asks.
 * Choosing another model destroys the current one, so Model() and Bench() have to be called anew
 * after that.
 */
#include "PanelFixture.h"
#include "app/ZvDataFiles.h"

#include "windows/WindowArrangement.h"

#include <cmath>
#include <cstdio>

using namespace apptest;

namespace {
// Compared character for character with the box's text, so wording, line breaks and double spaces
// all count.
const std::string OverflowText =
    "An overflow occurred, posibly because the state equation solver became unstable.\nThe "
    "model will be automatically stopped.  Also, it is recommended that you reset the state "
    "variables.\n\nReset Variables?";

using ControlPanel = PanelFixture;
} // namespace

TEST_F(ControlPanel, StartUpWithoutInitFileShowsModelZeroStoppedAndSilent) {
    Start();
    EXPECT_TRUE(sink.Boxes.empty());
    // Holds the indexes the factory was asked for, in order; a single 0 means that one model was
    // built, once.
    EXPECT_EQ(maker.Indexes, std::vector<int>{0});
    ASSERT_NE(panel->CurrentWindows(), nullptr);
    EXPECT_EQ(panel->CurrentWindows()->Owner(), &panel->Window);
    EXPECT_EQ(panel->CurrentWindows()->Scopes.size(), 1u);

    std::vector<std::string> titles;
    // The expected titles come from the catalogue itself, so adding a model does not break this
    // check.
    FillModelList(titles);
    EXPECT_EQ(panel->ModelCmB.Items, titles);
    EXPECT_EQ(panel->ModelCmB.Text, "2-1 PI+ Controller");
    EXPECT_EQ(panel->ModelCmB.ItemIndex, 0);
    EXPECT_EQ(panel->Window.Caption, "Zelvo--Lamxbook, 2nd Edition");
    EXPECT_TRUE(panel->SBStop.Down);
    EXPECT_FALSE(panel->SBRun.Down);
    // The caption before the first AppIdle. Once that has run at time zero, the label reads "0"
    // instead.
    EXPECT_EQ(panel->LTime.Caption, "0.00");
    EXPECT_EQ(panel->ODMain.InitialDir, folder.Path.string());
    // Nothing saved yet: a save starts in the user's documents.
    EXPECT_EQ(panel->SDMain.InitialDir, UserDocumentsFolder());
    EXPECT_NE(panel->SDMain.InitialDir, folder.Path.string());
    EXPECT_TRUE(Model().FileName.empty());
    EXPECT_EQ(Model().Kp->Value, 1.5);
    EXPECT_TRUE(ScopeWindow().Visible);

    ASSERT_TRUE(panel->Splash);
    EXPECT_TRUE(panel->Splash->Window.Visible);
    // Ticked by hand, so the test does not wait out the 4000 ms interval checked below.
    panel->TSplash.Tick();
    EXPECT_FALSE(panel->Splash->Window.Visible);
    EXPECT_EQ(panel->TSplash.Interval, 4000);
    EXPECT_EQ(panel->Timer1.Interval, 100);
}

TEST_F(ControlPanel, MenusCarryTheirCaptionsAndShortcuts) {
    Start();
    // Holds a reference, so the loop reads the panel's own items and not copies.
    struct Item {
        platform::MenuItem& item;
        const char* caption;
        const char* shortCut;
    };
    for (const Item& i :
         {Item{panel->MIUndo, "Undo", "Ctrl+Z"}, Item{panel->MIRedo, "Redo", "Ctrl+Y"},
          Item{panel->MIAddMeter, "Add Meter", "F5"},
          Item{panel->MIResizeWhenLoading, "Resize when loading", ""},
          Item{panel->MISaveAs, "Save &As...", ""}}) {
        EXPECT_EQ(i.item.Caption, i.caption);
        EXPECT_EQ(i.item.ShortCut, i.shortCut);
    }
    EXPECT_FALSE(panel->MIUndo.Enabled);
    EXPECT_FALSE(panel->MIRedo.Enabled);
    EXPECT_FALSE(panel->MIResizeWhenLoading.Checked);
    // Two clicks, because the item is a toggle and must come back to unchecked.
    panel->MIResizeWhenLoading.UserClick();
    EXPECT_TRUE(panel->MIResizeWhenLoading.Checked);
    panel->MIResizeWhenLoading.UserClick();
    EXPECT_FALSE(panel->MIResizeWhenLoading.Checked);
    EXPECT_FALSE(panel->SBSave.Visible);
    EXPECT_FALSE(panel->SBSave.Enabled);
}

TEST_F(ControlPanel, StartUpLoadsInitZvfFromTheExecutableFolder) {
    const std::string init = folder.File("init.zvf");
    // Has to be written before Start(), which reads it during start-up.
    WriteFile(init, Header("2-1 PI+ Controller") + "Constant,Kp,7\r\n");
    Start();
    EXPECT_TRUE(sink.Boxes.empty());
    EXPECT_EQ(Model().Kp->Value, 7);
    // A loaded value counts as saved although it enters the undo history, as the menu caption
    // below shows.
    EXPECT_TRUE(Bench().ParametersSaved);
    EXPECT_EQ(Model().FileName, init);
    EXPECT_EQ(panel->Window.Caption, "Zelvo--Lamxbook, 2nd Edition (" + init + ")");
    EXPECT_EQ(panel->MIUndo.Caption, "Undo Kp = 7");
}

// The fixture's clock spends the budget in 25 events.
TEST_F(ControlPanel, OneIdleCallRunsEventsUntilItsTimeBudgetIsSpent) {
    Start();
    FakeScope& scope = *Model().Scope;
    // The result tells the caller whether to call again at once: true while there are events to
    // run, false when the panel can wait for the next message.
    EXPECT_FALSE(panel->AppIdle()) << "stopped: nothing to do until the next event";
    EXPECT_EQ(scope.Steps, 0);

    Run();
    EXPECT_TRUE(panel->SBRun.Down);
    EXPECT_FALSE(panel->SBStop.Down);
    EXPECT_EQ(scope.Resumes, 1);
    EXPECT_TRUE(panel->AppIdle());
    EXPECT_EQ(scope.Steps, 25);
    // 25 events bring the time to 0.0025, which is 0.0001 an event.
    EXPECT_EQ(panel->LTime.Caption, "0.0025");
    EXPECT_TRUE(panel->AppIdle());
    EXPECT_EQ(scope.Steps, 50);
    char expected[32];
    // Formatted from the model's own time rather than written out, so rounding in the repeated
    // additions does not matter.
    std::snprintf(expected, sizeof expected, "%.6g", Model().GetTime());
    EXPECT_EQ(panel->LTime.Caption, expected);

    panel->SBStop.UserClick();
    EXPECT_FALSE(panel->SBRun.Down);
    panel->AppIdle();
    // The stopped model ran nothing, so the count stays at the 50 of the two batches.
    EXPECT_EQ(scope.Steps, 50);

    // Read every 16 events, a clock that moves a millisecond a read spends 8 ms in 8 reads.
    panel->IdleClockEvery = 16;
    // The lambda carries its own count and adds 1000 microseconds a read. With 16 events to a
    // read, the next batch is 8 * 16 = 128 events, which takes the total from 50 to 178.
    panel->IdleClock = [t = std::int64_t(0)]() mutable { return t += 1000; };
    Run();
    EXPECT_TRUE(panel->AppIdle());
    EXPECT_EQ(scope.Steps, 50 + 8 * 16);
}

TEST_F(ControlPanel, TimeLabelUsesSixSignificantDigits) {
    Start();
    struct Case {
        double time;
        const char* text;
    };
    // Rounds to six digits and drops trailing zeros. 1234567 has seven digits before the point and
    // so switches to an exponent, as does a value below 0.0001.
    for (const Case& c : {Case{0, "0"}, Case{1.23456789, "1.23457"}, Case{100, "100"},
                          Case{1234567.0, "1.23457e+06"}, Case{0.000012345678, "1.23457e-05"}}) {
        // The time is set directly and the model is never started: AppIdle updates the label even
        // when stopped.
        Bench().Time = c.time;
        panel->AppIdle();
        EXPECT_EQ(panel->LTime.Caption, c.text) << c.time;
    }
}

TEST_F(ControlPanel, PendingSweepPausesTheRunUntilTheDisplayTimerDrawsIt) {
    Start();
    FakeScope& scope = *Model().Scope;
    // Shorter than the 25 events of a full batch, so it is the finished sweep that ends the call
    // and not the time budget.
    scope.SweepLength = 10;
    Run();
    // False although the model is still running: the caller must go back to its messages, or the
    // timer that draws the sweep would not get its turn.
    EXPECT_FALSE(panel->AppIdle());
    EXPECT_EQ(scope.Steps, 10);
    panel->AppIdle();
    EXPECT_EQ(scope.Steps, 10) << "paused while the sweep waits to be drawn";
    EXPECT_TRUE(panel->SBRun.Down);

    // Drawing the sweep is what releases the run; the next idle call adds another 10 events.
    panel->Timer1.Tick();
    EXPECT_EQ(scope.Refreshes, 1);
    panel->AppIdle();
    EXPECT_EQ(scope.Steps, 20);
}

TEST_F(ControlPanel, SingleSweepRunsUntilTheSweepCompletesThenStops) {
    Start();
    FakeScope& scope = *Model().Scope;
    // Again below 25, so the batch ends with the sweep.
    scope.SweepLength = 7;
    scope.SingleSweep = true;
    Run();
    EXPECT_FALSE(panel->AppIdle());
    EXPECT_EQ(scope.Steps, 7);
    // Unlike an ordinary sweep, which only pauses the run and leaves SBRun down, a single sweep
    // releases the button.
    EXPECT_TRUE(panel->SBStop.Down);
    EXPECT_FALSE(panel->SBRun.Down);
    panel->AppIdle();
    EXPECT_EQ(scope.Steps, 7);
    EXPECT_TRUE(sink.Boxes.empty());
}

// A state blowing up, or only an algebraic variable the instruments can record.
TEST_F(ControlPanel, OverflowAsksToResetTheVariablesAndStopsEitherWay) {
    // Four passes: both kinds of overflow, each with both answers. Start() gives every pass a new
    // panel and model.
    for (bool algebraic : {false, true})
        for (ZvAnswer answer : {ZvAnswer::Ok, ZvAnswer::Cancel}) {
            SCOPED_TRACE(algebraic ? "algebraic" : "state");
            Start();
            sink.Clear();
            Model().Blow = !algebraic;
            Model().BlowAlgebraic = algebraic;
            // Must be queued before AppIdle(), which shows the box from within the call.
            sink.Answers = {answer};
            Run();
            panel->AppIdle();
            ASSERT_EQ(sink.Boxes.size(), 1u);
            EXPECT_EQ(sink.Boxes[0].Title, "Error");
            EXPECT_EQ(sink.Boxes[0].Buttons, ZvButtons::OkCancel);
            EXPECT_EQ(sink.Boxes[0].Text, OverflowText);
            // The check comes after each event, not after the batch: one step is taken where 25
            // would have fitted.
            EXPECT_EQ(Model().Scope->Steps, 1) << "no event after the overflow";
            EXPECT_TRUE(panel->SBStop.Down);
            EXPECT_FALSE(panel->SBRun.Down);
            // The state stays finite here, so the overflow was found in the algebraic variable
            // alone.
            if (algebraic) {
                EXPECT_TRUE(std::isfinite(Model().X->Value));
            }
            // OK puts the state back to its initial 0.5 and clears the overflow. Cancel leaves the
            // bad value standing, NaN in Y or infinity in X, but the model is stopped all the
            // same.
            if (answer == ZvAnswer::Ok) {
                EXPECT_EQ(Model().X->Value, 0.5);
                EXPECT_FALSE(Model().Overflowed());
            } else {
                EXPECT_TRUE(algebraic ? std::isnan(Model().Y->Value)
                                      : std::isinf(Model().X->Value));
            }
            panel->AppIdle();
            EXPECT_EQ(sink.Boxes.size(), 1u) << "asked once: the stopped model runs no event";
        }
}

TEST_F(ControlPanel, RunTimeErrorIsReportedOnceAndStopsTheModel) {
    Start();
    // Makes an event throw. AppIdle() must catch it, put the exception's text into the message and
    // stop the model.
    Model().Throw = true;
    Run();
    panel->AppIdle();
    ASSERT_EQ(sink.Boxes.size(), 1u);
    EXPECT_EQ(sink.Boxes[0].Title, "Error");
    EXPECT_EQ(sink.Boxes[0].Text, "The following run-time error occurred:   Floating point "
                                  "division by zero.\nThe model will be automatically stopped.");
    EXPECT_TRUE(panel->SBStop.Down);
    EXPECT_FALSE(panel->SBRun.Down);
}

TEST_F(ControlPanel, UnknownTitleIsReportedAndTheCurrentTitlePutBack) {
    Start();
    // Sets the text and calls the handler directly. The text is only the start of a title and
    // differs in case, and neither is accepted as a match.
    panel->ModelCmB.Text = "4-1 digital";
    panel->ModelCmBEnter();
    ASSERT_EQ(sink.Boxes.size(), 1u);
    EXPECT_EQ(sink.Boxes[0].Title, "Warning");
    EXPECT_EQ(sink.Boxes[0].Text, "Could not find model 4-1 digital");
    EXPECT_EQ(panel->ModelCmB.Text, "2-1 PI+ Controller");
    // Still the one model from start-up: a failed lookup builds nothing.
    EXPECT_EQ(maker.Indexes.size(), 1u);
}

TEST_F(ControlPanel, SelectingTheCurrentTitleDoesNothing) {
    Start();
    ZvModel* before = panel->CurrentModel();
    // Leaves an unsaved change, which would bring up the discard question if the panel treated
    // this selection as a change of model.
    Model().Kp->SetValue(3);
    panel->ModelCmB.UserSelect(0);
    EXPECT_TRUE(sink.Boxes.empty()) << "no question";
    EXPECT_EQ(panel->CurrentModel(), before);
    EXPECT_EQ(maker.Indexes.size(), 1u) << "no reload";
}

TEST_F(ControlPanel, SelectingAnotherModelReplacesAndStopsIt) {
    Start();
    // The fake model sets this through the pointer when it is destroyed, so the variable has to
    // outlive the model.
    bool destroyed = false;
    Model().Destroyed = &destroyed;
    // Replaced while running, to show that the new model does not take over the running state.
    Run();
    panel->ModelCmB.UserSelect(5);
    EXPECT_TRUE(sink.Boxes.empty()) << "nothing unsaved, nothing asked";
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(maker.Indexes, (std::vector<int>{0, 5}));
    EXPECT_EQ(panel->CurrentModel()->Title, "6-1 PID Controller");
    EXPECT_EQ(panel->ModelCmB.Text, "6-1 PID Controller");
    EXPECT_TRUE(panel->SBStop.Down);
    EXPECT_FALSE(panel->SBRun.Down);
    EXPECT_TRUE(ScopeWindow().Visible);
}

TEST_F(ControlPanel, CancelAtTheDiscardQuestionKeepsTheModelUntouched) {
    Start();
    bool destroyed = false;
    Model().Destroyed = &destroyed;
    // Kept to prove that it is the same object afterwards, not a new model with the same title.
    ZvModel* before = panel->CurrentModel();
    Model().Kp->SetValue(3);
    Run();
    // Runs one batch of 25 events, so that the step count below can show whether the refused
    // change disturbed the run.
    panel->AppIdle();
    sink.Answers = {ZvAnswer::Cancel};
    panel->ModelCmB.UserSelect(2);

    ASSERT_EQ(sink.Boxes.size(), 1u);
    EXPECT_EQ(sink.Boxes[0].Title, "Warning");
    // The break inside the text is a lone carriage return, not a newline.
    EXPECT_EQ(sink.Boxes[0].Text, "Parameter values have changed since the last File Save.\rThose "
                                  "values will be lost.  Press OK to continue.");
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(panel->CurrentModel(), before);
    // The list had already moved to the chosen entry, so Cancel has to put the old title back.
    EXPECT_EQ(panel->ModelCmB.Text, "2-1 PI+ Controller");
    EXPECT_EQ(Model().Kp->Value, 3);
    EXPECT_FALSE(Bench().ParametersSaved);
    EXPECT_TRUE(ScopeWindow().Visible);
    EXPECT_EQ(Model().Scope->Steps, 25);
    EXPECT_TRUE(panel->SBRun.Down);

    // The queued Cancel was used up above; with nothing queued the sink answers OK. The title put
    // back earlier matters here, since selecting the current model does nothing.
    panel->ModelCmB.UserSelect(2);
    EXPECT_TRUE(destroyed) << "OK discards";
    EXPECT_EQ(panel->CurrentModel()->Title, "4-1 Digital PI Controller");
}

TEST_F(ControlPanel, ClosingAsksOnlyWhenChangesAreUnsaved) {
    const std::string question = "Parameter values have changed since the last File Save.\rThose "
                                 "values will be lost.  Press OK to close.";
    struct Case {
        bool changed;
        ZvAnswer answer;
        bool closes;
    };
    // In the first case Cancel is queued although nothing has changed: the panel closes anyway,
    // which shows that the answer was never asked for.
    for (const Case& c : {Case{false, ZvAnswer::Cancel, true}, Case{true, ZvAnswer::Cancel, false},
                          Case{true, ZvAnswer::Ok, true}}) {
        Start();
        // The sink outlives the panels, so boxes from the pass before have to be dropped.
        sink.Clear();
        if (c.changed) Model().Kp->SetValue(4);
        sink.Answers = {c.answer};
        EXPECT_EQ(panel->FormCloseQuery(), c.closes);
        EXPECT_EQ(sink.Texts(),
                  c.changed ? std::vector<std::string>{question} : std::vector<std::string>{});
    }
}

TEST_F(ControlPanel, AddMeterNamesItByDateAndTimeAndStopsAtFifteen) {
    std::vector<std::string> names;
    // Passing a meter factory is what enables the Add Meter command. This one notes the name it is
    // given, then attaches a fake meter to the windows.
    Start([&](ZvBenchWindows& windows, const std::string& name) {
        names.push_back(name);
        return windows.AttachMeter(*new FakeMeter(&windows.Bench(), name));
    });
    EXPECT_TRUE(panel->MIAddMeter.Enabled);
    panel->MIAddMeter.UserClick();
    ASSERT_EQ(names.size(), 1u);
    // Day, month and two-digit year, then a 24-hour time. The fixture's clock is fixed, so the
    // name can be compared whole.
    EXPECT_EQ(names[0], "Meter from Main Menu 29/07/00 14:05");
    EXPECT_EQ(Bench().Meters.size(), 1u);
    EXPECT_EQ(panel->CurrentWindows()->Meters.size(), 1u);

    // Starts at 1 because one meter exists already; 14 more make 15.
    for (int i = 1; i < 15; ++i)
        panel->MIAddMeter.UserClick();
    EXPECT_EQ(Bench().Meters.size(), 15u);
    EXPECT_TRUE(sink.Boxes.empty());
    // The sixteenth is refused before the factory is called, so the list of names does not grow
    // either.
    panel->MIAddMeter.UserClick();
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Too many meters"});
    EXPECT_EQ(sink.Boxes[0].Title, "Error");
    EXPECT_EQ(names.size(), 15u) << "nothing created";
    EXPECT_EQ(Bench().Meters.size(), 15u);
}

TEST_F(ControlPanel, AddMeterWithoutAMeterClassIsDisabled) {
    Start();
    EXPECT_FALSE(panel->MIAddMeter.Enabled);
}

TEST_F(ControlPanel, FillScreenSplitsTheScreenBetweenInstrumentsAndGenerators) {
    Start();
    // The command reads the screen size when clicked, so it is set first.
    host.Width = 1280;
    host.Height = 1024;
    // Starts away from the corner, to show that the panel is moved to 0, 0 and widened to the
    // screen while its height of 120 stays.
    panel->Window.SetBounds(50, 60, 500, 120);
    panel->MIFillScreen.UserClick();
    EXPECT_EQ(panel->Window.Left, 0);
    EXPECT_EQ(panel->Window.Top, 0);
    EXPECT_EQ(panel->Window.Width, 1280);
    EXPECT_EQ(panel->Window.Height, 120);

    // 0.82 * 1024 = 839.68 and 0.18 * 1024 = 184.32, both cut.
    WindowArrangement expected = ArrangeWindowRects(1, 1, 0, 120, 1280, 719);
    // The instruments take the upper 839 rows less the panel's 120, so their area starts at 120
    // and is 719 high.
    const platform::Form& scope = ScopeWindow();
    EXPECT_EQ((ZvRect{scope.Left, scope.Top, scope.Width, scope.Height}), expected.Scopes[0]);
    const platform::Form& xfer = AnalyzerWindow();
    EXPECT_EQ((ZvRect{xfer.Left, xfer.Top, xfer.Width, xfer.Height}), expected.Xfers[0]);
    // The generators start at row 839 and are 184 high. Since both shares were cut, 839 + 184 =
    // 1023 leaves one row of the 1024 free.
    const platform::Form& gen = GenWindow();
    EXPECT_EQ((ZvRect{gen.Left, gen.Top, gen.Width, gen.Height}),
              CascadeRects(1, 0, 839, 1280, 184)[0]);
}

TEST_F(ControlPanel, CaptureCommandsSizeScopesAndAnalyzers) {
    Start();
    struct Case {
        platform::MenuItem& item;
        int width;
    };
    // Only the width differs between the two commands; the height is 256 for both.
    for (const Case& c : {Case{panel->MIForCapture, 256}, Case{panel->MIForWideCapture, 400}}) {
        c.item.UserClick();
        for (const platform::Form* w : {&ScopeWindow(), &AnalyzerWindow()}) {
            EXPECT_EQ(w->Width, c.width) << c.item.Caption;
            EXPECT_EQ(w->Height, 256) << c.item.Caption;
        }
    }
}

TEST_F(ControlPanel, UndoCommandsMirrorTheHistoryAndResetWithTheModel) {
    Start();
    Model().Kp->SetValue(2);
    Model().Ki->SetValue(20);
    Model().Mode->SetIndex(1);
    // The caption names the newest change and the value it set, not the value an undo would bring
    // back.
    EXPECT_EQ(panel->MIUndo.Caption, "Undo Mode = Encoder");
    EXPECT_TRUE(panel->MIUndo.Enabled);
    EXPECT_TRUE(panel->SBUndo.Enabled);
    EXPECT_FALSE(panel->SBRedo.Enabled);

    panel->MIUndo.UserClick();
    EXPECT_EQ(Model().Mode->Index, 0);
    EXPECT_EQ(panel->MIUndo.Caption, "Undo Ki = 20");
    EXPECT_EQ(panel->MIRedo.Caption, "Redo Mode = Encoder");
    EXPECT_TRUE(panel->SBRedo.Enabled);
    // The toolbar button and the menu item work on one history: together with the click above,
    // these undo the three changes, newest first.
    panel->SBUndo.UserClick();
    panel->MIUndo.UserClick();
    EXPECT_EQ(Model().Kp->Value, 1.5);
    EXPECT_EQ(Model().Ki->Value, 10);
    // With nothing left to undo, the caption goes back to the bare word.
    EXPECT_EQ(panel->MIUndo.Caption, "Undo");
    EXPECT_FALSE(panel->MIUndo.Enabled);
    EXPECT_FALSE(panel->SBUndo.Enabled);
    panel->MIUndo.UserClick();
    EXPECT_TRUE(sink.Boxes.empty()) << "a disabled Undo does nothing";

    // Redo starts with the change undone last, which is Kp, so Ki is the next one offered.
    panel->SBRedo.UserClick();
    EXPECT_EQ(Model().Kp->Value, 2);
    EXPECT_EQ(panel->MIRedo.Caption, "Redo Ki = 20");

    // For the discard question: the redone Kp is still an unsaved change.
    sink.Answers = {ZvAnswer::Ok};
    panel->ModelCmB.UserSelect(1);
    EXPECT_EQ(panel->MIUndo.Caption, "Undo");
    EXPECT_EQ(panel->MIRedo.Caption, "Redo");
    // Menu items and buttons are of different types, so each is cast to the common base to fit in
    // one list.
    for (const platform::Control* c : {static_cast<platform::Control*>(&panel->MIUndo),
                                       static_cast<platform::Control*>(&panel->MIRedo),
                                       static_cast<platform::Control*>(&panel->SBUndo),
                                       static_cast<platform::Control*>(&panel->SBRedo)})
        EXPECT_FALSE(c->Enabled);
    // Changes the new model's constant. The panel must have connected itself to the new history,
    // or the caption would stay empty of any change.
    Model().Kp->SetValue(5);
    EXPECT_EQ(panel->MIUndo.Caption, "Undo Kp = 5") << "the new history is wired";
}

TEST_F(ControlPanel, DisplayTimerPutsATypedTitleBackAndRefreshes) {
    Start();
    // Assigned directly, not through UserType, so the box does not count as being typed in and the
    // tick may overwrite it.
    panel->ModelCmB.Text = "half typed";
    panel->Timer1.Tick();
    EXPECT_EQ(panel->ModelCmB.Text, "2-1 PI+ Controller");
    EXPECT_EQ(Model().Scope->Refreshes, 1);
}

// The user types keystroke by keystroke, with a display tick after each, then finishes.
TEST_F(ControlPanel, DisplayTimerLeavesTheModelListAloneWhileTheUserTypes) {
    struct Case {
        const char* Name;
        std::string Typed;
        // Null when the user has not finished typing.
        void (*Finish)(platform::ComboBox&);
        std::vector<std::string> Boxes;
        std::string Model;
        std::string TextAfterwards;
    };
    // Only the first case keeps its partial text through the last tick. Enter settles the text one
    // way or the other, by changing the model or by a message, and leaving the box gives up what
    // was typed without a message.
    const Case cases[] = {
        {"still typing", "2-1 PI", nullptr, {}, "2-1 PI+ Controller", "2-1 PI"},
        {"Enter on a full title",
         "4-1 Digital PI Controller",
         [](platform::ComboBox& b) { b.UserEnter(); },
         {},
         "4-1 Digital PI Controller",
         "4-1 Digital PI Controller"},
        {"Enter on an unknown title",
         "2-1 PI",
         [](platform::ComboBox& b) { b.UserEnter(); },
         {"Could not find model 2-1 PI"},
         "2-1 PI+ Controller",
         "2-1 PI+ Controller"},
        {"leaving the box",
         "4-1 Dig",
         [](platform::ComboBox& b) { b.UserExit(); },
         {},
         "2-1 PI+ Controller",
         "2-1 PI+ Controller"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Start();
        sink.Clear();
        platform::ComboBox& list = panel->ModelCmB;
        // Types growing prefixes, "2", "2-", "2-1" and so on, with a tick after each that must not
        // touch the text.
        for (std::size_t n = 1; n <= c.Typed.size(); ++n) {
            list.UserType(c.Typed.substr(0, n));
            panel->Timer1.Tick();
            ASSERT_EQ(list.Text, c.Typed.substr(0, n));
        }
        // Counted before finishing, because Enter may replace the model and with it the scope that
        // keeps the count.
        EXPECT_EQ(Model().Scope->Refreshes, static_cast<int>(c.Typed.size()))
            << "the instruments refresh all the same";
        if (c.Finish) c.Finish(list);
        panel->Timer1.Tick();
        EXPECT_EQ(sink.Texts(), c.Boxes);
        EXPECT_EQ(panel->CurrentModel()->Title, c.Model);
        EXPECT_EQ(list.Text, c.TextAfterwards);
    }
}

TEST_F(ControlPanel, PictureAndDescriptionComeFromTheExecutableFolder) {
    // The header of a 40 x 30 top-down bitmap.
    std::string bmp(54, '\0');
    // Only the 54 header bytes are written, a 14-byte file header and a 40-byte info header, with
    // no pixels after them. The info header's own size is at offset 14 and the width at 18.
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[14] = 40;
    bmp[18] = 40;
    for (int i = 22; i < 26; ++i)
        bmp[i] = static_cast<char>(0xFF);
    // The height is a signed little-endian number at offset 22, negative for top-down rows. With
    // the other bytes already 0xFF, a low byte of 226 makes it -30.
    bmp[22] = static_cast<char>(-30 & 0xFF);
    WriteFile(folder.File("model.bmp"), bmp);
    WriteFile(folder.File("model.txt"), "First line\r\nSecond, with comma\r\n");
    Start();
    EXPECT_TRUE(panel->SBShowModelBMP.Enabled);
    EXPECT_TRUE(panel->BShowModelTXT.Visible);
    EXPECT_EQ(panel->BShowModelTXT.Caption, "About this model...");
    EXPECT_FALSE(panel->ModelButton1.Visible);

    panel->SBShowModelBMP.UserClick();
    // Used again after the model has been changed below, so the window has to belong to the panel
    // and not to the model.
    const platform::Form& picture = panel->ModelDisplay->Window;
    EXPECT_TRUE(picture.Visible);
    EXPECT_EQ(picture.Caption, "Model for  \"2-1 PI+ Controller\"");
    EXPECT_EQ(panel->ModelDisplay->IModelBMP.FileName, folder.File("model.bmp"));
    EXPECT_EQ(picture.Width, 40);
    // The sign of the stored height marks only the row order; the window gets 30.
    EXPECT_EQ(picture.Height, 30);

    panel->BShowModelTXT.UserClick();
    const platform::Form& text = panel->ModelDisplayText->Window;
    EXPECT_TRUE(text.Visible);
    EXPECT_EQ(text.Caption, "More about Model \"2-1 PI+ Controller\"");
    // Both characters of the line ends are removed, and the comma does not split its line.
    EXPECT_EQ(panel->ModelDisplayText->MModelTXT.Lines,
              (std::vector<std::string>{"First line", "Second, with comma"}));
    EXPECT_TRUE(sink.Boxes.empty());

    panel->ModelCmB.UserSelect(3);
    EXPECT_FALSE(picture.Visible) << "a new model hides the picture";
}

TEST_F(ControlPanel, MissingPictureOrDescriptionIsReportedAndNothingShown) {
    Start();
    // The button works although the file is missing: it is enabled by the model having a file
    // name, and the file is looked for only on the click.
    panel->SBShowModelBMP.UserClick();
    panel->BShowModelTXT.UserClick();
    EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"Cannot open " + folder.File("model.bmp"),
                                                      "Cannot open " + folder.File("model.txt")}));
    EXPECT_FALSE(panel->ModelDisplay->Window.Visible);
    EXPECT_FALSE(panel->ModelDisplayText->Window.Visible);
}

TEST_F(ControlPanel, ModelWithoutFilesButWithAButton) {
    // Builds the panel with a factory of its own instead of Start(), as the file names must be
    // gone before the panel reads them.
    panel = std::make_unique<TZvControlPanelF>([](int index) -> ZvModel* {
        auto* m = new AppModel(ModelTitle(index));
        m->BitmapFile.clear();
        m->TextFile.clear();
        m->ButtonCaption = "Kick";
        return m;
    });
    // Start() is not used here, so the start-up handler has to be called by hand.
    panel->FormCreate();
    EXPECT_FALSE(panel->SBShowModelBMP.Enabled);
    EXPECT_FALSE(panel->BShowModelTXT.Visible);
    EXPECT_TRUE(panel->ModelButton1.Visible);
    EXPECT_EQ(panel->ModelButton1.Caption, "Kick");
    panel->ModelButton1.UserClick();
    EXPECT_EQ(Model().ButtonPresses, 1);
}

TEST_F(ControlPanel, FailedModelCreationLeavesAWindowWithoutModel) {
    // A factory that cannot build the first model, as the catalogue reports it.
    panel = std::make_unique<TZvControlPanelF>([](int) { return LoadModel(-1); });
    panel->FormCreate();
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Fault in LoadModel"});
    EXPECT_EQ(sink.Terminations, 1);
    // The termination is only recorded by the sink, so the panel lives on without a model, and the
    // idle and close handlers must cope with a null one.
    EXPECT_EQ(panel->CurrentModel(), nullptr);
    EXPECT_EQ(panel->ModelCmB.Text, "NULL");
    EXPECT_FALSE(panel->AppIdle());
    // Without a model there is nothing unsaved, so closing asks no question.
    EXPECT_TRUE(panel->FormCloseQuery());
}

TEST_F(ControlPanel, AboutBoxIsShownModally) {
    Start();
    panel->About1.UserClick();
    // The host records the captions of modal windows instead of waiting for a user.
    EXPECT_EQ(host.ModalCaptions, std::vector<std::string>{"About"});
}

TEST_F(ControlPanel, EnterInTheModelListAndTheCloseRequestReachTheirHandlers) {
    Start();
    // Goes through the control's own events, not straight to the handler, so this also proves that
    // the handler is connected.
    panel->ModelCmB.UserType("No Such Model");
    panel->ModelCmB.UserEnter();
    EXPECT_EQ(sink.Last(), "Could not find model No Such Model");
    ASSERT_NE(panel->CurrentModel(), nullptr);
    // Sets the flag directly; that alone is enough to make closing ask.
    panel->CurrentModel()->Bench->ParametersSaved = false;
    sink.Answers = {ZvAnswer::Cancel};
    // Shown first, so that still being visible after the refused close means something.
    panel->Window.Show();
    EXPECT_FALSE(panel->Window.UserClose());
    EXPECT_TRUE(panel->Window.Visible);
}
