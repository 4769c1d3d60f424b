// The records of a meter with its window: the window keeps its place and its set-up pages, the
// measurement everything else, and a saved workbench is the same as without a window.

#include "windows/meter/MeterWinRig.h"

#include <climits>
#include <string>
#include <vector>

namespace {

using MeterRecords = MeterWinTest;

// Hands one record straight to the measurement, skipping the bench's search for a meter by name.
// The record goes in both split into fields and as the full text, which error messages quote.
void LoadInto(TZvMeterF& m, const std::string& record) {
    m.Measurement.LoadRecord(FieldsOf(record), record, false);
}

// The place and the set-up flag belong to the window, yet a measurement without one must write
// them too, with the same defaults, so that the saved text does not depend on whether a window was
// open.
TEST_F(MeterRecords, NewMeterWithAWindowWritesWhatOneWithoutWrites) {
    MeterMeasurement* bare = NewMeasurement("M1");
    const std::string without = SavedText(*bare);
    // The first measurement used up a slot. Without this reset the second meter would be placed at
    // 125, 60 instead of 100, 10 and the texts would differ.
    MeterMeasurement::MeterCount = 0;
    MeterTestModel model;
    MeterWindows windows(*model.Bench);
    TZvMeterF* m = windows.New("M1");
    EXPECT_EQ(SavedText(m->Measurement), without);
    EXPECT_EQ(without.substr(0, without.find("VariableVar")),
              "Meter,M1,Display,100,10\r\nMeter,M1,ShowSetup,0\r\nMeter,M1,");
}

TEST_F(MeterRecords, SavedMeterLoadsIntoANewBenchAsItWas) {
    // The name holds blanks, slashes and a colon but no comma, so it remains one field of the
    // record.
    TZvMeterF* m = NewMeter("Meter from Main Menu 3/4/2024 9:15 AM");
    m->SetHarmonic();
    m->SetVariableByName("Cur");
    m->SetXferVariableByName("Cmd");
    m->SetCorrVariableByName("Cur");
    m->SetTransfer(true);
    m->SetUseDB(true);
    m->SetUseExcitation(true);
    m->SetAc();
    m->SetShowSetup(true);
    // More digits than an edit shows; the loaded window displays it as 12.346.
    m->SetHarmonicFreq(12.345678);
    m->SetTWindow(0.35);
    m->SetLpfFreq(2.5);
    m->Window.Move(321, 123);
    TZvMeterF* second = NewMeter("second");
    second->SetCorrelation();
    const std::string saved = SavedText(m->Measurement) + SavedText(second->Measurement);

    MeterTestModel other;
    // Exists before the records are loaded, because the test expects a window for each loaded
    // meter without attaching one itself.
    MeterWindows otherWindows(*other.Bench);
    LoadText(*other.Bench, saved);
    EXPECT_TRUE(Sink.Boxes.empty()) << Sink.Last();
    ASSERT_EQ(other.Bench->Meters.size(), 2u);
    TZvMeterF* loaded = otherWindows.At(0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Name, m->Name);
    EXPECT_EQ(loaded->Type(), ZvMeterType::Harmonic);
    EXPECT_TRUE(loaded->RBHarmonic.Checked);
    EXPECT_FALSE(loaded->RBRMS.Checked);
    EXPECT_TRUE(loaded->Transfer());
    EXPECT_TRUE(loaded->CBHarmonicXfer.Checked);
    EXPECT_TRUE(loaded->UseDB());
    EXPECT_TRUE(loaded->CBUseDB.Checked);
    EXPECT_TRUE(loaded->UseExcitation());
    EXPECT_TRUE(loaded->CBUseExcitation.Checked);
    EXPECT_TRUE(loaded->AcCoupled());
    EXPECT_TRUE(loaded->RBAC.Checked);
    EXPECT_FALSE(loaded->RBDC.Checked);
    EXPECT_TRUE(loaded->ShowSetup());
    EXPECT_TRUE(loaded->PSetup.Visible);
    EXPECT_EQ(loaded->CmBVariable.Text, "Cur");
    EXPECT_EQ(loaded->CmBHarmonicXferVar.Text, "Cmd");
    EXPECT_EQ(loaded->CmBCorrVar.Text, "Cur");
    EXPECT_EQ(loaded->EHarmonicFreq.Text, "  12.346");
    EXPECT_EQ(loaded->ETWindow.Text, "    0.35");
    EXPECT_EQ(loaded->ELpf.Text, "     2.5");
    EXPECT_EQ(loaded->Window.Left, 321);
    EXPECT_EQ(loaded->Window.Top, 123);
    EXPECT_EQ(loaded->Window.Caption, "Cur/Cmd");
    EXPECT_TRUE(otherWindows.At(1)->RBCorr.Checked);

    // Saving the loaded meters must reproduce the text exactly, which also covers settings that
    // have no check of their own above.
    EXPECT_EQ(SavedText(*other.Bench->Meters[0]) + SavedText(*other.Bench->Meters[1]), saved);
}

// A record whose name matches no meter creates one, and the next record for that name then finds
// it. One meter exists already, so the new one is placed a step further on, 25 right and 50 down
// from 100, 10.
TEST_F(MeterRecords, RecordForAnUnknownMeterOpensItsWindowAtTheNextSlot) {
    NewMeter("existing");
    LoadText(*Model.Bench, "Meter,fresh,RMS,0\r\nMeter,fresh,Lpf,3\r\n");
    ASSERT_EQ(Model.Bench->Meters.size(), 2u);
    TZvMeterF* fresh = Windows.At(1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Name, "fresh");
    EXPECT_EQ(fresh->ELpf.Text, "       3");
    EXPECT_FALSE(fresh->ShowSetup());
    EXPECT_TRUE(fresh->Window.Visible);
    EXPECT_EQ(fresh->Window.Left, 125);
    EXPECT_EQ(fresh->Window.Top, 60);
}

TEST_F(MeterRecords, DisplayRecordShowsAndPlacesTheWindow) {
    TZvMeterF* m = NewMeter();
    m->HideMeter();
    // Leading blanks are accepted, the fraction is cut off rather than rounded, and a negative
    // place is allowed.
    LoadInto(*m, "Meter,M1,Display,   412.9,-7\r\n");
    EXPECT_TRUE(m->Window.Visible);
    EXPECT_EQ(m->Window.Left, 412);
    EXPECT_EQ(m->Window.Top, -7);

    // The two coordinates are handled separately: the unreadable one reports an error and keeps
    // its old value, while the huge one is still applied, held at the largest int.
    LoadInto(*m, "Meter,M1,Display,x,1e30\r\n");
    EXPECT_EQ(Sink.Texts(), std::vector<std::string>{"Cannot convert \"x\" to a Number"});
    EXPECT_EQ(m->Window.Left, 412);
    EXPECT_EQ(m->Window.Top, INT_MAX);
    // 33 is the length of the expected record with its line end, so just the first record is
    // compared. The limited value must be written out as a plain integer.
    EXPECT_EQ(SavedText(m->Measurement).substr(0, 33), "Meter,M1,Display,412,2147483647\r\n");

    // A record of a place's shape but another key still shows the window, then is refused.
    Sink.Clear();
    m->HideMeter();
    LoadInto(*m, "Meter,M1,Position,1,2\r\n");
    EXPECT_TRUE(m->Window.Visible);
    EXPECT_EQ(m->Window.Left, 412);
    EXPECT_EQ(Sink.Texts(), std::vector<std::string>{"Bad data in Meter,M1,Position,1,2\r\n"});
}

TEST_F(MeterRecords, ShowSetupRecordShowsTheSetupPages) {
    TZvMeterF* m = NewMeter();
    LoadInto(*m, "Meter,M1,ShowSetup,1\r\n");
    EXPECT_TRUE(m->ShowSetup());
    EXPECT_TRUE(m->PSetup.Visible);
    // A flag is on for 1; other text such as this word counts as off and raises no message.
    LoadInto(*m, "Meter,M1,ShowSetup,yes\r\n");
    EXPECT_FALSE(m->ShowSetup());
    EXPECT_FALSE(m->PSetup.Visible);
    EXPECT_TRUE(Sink.Boxes.empty());
}

TEST_F(MeterRecords, VariableRecordUpdatesCaptionAndUnits) {
    TZvMeterF* m = NewMeter();
    LoadInto(*m, "Meter,M1,VariableVar,Cur\r\n");
    EXPECT_EQ(m->CmBVariable.Text, "Cur");
    EXPECT_EQ(m->Window.Caption, "Cur");
    EXPECT_EQ(m->EUnits.Text, "A");
}

// Type and coupling records select one choice out of several, so a 0 must not select anything.
// UseDB is a plain flag, for which a value other than 1 switches it off.
TEST_F(MeterRecords, SelectorRecordsApplyOnlyWhenSet) {
    TZvMeterF* m = NewMeter();
    LoadInto(*m, "Meter,M1,Average,1\r\n");
    EXPECT_EQ(m->Type(), ZvMeterType::Average);
    EXPECT_TRUE(m->RBAverage.Checked);
    EXPECT_FALSE(m->RBRMS.Checked);
    LoadInto(*m, "Meter,M1,AC,1\r\n");
    EXPECT_TRUE(m->AcCoupled());
    EXPECT_TRUE(m->RBAC.Checked);
    // Taking this as a choice of DC would undo the AC record just loaded, so saved zeros have to
    // be ignored.
    LoadInto(*m, "Meter,M1,DC,0\r\n");
    EXPECT_TRUE(m->AcCoupled());
    EXPECT_FALSE(m->RBDC.Checked);
    LoadInto(*m, "Meter,M1,UseDB,1\r\n");
    EXPECT_TRUE(m->UseDB());
    EXPECT_TRUE(m->CBUseDB.Checked);
    // The flag was on, so the word visibly switches it off, in the measurement and in the box.
    LoadInto(*m, "Meter,M1,UseDB,true\r\n");
    EXPECT_FALSE(m->UseDB());
    EXPECT_FALSE(m->CBUseDB.Checked);
    LoadInto(*m, "Meter,M1,Harmonic,1\r\n");
    EXPECT_TRUE(m->PHarmonic.Visible);
    EXPECT_EQ(m->Window.Caption, "Cmd/Vel");
}

// One number record shows its own edit; the others keep what is typed into them.
TEST_F(MeterRecords, NumberRecordShowsInItsEdit) {
    TZvMeterF* m = NewMeter();
    // Typed but not yet entered, so it would be lost if loading a record refreshed all the edits.
    m->ETWindow.UserType("0.7");
    LoadInto(*m, "Meter,M1,Lpf,2.5\r\n");
    EXPECT_EQ(m->Measurement.LpfFreq, 2.5);
    EXPECT_EQ(m->ELpf.Text, "     2.5");
    EXPECT_EQ(m->ETWindow.Text, "0.7");
    // A record passes the same limit as typed input: the message appears and the edit keeps
    // showing the default sample time.
    LoadInto(*m, "Meter,M1,TSample,0\r\n");
    EXPECT_EQ(Sink.Texts(), std::vector<std::string>{"Attempt to set Meter Sample Time < 0"});
    EXPECT_EQ(m->ETSample.Text, " 0.00025");
}

// "Add Meter" as the desktop does it: a meter of a unique name, its window with the set-up
// pages showing.
TEST_F(MeterRecords, MainMenuMeterShowsItsSetupPages) {
    // Both rounds use the same date and time, so the names would collide. The second meter gets a
    // number added, because records find their meter by name.
    for (int k = 0; k < 2; ++k) {
        MeterMeasurement* added = AddMainMenuMeter(*Model.Bench, "3/4/2024", "9:15 AM");
        ASSERT_NE(added, nullptr);
        TZvMeterF* m = Windows.Attach(*added);
        // Set through the window, but the saved text must show it, so the flag has to reach the
        // measurement's record.
        m->SetShowSetup(true);
        EXPECT_TRUE(m->PSetup.Visible);
        EXPECT_NE(SavedText(*added).find("ShowSetup,1\r\n"), std::string::npos);
    }
    EXPECT_EQ(Windows.At(1)->Name, "Meter from Main Menu 3/4/2024 9:15 AM (2)");
}

} // namespace
