// The scope's "Scope" workbench records: what is written, how each record reads back, and
// that a saved scope loads into one that saves the same bytes and behaves the same.

#include "support/ScopeWinRig.h"
#include "support/ScriptedHost.h"

#include "core/ZvBenchTop.h"
#include "core/ZvUtils.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Every record of the scope, its window's included, as the bench saves them.
std::string Save(TZvScopeF& s) {
    // Yields the saved records as one text with their line ends kept, so that two saves can be
    // compared byte for byte.
    std::ostringstream out;
    // The stream is filled by the acquisition block and not by the window object, so the Display
    // and ConstForm records the tests look for have to arrive through this one call.
    s.Acquisition.SaveRecords(out);
    return out.str();
}

ZvFields Fields(const std::string& line) {
    // Starting with one empty field keeps back() valid for the first character. Empty text
    // therefore gives one empty field, and "a,,b" gives three with an empty one in the middle. A
    // comma at the end of the line leaves an empty last field.
    ZvFields fields(1);
    for (char ch : line)
        if (ch == ',')
            fields.emplace_back();
        else
            fields.back() += ch;
    return fields;
}

// Loads every line through the bench, as a workbench file does.
void Load(ScopeWinRig& rig, const std::string& text, bool restorePlacement = true) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // getline removes only the line feed. Without this the carriage return would stay on the
        // last field and on the line that messages quote.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The bench gets the record twice: split for reading, and whole because the messages quote
        // the line as it stood.
        rig.Model.Bench->LoadRecord(Fields(line), line, restorePlacement);
    }
}

void LoadLine(ScopeWinRig& rig, const std::string& line, bool restorePlacement = true) {
    // The line goes in without a line end, so messages expected by the callers end right after the
    // last field.
    rig.Model.Bench->LoadRecord(Fields(line), line, restorePlacement);
}

std::string Joined(const Lines& lines) {
    std::string text;
    // Every line gets its line end, the last one too, which is how a save finishes.
    for (const std::string& l : lines)
        text += l + "\r\n";
    return text;
}

TEST(ScopeRecords, WrittenInOrder) {
    ScopeWinRig rig;
    // Time comes first here because it is the channel on the horizontal axis; its fourth value,
    // the axis flag, is 1. The values after a channel's name are the shown flag, vertical scale
    // and offset, axis flag, horizontal scale and offset. In the Display record 368,249,106,396
    // stands for height, left, top and width.
    EXPECT_EQ(Save(*rig.Scope), Joined({
                                    "Scope,MainScope,Channel,Time,0,0.01,0,1,0.01,0",
                                    "Scope,MainScope,Channel,a,1,5,0,0,5,0",
                                    "Scope,MainScope,Channel,b,1,2,0,0,2,0",
                                    "Scope,MainScope,Channel,c,0,1,0,0,1,0",
                                    "Scope,MainScope,Display,wsNormal,368,249,106,396",
                                    "Scope,MainScope,Trigger,Channel,a",
                                    "Scope,MainScope,Trigger,PosSlope,1",
                                    "Scope,MainScope,Trigger,Level,0",
                                    "Scope,MainScope,Trigger,Position,20",
                                    "Scope,MainScope,Trigger,AutoMode,1",
                                    "Scope,MainScope,Trigger,ContinuousMode,0",
                                    "Scope,MainScope,Trigger,NormalMode,0",
                                    "Scope,MainScope,Trigger,RollMode,0",
                                    "Scope,MainScope,Trigger,InitDelay,0",
                                    "Scope,MainScope,Trigger,TInitDelay,0",
                                    "Scope,MainScope,Trigger,CountEvents,0",
                                    "Scope,MainScope,Trigger,NumEvents,1",
                                    "Scope,MainScope,Trigger,DelayAfter,0",
                                    "Scope,MainScope,Trigger,TDelayAfter,0",
                                    "Scope,MainScope,Trigger,StopModel,0",
                                }));
}

TEST(ScopeRecords, XYModeWritesTheXChannelFirstAndVisibleDialogsOnly) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    // Entry 2 puts b on the horizontal axis and takes time off it. The axis flag moves from Time
    // to b, and b's record moves to the front.
    s.CmBHorizChan.UserSelect(2);
    // The arguments are column and row. Row 0 opens the dialog of Kp and row 1 that of Bias, so
    // Dialogs[0] and Dialogs[1] follow the order of these clicks.
    s.SGConsts.OnDoubleClick(1, 0);
    s.SGConsts.OnDoubleClick(1, 1);
    // A hidden dialog still exists, so its missing record shows that visibility decides what is
    // saved, not existence.
    rig.Forms->Dialogs[0]->Window.Hide();
    rig.Forms->Dialogs[1]->Window.Move(225, 140);
    // Position is saved as a whole number with the fraction cut off, so 35.9 is written as 35 and
    // not 36.
    s.Acquisition.Trigger->Position = 35.9;
    s.SetTriggerLevel(1e-7);
    const std::string text = Save(s);
    // The channel records all stand before the Display record, so cutting the text there leaves
    // just them, and their order is compared as well.
    EXPECT_EQ(
        text.substr(0, text.find("Scope,MainScope,Display")),
        Joined({"Scope,MainScope,Channel,b,1,2,0,1,2,0",
                "Scope,MainScope,Channel,Time,0,0.01,0,0,0.01,0",
                "Scope,MainScope,Channel,a,1,5,0,0,5,0", "Scope,MainScope,Channel,c,0,1,0,0,1,0"}));
    // The line ends on both sides make the search match a whole record and not a part of a longer
    // one.
    EXPECT_NE(text.find("\r\nScope,MainScope,ConstForm,Bias,225,140\r\n"), std::string::npos);
    EXPECT_EQ(text.find("ConstForm,Kp"), std::string::npos) << "hidden";
    EXPECT_NE(text.find("\r\nScope,MainScope,Trigger,Position,35\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nScope,MainScope,Trigger,Level,1e-07\r\n"), std::string::npos);
}

// Everything a user can set by hand, then saved and loaded into a fresh scope.
void SetEverything(ScopeWinRig& rig) {
    TZvScopeF& s = *rig.Scope;
    // An entry by hand has two steps, typing and leaving the box; both are played so that the
    // scope handles it as it would a user's.
    auto type = [](platform::Edit& e, const std::string& text) {
        e.UserType(text);
        e.UserExit();
    };
    ScriptedHost modal;
    // The script has to be registered before the click that opens the dialog. It moves one channel
    // into the showing list and one out of it, so both directions end up in the saved records,
    // then confirms with the okay button.
    modal.OnModal<TZvAddDialogF>([](TZvAddDialogF& d) {
        d.LBNotShowing.Selected[0] = true;
        d.BShowSelected.UserClick();
        d.LBShowing.Selected[0] = true;
        d.BUnshowSelected.UserClick();
        d.BOkay.UserClick();
    });
    s.BVertAdd.UserClick();
    // The vertical boxes belong to whichever channel the vertical list has selected. The values
    // typed before and after the change to entry 1 thus go to two different channels.
    type(s.EVertScale, "0.25");
    type(s.EVertOffset, "-0.125");
    s.CmBVertChan.UserSelect(1);
    type(s.EVertScale, "3.3");
    // Order matters for the horizontal boxes as well: 0.005 is typed while time is still on the
    // axis, and 7.5 and 1.5 go to the channel that entry 3 puts there.
    type(s.EHorizScale, "0.005");
    s.CmBHorizChan.UserSelect(3);
    type(s.EHorizScale, "7.5");
    type(s.EHorizOffset, "1.5");
    s.CmBTrigSource.UserSelect(3);
    type(s.ETrigLevel, "1.25");
    type(s.ETrigPosition, "35");
    s.RBTrigNeg.UserClick();
    // Entry 2 is normal mode, which the NormalMode record selects too.
    s.RGTrigMode.UserSelect(2);
    // The roll, delay, count and single shot options all start cleared, so a single click on each
    // turns it on; a second click would undo it.
    s.CBTrigRoll.UserClick();
    s.CBTrigInitDelay.UserClick();
    type(s.ETrigTInitDelay, "0.5");
    s.CBTrigNumEvents.UserClick();
    type(s.ETrigNumEvents, "3");
    s.CBTrigDelayAfter.UserClick();
    type(s.ETrigTDelayAfter, "0.01");
    s.CBSingleShot.UserClick();
    // The bounds are set before the window is maximized. The saved record then holds a maximized
    // state together with bounds of its own, and both must come back.
    s.Window.SetBounds(10, 20, 500, 400);
    s.Window.State = platform::WindowState::Maximized;
    // Row 1 is Bias. This is the newest dialog, so back() finds it.
    s.SGConsts.OnDoubleClick(1, 1);
    rig.Forms->Dialogs.back()->Window.Move(640, 480);
}

// What a user sees of the scope: the state of its channels, trigger and controls.
Lines Looks(TZvScopeF& s) {
    // Everything is turned into strings, so a single comparison covers the whole scope and a
    // failure prints the entries that differ.
    Lines looks;
    // Channels holds a, b and c. Time is kept apart from them, which is why its mapping gets a
    // line of its own further down.
    for (ZvChannel* c : s.Acquisition.Channels)
        looks.push_back(c->Var->Name + (c->Showing ? " shown " : " hidden ") +
                        FormatNumber(c->YScale) + FormatNumber(c->YOffset) +
                        FormatNumber(c->XScale) + FormatNumber(c->XOffset) +
                        (c->XMapped ? " x" : ""));
    // The order of display is listed separately, since two scopes can show the same channels in a
    // different order.
    for (int rank : s.DisplayRank)
        looks.push_back(std::to_string(rank));
    looks.push_back(s.Acquisition.XYMode ? "xy" : "time");
    looks.push_back(s.Acquisition.TimeChannel->XMapped ? "time mapped" : "time free");
    for (platform::Edit* e :
         {&s.EVertScale, &s.EVertOffset, &s.EHorizScale, &s.EHorizOffset, &s.ETrigLevel,
          &s.ETrigPosition, &s.ETrigTInitDelay, &s.ETrigNumEvents, &s.ETrigTDelayAfter})
        looks.push_back(e->Text + (e->Enabled ? " on" : " off"));
    for (platform::ComboBox* b : {&s.CmBVertChan, &s.CmBHorizChan, &s.CmBTrigSource})
        looks.push_back(b->Text + " " + std::to_string(b->ItemIndex));
    for (platform::CheckBox* b : {&s.CBTrigRoll, &s.CBTrigInitDelay, &s.CBTrigNumEvents,
                                  &s.CBTrigDelayAfter, &s.CBSingleShot})
        looks.push_back(std::string(b->Checked ? "checked" : "clear") +
                        (b->Enabled ? " on" : " off"));
    looks.push_back(s.RBTrigPos.Checked ? "rising" : "falling");
    looks.push_back(std::to_string(s.RGTrigMode.ItemIndex));
    looks.push_back(s.BHorizAuto.Enabled ? "auto on" : "auto off");
    // These texts are worked out from the channels' settings rather than saved, so they show
    // whether loading refreshed the window as well as the values.
    looks.insert(looks.end(), s.MScales.Lines.begin(), s.MScales.Lines.end());
    looks.insert(looks.end(), s.CursorForm.SGDisplay.Cells[0].begin(),
                 s.CursorForm.SGDisplay.Cells[0].end());
    // std::to_string writes six decimals, so an interval of 0.002 is compared as "0.002000".
    looks.push_back(std::to_string(s.Acquisition.SampleInterval));
    return looks;
}

TEST(ScopeRecords, SaveLoadSaveIsByteIdenticalAndTheScopeBehavesAsSetByHand) {
    ScopeWinRig byHand;
    SetEverything(byHand);
    const std::string saved = Save(*byHand.Scope);
    // A message here would mean that an entry was refused, and the comparison below would then
    // cover less than it seems to.
    ASSERT_TRUE(byHand.Sink.Boxes.empty()) << byHand.Sink.Last();

    ScopeWinRig loaded;
    // Placement is restored by default, so the Display record is applied along with the rest.
    Load(loaded, saved);
    EXPECT_TRUE(loaded.Sink.Boxes.empty()) << loaded.Sink.Last();
    // Equal bytes prove that nothing saved was lost or changed. They say nothing about controls or
    // derived state, which the comparisons after this one cover.
    EXPECT_EQ(Save(*loaded.Scope), saved);
    // Which channel the vertical controls show is not saved.
    byHand.Scope->CmBVertChan.UserSelect(0);
    // Both lists are set to the same entry, because the scope set by hand was left on entry 1 and
    // the vertical boxes show the selected channel.
    loaded.Scope->CmBVertChan.UserSelect(0);
    EXPECT_EQ(Looks(*loaded.Scope), Looks(*byHand.Scope));

    const ZvTrigger& a = *byHand.Scope->Acquisition.Trigger;
    const ZvTrigger& b = *loaded.Scope->Acquisition.Trigger;
    // The source must be a channel of the loaded scope itself. Entry 3 of the source list lands on
    // Channels[2], one lower, as with the horizontal list, where entry 2 is b.
    EXPECT_EQ(b.Source, loaded.Scope->Acquisition.Channels[2]);
    // The trigger's state and countdown have no record. They can agree only if loading sets the
    // trigger up again from the settings it read.
    EXPECT_EQ(b.TriggerState, a.TriggerState);
    EXPECT_EQ(b.Countdown, a.Countdown);
    EXPECT_TRUE(b.NormalMode && b.RollMode && b.InitDelay && b.CountEvents && b.DelayAfter);
    EXPECT_FALSE(b.PosSlope);

    // The ConstForm record alone has opened this dialog, as nobody double-clicked in the loaded
    // scope. The test stops here on a wrong count because the next line takes the first dialog.
    ASSERT_EQ(loaded.Forms->Dialogs.size(), 1u);
    const StubForms::Dialog& d = *loaded.Forms->Dialogs[0];
    EXPECT_TRUE(d.Window.Visible);
    EXPECT_EQ(d.Window.Left, 640);
    EXPECT_EQ(d.Window.Top, 480);
    EXPECT_EQ(d.Constant, loaded.Bias);
    EXPECT_EQ(d.Row, 1);
    EXPECT_EQ(d.Value, "       0");
    EXPECT_EQ(loaded.Scope->Window.State, platform::WindowState::Maximized);
    // A maximized window still answers with the bounds from its record, left 10 and height 400.
    EXPECT_EQ(loaded.Scope->Window.Left, 10);
    EXPECT_EQ(loaded.Scope->Window.Height, 400);
}

TEST(ScopeRecords, ReadingBackEachKind) {
    struct Case {
        const char* line;
        // Judges the scope after just this one line has been loaded into it.
        std::function<bool(TZvScopeF&)> holds;
    };
    // Position is held within 0 to 100, so 150 becomes 100 and -3 becomes 0. NumEvents drops its
    // fraction, 4.9 giving 4. The word "true" does not count as set: the slope starts as rising
    // and ends as falling. Clearing NormalMode leaves the scope in auto mode.
    const std::vector<Case> cases = {
        {"Scope,MainScope,Trigger,Position,150",
         [](TZvScopeF& s) { return s.Acquisition.Trigger->Position == 100; }},
        {"Scope,MainScope,Trigger,Position,-3",
         [](TZvScopeF& s) { return s.Acquisition.Trigger->Position == 0; }},
        {"Scope,MainScope,Trigger,NormalMode,0",
         [](TZvScopeF& s) { return s.Acquisition.Trigger->AutoMode; }},
        {"Scope,MainScope,Trigger,NormalMode,1",
         [](TZvScopeF& s) {
             // The flag and the radio group are checked together, since a loaded mode has to show
             // in the window too.
             return s.Acquisition.Trigger->NormalMode && s.RGTrigMode.ItemIndex == 2;
         }},
        {"Scope,MainScope,Trigger,ContinuousMode,1",
         [](TZvScopeF& s) { return s.Acquisition.Trigger->ContinuousMode; }},
        {"Scope,MainScope,Trigger,PosSlope,true",
         [](TZvScopeF& s) { return !s.Acquisition.Trigger->PosSlope; }},
        {"Scope,MainScope,Trigger,NumEvents,4.9",
         [](TZvScopeF& s) { return s.Acquisition.Trigger->NumEvents == 4; }},
        {"Scope,MainScope,Trigger,StopModel,1",
         [](TZvScopeF& s) { return s.CBSingleShot.Checked; }},
        {"Scope,MainScope,Trigger,Channel,Time",
         [](TZvScopeF& s) { return s.Acquisition.Trigger->Source == s.Acquisition.TimeChannel; }},
        {"Scope,MainScope,Channel,a,1,0,0.5,0,5,0",
         [](TZvScopeF& s) {
             // The record carries a vertical scale of 0, which is not taken over: the scale stays
             // at 5 while the offset 0.5 from the same record is.
             return s.Acquisition.Channels[0]->YScale == 5 &&
                    s.Acquisition.Channels[0]->YOffset == 0.5;
         }},
        {"Scope,MainScope,Channel,c,1,1,0,0,1,0",
         [](TZvScopeF& s) {
             // Two channels are shown at the start, so showing c brings the vertical list to three
             // entries.
             return s.Acquisition.Channels[2]->Showing && s.CmBVertChan.Items.size() == 3;
         }},
        {"Scope,MainScope,Channel,Time,1,0.01,0,1,0.02,0",
         [](TZvScopeF& s) { return s.Acquisition.SampleInterval == 0.002; }},
        {"Scope,MainScope,Display,wsMinimized,300,10,20,400",
         [](TZvScopeF& s) {
             // The four numbers are read as height, left, top and width, the order in which they
             // are saved.
             return s.Window.State == platform::WindowState::Minimized && s.Window.Height == 300 &&
                    s.Window.Left == 10 && s.Window.Top == 20 && s.Window.Width == 400;
         }},
        {"Scope,MainScope,ConstForm,Kp,30,40",
         [](TZvScopeF& s) {
             // Loading opens the dialog if there is none yet, then moves and shows it.
             // ConstRows[0] is Kp.
             const platform::Form* d = s.Bench->ConstForms->Find(*s.ConstRows[0]);
             return d && d->Left == 30 && d->Top == 40 && d->Visible;
         }},
        {"Scope,MainScope,ConstForm,Nope,30,40",
         [](TZvScopeF& s) {
             // A constant the scope does not have opens no dialog and, by the check on messages in
             // the loop, is passed over silently.
             return !s.Bench->ConstForms->Find(*s.ConstRows[0]) &&
                    !s.Bench->ConstForms->Find(*s.ConstRows[1]);
         }},
        {"Scope,Other,Channel,zz,1,5,0,0,5,0", [](TZvScopeF&) { return true; }},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh rig, so no record builds on what an earlier one left behind.
        ScopeWinRig rig;
        LoadLine(rig, c.line);
        EXPECT_TRUE(c.holds(*rig.Scope)) << c.line;
        // For the record addressed to another scope this is the real check. Its channel zz would
        // be reported as missing if this scope tried to read it.
        EXPECT_TRUE(rig.Sink.Boxes.empty()) << c.line << ": " << rig.Sink.Last();
    }
}

TEST(ScopeRecords, DisplayOnlyWhenPlacementIsRestored) {
    ScopeWinRig rig;
    LoadLine(rig, "Scope,MainScope,Display,wsMaximized,300,10,20,400", false);
    // 249 is the left edge a new window has; the record's 10 must not show.
    EXPECT_EQ(rig.Scope->Window.Left, 249);
    EXPECT_EQ(rig.Scope->Window.State, platform::WindowState::Normal);
    // This record is two numbers and more short, yet no message may appear, because without
    // placement the record is not looked at.
    LoadLine(rig, "Scope,MainScope,Display,wsMaximized,3", false);
    EXPECT_TRUE(rig.Sink.Boxes.empty()) << "skipped before it is checked";
}

TEST(ScopeRecords, FaultyRecordsAreReportedAndSkipped) {
    struct Case {
        std::string line;
        std::string message;
    };
    // Messages quote the faulty line in full, so this prefix serves for both the record and its
    // expected text.
    const std::string u = "Scope,MainScope,";
    // Texts are compared exactly, double spaces included. The wording depends on the kind of
    // record: a short Trigger record is reported differently from a short Channel, Display or
    // ConstForm record.
    const std::vector<Case> cases = {
        {u + "Bogus,1", "Unrecognized line to load in \"" + u + "Bogus,1\""},
        {"Scope,MainScope", "Unrecognized line to load in \"Scope,MainScope\""},
        {u + "Channel,zz,1,5,0,0,5,0", "Cannot find channel zz"},
        {u + "Channel,a,1,5,0,0,5",
         "File error:  wrong number entries in " + u + "Channel,a,1,5,0,0,5"},
        {u + "Channel", "File error:  wrong number entries in " + u + "Channel"},
        {u + "Trigger,Level", "Wrong number of entries in " + u + "Trigger,Level"},
        {u + "Trigger,Bogus,1", "Error:  Cannot load line: " + u + "Trigger,Bogus,1"},
        {u + "Trigger,Channel,zz", "Trigger Channel Invalid"},
        {u + "Trigger,Level,abc", "Cannot convert \"abc\" to a Number"},
        {u + "Display,wsNormal,1,2,3",
         "File error:  wrong number entries in " + u + "Display,wsNormal,1,2,3"},
        {u + "ConstForm,Kp,10", "File error:  wrong number entries in " + u + "ConstForm,Kp,10"},
    };
    for (const Case& c : cases) {
        ScopeWinRig rig;
        // Taken before loading, so that a record applied in part would show as a difference
        // afterwards.
        const std::string before = Save(*rig.Scope);
        LoadLine(rig, c.line);
        // Exactly one message may appear; a second report of the same fault would fail the case
        // too.
        EXPECT_EQ(rig.Sink.Texts(), Lines{c.message}) << c.line;
        EXPECT_EQ(Save(*rig.Scope), before) << c.line << " changed the scope";
    }
}

TEST(ScopeRecords, IllegalWindowStateKeepsTheStateButPlacesTheWindow) {
    ScopeWinRig rig;
    const std::string line = "Scope,MainScope,Display,wsHuge,300,10,20,400";
    LoadLine(rig, line);
    // Only the state is refused. The bounds that follow it are still applied, which the width
    // shows by going from 396 to 400.
    EXPECT_EQ(rig.Sink.Texts(), Lines{"File error:  Illegal Window State in " + line});
    EXPECT_EQ(rig.Scope->Window.State, platform::WindowState::Normal);
    EXPECT_EQ(rig.Scope->Window.Width, 400);
}

TEST(ScopeRecords, ConstFormWhoseDialogCannotBeCreatedIsFatal) {
    ScopeWinRig rig;
    // Must be set before the record is loaded, since the dialog is created while loading.
    rig.Forms->Fail = true;
    LoadLine(rig, "Scope,MainScope,ConstForm,Kp,30,40");
    // The text is that of the grid's double click, although a record asked for the dialog here.
    EXPECT_EQ(rig.Sink.Texts(),
              Lines{"Fault in TZvScopeF :: SGConstsDblClick - could not create form"});
    // The sink counts the request to terminate, so the test can go on and check it.
    EXPECT_EQ(rig.Sink.Terminations, 1);
}

TEST(ScopeRecords, AFileThatTakesTimeOffTheAxisWithoutAnXChannelPutsTimeBack) {
    ScopeWinRig rig;
    // The axis flag of Time is 0 and no other channel claims the axis, which would leave the scope
    // without a horizontal channel.
    LoadLine(rig, "Scope,MainScope,Channel,Time,1,0.01,0,0,0.01,0");
    EXPECT_TRUE(rig.Scope->Acquisition.TimeChannel->XMapped);
    // Samples are taken and drawn as well, to show that the repaired scope can display without
    // reporting anything.
    rig.Samples(3);
    rig.Scope->UpdateDisplay();
    EXPECT_TRUE(rig.Sink.Boxes.empty()) << rig.Sink.Last();
}

} // namespace
