/*
 * Checks how a meter's settings travel as comma-separated text: written by SaveRecords, read back
 * by LoadRecord, and refused with a message box or in silence when a record is bad. LoadText sends
 * lines through the bench, which finds or creates the meter by name, while LoadInto hands one
 * record straight to a given meter. The fixture supplies a model with its bench and a Sink that
 * collects the boxes, so tests compare both the resulting state and the texts shown. The last
 * tests cover naming, window placement and the limit of fifteen meters on one bench.
 */
#include "MeterTestModel.h"

#include <climits>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using MeterRecords = MeterTest;

// The workbench reader's view of one record: fields split at commas, and the raw line.
ZvFields FieldsOf(const std::string& line) {
    // Line ends are dropped, so "Meter,M1,Lpf" with its CR LF gives three fields. An empty field
    // between two commas is kept, but one after the last comma is not.
    ZvFields fields;
    std::string field;
    for (char c : line) {
        if (c == '\r' || c == '\n') continue;
        if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty()) fields.push_back(field);
    return fields;
}

// getline takes off the LF and leaves the CR, so adding the LF back rebuilds the raw line that
// error messages quote.
void LoadText(ZvBenchTop& bench, const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        bench.LoadRecord(FieldsOf(line), line + "\n", true);
}

std::string SavedText(TZvMeterF& m) {
    std::ostringstream out;
    m.SaveRecords(out);
    return out.str();
}

void LoadInto(TZvMeterF& m, const std::string& record) {
    m.LoadRecord(FieldsOf(record), record, true);
}

TEST_F(MeterRecords, NewMeterWritesItsTwentyTwoRecords) {
    TZvMeterF* m = NewMeter();
    // The whole text is compared, so record order, CR LF and padding are part of the format: real
    // numbers are right-aligned in eight columns, window coordinates are not padded. 100,10 is the
    // first window place, for a meter count of 0.
    EXPECT_EQ(SavedText(*m), "Meter,M1,Display,100,10\r\n"
                             "Meter,M1,ShowSetup,0\r\n"
                             "Meter,M1,VariableVar,Cmd\r\n"
                             "Meter,M1,DC,1\r\n"
                             "Meter,M1,AC,0\r\n"
                             "Meter,M1,ACHpf,      30\r\n"
                             "Meter,M1,RMS,1\r\n"
                             "Meter,M1,Average,0\r\n"
                             "Meter,M1,Harmonic,0\r\n"
                             "Meter,M1,HarmonicFreq,       1\r\n"
                             "Meter,M1,HarmonicXfer,0\r\n"
                             "Meter,M1,HarmonicXferVar,Vel\r\n"
                             "Meter,M1,Corr,0\r\n"
                             "Meter,M1,CorrVar,Vel\r\n"
                             "Meter,M1,Lpf,       1\r\n"
                             "Meter,M1,UseExcite,0\r\n"
                             "Meter,M1,ExcitationMag,       0\r\n"
                             "Meter,M1,ExcitationOff,       0\r\n"
                             "Meter,M1,ExcitationMult,       1\r\n"
                             "Meter,M1,TSample, 0.00025\r\n"
                             "Meter,M1,UseDB,0\r\n"
                             "Meter,M1,TWindow,     0.1\r\n");
}

TEST_F(MeterRecords, SavedMeterLoadsIntoANewBenchAsItWas) {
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
    // More digits than a record keeps; the other numbers here are short enough to come back
    // exactly.
    m->SetHarmonicFreq(12.345678);
    m->SetTWindow(0.35);
    m->SetLpfFreq(2.5);
    m->SetSampleTime(0.0005);
    m->SetHpfFreq(45);
    m->SetExcitationMag(1.5);
    m->SetExcitationOff(-0.25);
    m->SetExcitationMult(3);
    m->Window.Move(321, 123);
    TZvMeterF* second = NewMeter("second");
    second->SetCorrelation();
    const std::string saved = SavedText(*m) + SavedText(*second);

    // A second model with an empty bench, so the saved names can only lead to new meters, in the
    // order of the text.
    MeterTestModel other;
    LoadText(*other.Bench, saved);
    EXPECT_TRUE(Sink.Boxes.empty()) << Sink.Last();
    ASSERT_EQ(other.Bench->Meters.size(), 2u);
    auto* loaded = static_cast<TZvMeterF*>(other.Bench->Meters[0]);
    EXPECT_EQ(loaded->Name, m->Name);
    EXPECT_EQ(loaded->Type(), ZvMeterType::Harmonic);
    EXPECT_EQ(loaded->Measurement.Variable, other.Cur);
    EXPECT_EQ(loaded->Measurement.XferVariable, other.Cmd);
    EXPECT_EQ(loaded->Measurement.CorrVariable, other.Cur);
    EXPECT_TRUE(loaded->Transfer());
    EXPECT_TRUE(loaded->UseDB());
    EXPECT_TRUE(loaded->UseExcitation());
    EXPECT_TRUE(loaded->AcCoupled());
    EXPECT_TRUE(loaded->ShowSetup());
    EXPECT_EQ(loaded->Measurement.HarmonicFreq, 12.346); // five significant digits
    EXPECT_EQ(loaded->Measurement.TWindow, 0.35);
    EXPECT_EQ(loaded->Measurement.LpfFreq, 2.5);
    EXPECT_EQ(loaded->Measurement.SampleTime, 0.0005);
    // The coefficient has no record of its own. Lpf is saved ahead of TSample, so it must be
    // worked out again when the sample time arrives; here it is exp(-0.00785), about 0.9922.
    EXPECT_EQ(loaded->Measurement.LpfCoef, std::exp(-6.2831852 * 2.5 * 0.0005));
    EXPECT_EQ(loaded->Measurement.HpfFreq, 45);
    EXPECT_EQ(loaded->Measurement.ExcitationMag, 1.5);
    EXPECT_EQ(loaded->Measurement.ExcitationOff, -0.25);
    EXPECT_EQ(loaded->Measurement.ExcitationMult, 3);
    EXPECT_EQ(loaded->Window.Left, 321);
    EXPECT_EQ(loaded->Window.Top, 123);
    EXPECT_EQ(loaded->Window.Caption, "Cur/Cmd");
    EXPECT_EQ(static_cast<TZvMeterF*>(other.Bench->Meters[1])->Type(), ZvMeterType::Correlation);

    // A second save must give the same text even though 12.345678 was rounded on the way, because
    // 12.346 is written as 12.346 again.
    EXPECT_EQ(SavedText(*loaded) + SavedText(*static_cast<TZvMeterF*>(other.Bench->Meters[1])),
              saved);
}

TEST_F(MeterRecords, RecordForAnUnknownMeterCreatesItOnceAtTheNextSlot) {
    NewMeter("existing");
    // The RMS record with 0 selects nothing, yet it is enough to create the meter; the Lpf record
    // after it must find that same meter.
    LoadText(*Model.Bench, "Meter,fresh,RMS,0\r\nMeter,fresh,Lpf,3\r\nMeter,existing,Lpf,4\r\n");
    ASSERT_EQ(Model.Bench->Meters.size(), 2u);
    auto* fresh = static_cast<TZvMeterF*>(Model.Bench->Meters[1]);
    EXPECT_EQ(fresh->Name, "fresh");
    EXPECT_EQ(fresh->Measurement.LpfFreq, 3);
    EXPECT_FALSE(fresh->ShowSetup());
    // The second place, for a count of 1: 1 * 25 + 100 = 125 across and 1 * 50 + 10 = 60 down.
    EXPECT_EQ(fresh->Window.Left, 125);
    EXPECT_EQ(fresh->Window.Top, 60);
    EXPECT_EQ(static_cast<TZvMeterF*>(Model.Bench->Meters[0])->Measurement.LpfFreq, 4);
}

TEST_F(MeterRecords, BadRecordsAreReportedAndIgnored) {
    // A null message marks a record that is passed over without a box: an unknown keyword, a
    // selector set to 0, or a selector whose value is not a number.
    struct Case {
        const char* record;
        const char* message;
    } cases[] = {
        {"Meter,M1,Position,1,2\r\n", "Bad data in Meter,M1,Position,1,2\r\n"},
        {"Meter,M1,Lpf\r\n", "Wrong number of entries in Meter,M1,Lpf\r\n"},
        {"Meter,M1,Display,1,2,3\r\n", "Wrong number of entries in Meter,M1,Display,1,2,3\r\n"},
        {"Meter,M1,TSample,0\r\n", "Attempt to set Meter Sample Time < 0"},
        {"Meter,M1,Lpf,fast\r\n", "Cannot convert \"fast\" to a Number"},
        {"Meter,M1,CorrVar,Nope\r\n", "Error in Meter:  Corr Variable Nope not found."},
        {"Meter,M1,Colour,red\r\n", nullptr},
        {"Meter,M1,RMS,0\r\n", nullptr},
        {"Meter,M1,Harmonic,yes\r\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        MeterTestModel model;
        TZvMeterF* m = TZvMeterF::Create(nullptr, "M1", model.Bench);
        // The full saved text serves as a snapshot, so a refused record that changed some other
        // saved setting would show up too.
        const std::string before = SavedText(*m);
        Sink.Clear();
        LoadInto(*m, c.record);
        if (c.message)
            EXPECT_EQ(Sink.Texts(), std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(Sink.Boxes.empty());
        EXPECT_EQ(SavedText(*m), before);
    }
}

TEST_F(MeterRecords, DisplayRecordShowsAndPlacesTheWindow) {
    TZvMeterF* m = NewMeter();
    m->HideMeter();
    // Leading blanks are accepted and the fraction is cut off, not rounded: 412.9 becomes 412.
    LoadInto(*m, "Meter,M1,Display,   412.9,-7\r\n");
    EXPECT_TRUE(m->Window.Visible);
    EXPECT_EQ(m->Window.Left, 412);
    EXPECT_EQ(m->Window.Top, -7);

    // The two coordinates are handled separately. The unreadable one is reported and leaves Left
    // alone, while 1e30 is held at the largest int without a message; converting it directly would
    // be undefined in C++.
    LoadInto(*m, "Meter,M1,Display,x,1e30\r\n");
    EXPECT_EQ(Sink.Texts(), std::vector<std::string>{"Cannot convert \"x\" to a Number"});
    EXPECT_EQ(m->Window.Left, 412);
    EXPECT_EQ(m->Window.Top, INT_MAX);
}

TEST_F(MeterRecords, VariableRecordUpdatesCaptionAndUnits) {
    TZvMeterF* m = NewMeter();
    LoadInto(*m, "Meter,M1,VariableVar,Cur\r\n");
    EXPECT_EQ(m->Window.Caption, "Cur");
    EXPECT_EQ(m->EUnits.Text, "A");
}

TEST_F(MeterRecords, SelectorRecordsApplyOnlyWhenSet) {
    TZvMeterF* m = NewMeter();
    LoadInto(*m, "Meter,M1,Average,1\r\n");
    EXPECT_EQ(m->Type(), ZvMeterType::Average);
    LoadInto(*m, "Meter,M1,AC,1\r\n");
    EXPECT_TRUE(m->AcCoupled());
    // A saved meter writes 0 for the choices not taken, so a 0 must not undo the choice that
    // another record made.
    LoadInto(*m, "Meter,M1,DC,0\r\n");
    EXPECT_TRUE(m->AcCoupled());
    LoadInto(*m, "Meter,M1,UseDB,1\r\n");
    EXPECT_TRUE(m->UseDB());
    // UseDB is a plain switch, unlike the selectors: a value other than 1, such as "true", turns
    // it off instead of being ignored.
    LoadInto(*m, "Meter,M1,UseDB,true\r\n");
    EXPECT_FALSE(m->UseDB());
}

TEST(MeterCreation, MainMenuNameJoinsDateAndTime) {
    EXPECT_EQ(MainMenuMeterName("3/4/2024", "9:15 AM"), "Meter from Main Menu 3/4/2024 9:15 AM");
}

TEST_F(MeterRecords, MainMenuAllowsFifteenMetersPerBench) {
    std::vector<std::string> names;
    // Date and time are the same on each pass, so the names collide and a number is added from the
    // second meter on: k = 1 gives (2), k = 14 gives (15).
    for (int k = 0; k < 15; ++k) {
        TZvMeterF* m = AddMeterFromMainMenu(*Model.Bench, nullptr, "3/4/2024", "9:15 AM");
        ASSERT_NE(m, nullptr) << k;
        EXPECT_TRUE(m->ShowSetup());
        EXPECT_TRUE(m->PSetup.Visible);
        names.push_back(m->Name);
    }
    EXPECT_TRUE(Sink.Boxes.empty());
    EXPECT_EQ(names[0], "Meter from Main Menu 3/4/2024 9:15 AM");
    EXPECT_EQ(names[1], "Meter from Main Menu 3/4/2024 9:15 AM (2)");
    EXPECT_EQ(names[14], "Meter from Main Menu 3/4/2024 9:15 AM (15)");

    // A new time gives a name not yet in use, so the refusal can only come from the count.
    EXPECT_EQ(AddMeterFromMainMenu(*Model.Bench, nullptr, "3/4/2024", "9:16 AM"), nullptr);
    EXPECT_EQ(Sink.Texts(), std::vector<std::string>{"Too many meters"});
    EXPECT_EQ(Sink.Boxes[0].Title, "Error");
    EXPECT_EQ(Model.Bench->Meters.size(), 15u);
    EXPECT_EQ(TZvMeterF::MeterCount, 15);
    // Create keeps the limit itself, so code that does not go through the main menu gets null as
    // well and must test for it.
    EXPECT_EQ(TZvMeterF::Create(nullptr, "direct", Model.Bench), nullptr);

    // Another bench has its own fifteen; the shared count goes on placing windows.
    MeterTestModel other;
    TZvMeterF* m = AddMeterFromMainMenu(*other.Bench, nullptr, "3/4/2024", "9:16 AM");
    ASSERT_NE(m, nullptr);
    // With a count of 15 the remainders wrap the place back: 375 % 220 + 100 = 255 across and 750
    // % 260 + 10 = 240 down.
    EXPECT_EQ(m->Window.Left, (15 * 25) % 220 + 100);
    EXPECT_EQ(m->Window.Top, (15 * 50) % 260 + 10);
}

TEST_F(MeterRecords, RecordsCannotMakeASixteenthMeter) {
    for (const char* name : {"M0", "M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9", "M10",
                             "M11", "M12", "M13", "M14"})
        NewMeter(name);
    // Three records name a meter that cannot be made, but the user must see one box, not three,
    // and the record for M3 after them must still be read.
    const std::string file = "Meter,extra,RMS,1\r\n"
                             "Meter,extra,Lpf,3\r\n"
                             "Meter,extra,TWindow,1\r\n"
                             "Meter,M3,Lpf,7\r\n";
    LoadText(*Model.Bench, file);
    EXPECT_EQ(Sink.Texts(), std::vector<std::string>{"Too many meters"});
    EXPECT_EQ(Model.Bench->Meters.size(), 15u);
    EXPECT_EQ(static_cast<TZvMeterF*>(Model.Bench->Meters[3])->Measurement.LpfFreq, 7);
}

} // namespace
