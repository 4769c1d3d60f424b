// A meter's "Meter" records without a window: what a model, the command line or Python saves
// and loads.

#include "support/MeterTestModel.h"

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

using MeterRecords = MeterTest;

// The records of a meter up to and with the one of key.
std::string RecordsThrough(ZvInstrument& meter, const std::string& key) {
    const std::string text = SavedText(meter);
    // The commas on both sides make the key match a whole field, so "AC" does not stop at "ACHpf".
    // The 2 added below keeps the line end; a key that is not found gives the whole text.
    const std::size_t at = text.find("," + key + ",");
    return at == std::string::npos ? text : text.substr(0, text.find("\r\n", at) + 2);
}

// Numeric settings are padded to eight characters, while flags and positions are not. DC and AC
// form one choice, and RMS, Average, Harmonic and Corr another, each written as a record per
// option with a 1 at the chosen one. The position 100,10 is that of a meter made while the shared
// count is 0.
const char* const NewMeterRecords = "Meter,M1,Display,100,10\r\n"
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
                                    "Meter,M1,TWindow,     0.1\r\n";

TEST_F(MeterRecords, NewMeterWritesItsTwentyTwoRecords) {
    MeterMeasurement* m = NewMeasurement();
    EXPECT_EQ(m->Kind, std::string("Meter"));
    EXPECT_EQ(SavedText(*m), NewMeterRecords);
}

TEST_F(MeterRecords, NewMetersArePlacedByTheSharedCount) {
    struct Case {
        int count;
        int left;
        int top;
    } cases[] = {{0, 100, 10}, {1, 125, 60}, {5, 225, 260}, {6, 250, 50}, {9, 105, 200}};
    // Left is count * 25 % 220 + 100 and top is count * 50 % 260 + 10, so the two wrap at
    // different counts. At 6 the top wraps, 300 % 260 + 10 = 50, while left is still 250; at 9 the
    // left wraps too, 225 % 220 + 100 = 105.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        MeterTestModel model;
        // Set by hand because the count is shared by every bench; a fresh model does not reset it.
        MeterMeasurement::MeterCount = c.count;
        auto* m = new MeterMeasurement(*model.Bench, "M");
        EXPECT_EQ(m->Placement.Left, c.left);
        EXPECT_EQ(m->Placement.Top, c.top);
        EXPECT_EQ(MeterMeasurement::MeterCount, c.count + 1);
        EXPECT_EQ(RecordsThrough(*m, "Display"), "Meter,M,Display," + std::to_string(c.left) + "," +
                                                     std::to_string(c.top) + "\r\n");
    }
}

TEST_F(MeterRecords, SavedMeterLoadsIntoANewBenchAsItWas) {
    // The name has spaces, slashes and a colon but no comma, since commas separate a record's
    // fields.
    MeterMeasurement* m = NewMeasurement("Meter from Main Menu 3/4/2024 9:15 AM");
    m->SetType(ZvMeterType::Harmonic);
    m->SetVariableByName("Cur");
    m->SetXferVariableByName("Cmd");
    m->SetCorrVariableByName("Cur");
    m->SetTransfer(true);
    m->UseDB = true;
    m->SetUseExcitation(true);
    m->SetCoupling(true);
    // Has more digits than a record holds, to show that what loads is the rounded value.
    m->SetHarmonicFreq(12.345678);
    m->SetTWindow(0.35);
    m->SetLpfFreq(2.5);
    m->SetSampleTime(0.0005);
    m->SetHpfFreq(45);
    m->SetExcitationMag(1.5);
    m->SetExcitationOff(-0.25);
    m->SetExcitationMult(3);
    m->Placement.Left = 321;
    m->Placement.Top = 123;
    // A second meter with a different type shows that records go to the meter they name and that
    // the order on the bench is kept.
    MeterMeasurement* second = NewMeasurement("second");
    second->SetType(ZvMeterType::Correlation);
    const std::string saved = SavedText(*m) + SavedText(*second);

    MeterTestModel other;
    LoadText(*other.Bench, saved);
    EXPECT_TRUE(Sink.Boxes.empty()) << Sink.Last();
    ASSERT_EQ(other.Bench->Meters.size(), 2u);
    auto* loaded = static_cast<MeterMeasurement*>(other.Bench->Meters[0]);
    EXPECT_EQ(loaded->Name, m->Name);
    EXPECT_EQ(loaded->Type(), ZvMeterType::Harmonic);
    EXPECT_EQ(loaded->Variable, other.Cur);
    EXPECT_EQ(loaded->XferVariable, other.Cmd);
    EXPECT_EQ(loaded->CorrVariable, other.Cur);
    EXPECT_TRUE(loaded->Transfer());
    EXPECT_TRUE(loaded->UseDB);
    EXPECT_TRUE(loaded->UseExcitation);
    EXPECT_TRUE(loaded->AcCoupled);
    EXPECT_EQ(loaded->HarmonicFreq, 12.346); // five significant digits
    EXPECT_EQ(loaded->TWindow, 0.35);
    EXPECT_EQ(loaded->LpfFreq, 2.5);
    EXPECT_EQ(loaded->SampleTime, 0.0005);
    // The coefficient is not saved; it has to be worked out again from the loaded values. The Lpf
    // record comes before TSample, so setting the sample time must update it as well.
    EXPECT_EQ(loaded->LpfCoef, std::exp(-6.2831852 * 2.5 * 0.0005));
    EXPECT_EQ(loaded->HpfFreq, 45);
    EXPECT_EQ(loaded->ExcitationMag, 1.5);
    EXPECT_EQ(loaded->ExcitationOff, -0.25);
    EXPECT_EQ(loaded->ExcitationMult, 3);
    EXPECT_EQ(loaded->Placement.Left, 321);
    EXPECT_EQ(loaded->Placement.Top, 123);
    auto* loadedSecond = static_cast<MeterMeasurement*>(other.Bench->Meters[1]);
    EXPECT_EQ(loadedSecond->Type(), ZvMeterType::Correlation);

    // Comparing the texts also covers records not checked one by one above. It holds despite the
    // rounded frequency, because 12.346 is written back unchanged.
    EXPECT_EQ(SavedText(*loaded) + SavedText(*loadedSecond), saved);
}

// The set-up pages are the window's; a meter without one keeps the record as a window would
// write it back.
TEST_F(MeterRecords, ShowSetupIsKeptAsAWindowWouldWriteIt) {
    struct Case {
        const char* value;
        const char* written;
    } cases[] = {{"1", "1"}, {"0", "0"}, {"yes", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The expected text includes the position, so each case has to start from slot 0.
        MeterMeasurement::MeterCount = 0;
        MeterTestModel model;
        LoadText(*model.Bench, std::string("Meter,M1,ShowSetup,") + c.value + "\r\n");
        ASSERT_EQ(model.Bench->Meters.size(), 1u);
        EXPECT_EQ(RecordsThrough(*model.Bench->Meters[0], "ShowSetup"),
                  std::string("Meter,M1,Display,100,10\r\nMeter,M1,ShowSetup,") + c.written +
                      "\r\n");
    }
    EXPECT_TRUE(Sink.Boxes.empty());
}

TEST_F(MeterRecords, RecordForAnUnknownMeterCreatesItOnceAtTheNextSlot) {
    NewMeasurement("existing");
    // The first record creates "fresh" and the second must find it again instead of adding
    // another. The third shows that a meter already on the bench is changed in place.
    LoadText(*Model.Bench, "Meter,fresh,RMS,0\r\nMeter,fresh,Lpf,3\r\nMeter,existing,Lpf,4\r\n");
    ASSERT_EQ(Model.Bench->Meters.size(), 2u);
    auto* fresh = static_cast<MeterMeasurement*>(Model.Bench->Meters[1]);
    EXPECT_EQ(fresh->Name, "fresh");
    EXPECT_EQ(fresh->LpfFreq, 3);
    // "existing" took slot 0, so a meter created by a record gets slot 1, 125,60, just as one made
    // in code would.
    EXPECT_EQ(fresh->Placement.Left, 125);
    EXPECT_EQ(fresh->Placement.Top, 60);
    EXPECT_EQ(RecordsThrough(*fresh, "ShowSetup"),
              "Meter,fresh,Display,125,60\r\nMeter,fresh,ShowSetup,0\r\n");
    EXPECT_EQ(static_cast<MeterMeasurement*>(Model.Bench->Meters[0])->LpfFreq, 4);
}

TEST_F(MeterRecords, BadRecordsAreReportedAndIgnored) {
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
        {"Meter,M1,VariableVar,Nope\r\n", "Error in Meter:  Variable Nope not found."},
        {"Meter,M1,HarmonicXferVar,Nope\r\n",
         "Error in Meter:  Harm. Xfer Variable Nope not found."},
        {"Meter,M1,Colour,red\r\n", nullptr},
        {"Meter,M1,Display,5\r\n", nullptr},
        {"Meter,M1,RMS,0\r\n", nullptr},
        {"Meter,M1,Harmonic,yes\r\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        MeterTestModel model;
        auto* m = new MeterMeasurement(*model.Bench, "M1");
        const std::string before = SavedText(*m);
        // Drops earlier messages, so the check below sees just those of this record.
        Sink.Clear();
        // The raw line goes in beside its split fields because some messages quote it whole, line
        // end included.
        m->LoadRecord(FieldsOf(c.record), c.record, false);
        if (c.message)
            EXPECT_EQ(Sink.Texts(), std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(Sink.Boxes.empty());
        // A refused record must leave every saved setting as it was. This also shows that "RMS,0"
        // does not deselect RMS, which would leave the meter without a type.
        EXPECT_EQ(SavedText(*m), before);
    }
}

// A meter's place is read whatever the sizes option says, and written back as a window's.
TEST_F(MeterRecords, DisplayRecordPlacesTheMeter) {
    MeterMeasurement* m = NewMeasurement();
    // The padding is skipped and the fraction cut off, so 412.9 gives 412, not 413. A negative
    // position is kept as it is.
    m->LoadRecord(FieldsOf("Meter,M1,Display,   412.9,-7"), "Meter,M1,Display,   412.9,-7", false);
    EXPECT_TRUE(Sink.Boxes.empty());
    EXPECT_EQ(m->Placement.Left, 412);
    EXPECT_EQ(m->Placement.Top, -7);
    EXPECT_EQ(RecordsThrough(*m, "Display"), "Meter,M1,Display,412,-7\r\n");

    // The two coordinates are read independently: "x" is reported and leaves Left at 412, while
    // 1e30 still sets Top. It is limited to INT_MAX, since converting a double beyond the int
    // range is undefined in C++.
    LoadText(*Model.Bench, "Meter,M1,Display,x,1e30\r\n");
    EXPECT_EQ(Sink.Texts(), std::vector<std::string>{"Cannot convert \"x\" to a Number"});
    EXPECT_EQ(m->Placement.Left, 412);
    EXPECT_EQ(m->Placement.Top, INT_MAX);
}

TEST_F(MeterRecords, SelectorRecordsApplyOnlyWhenSet) {
    MeterMeasurement* m = NewMeasurement();
    // A non-zero mark in the partial sums; a restart of the window sets it back to 0.
    m->SinSum = 1;
    LoadText(*Model.Bench, "Meter,M1,Average,1\r\n");
    EXPECT_EQ(m->Type(), ZvMeterType::Average);
    LoadText(*Model.Bench, "Meter,M1,AC,1\r\n");
    EXPECT_TRUE(m->AcCoupled);
    // A coupling record, unlike a click on the window's buttons, restarts the window.
    EXPECT_EQ(m->SinSum, 0);
    // A 0 on a selector says nothing about the other options, so AC stays chosen. Saved files rely
    // on this, as they hold a 0 for each option that was not picked.
    LoadText(*Model.Bench, "Meter,M1,DC,0\r\n");
    EXPECT_TRUE(m->AcCoupled);
    LoadText(*Model.Bench, "Meter,M1,UseDB,1\r\n");
    EXPECT_TRUE(m->UseDB);
    // UseDB is a plain flag, not a selector: a value other than "1" switches it off, where
    // "Harmonic,yes" would change nothing.
    LoadText(*Model.Bench, "Meter,M1,UseDB,true\r\n");
    EXPECT_FALSE(m->UseDB);
    // Marked again, so that the zero below can come just from the UseExcite record.
    m->SinSum = 1;
    LoadText(*Model.Bench, "Meter,M1,UseExcite,1\r\n");
    EXPECT_TRUE(m->UseExcitation);
    EXPECT_EQ(m->SinSum, 0);
}

TEST(MeterCreation, MainMenuNameJoinsDateAndTime) {
    EXPECT_EQ(MainMenuMeterName("3/4/2024", "9:15 AM"), "Meter from Main Menu 3/4/2024 9:15 AM");
}

TEST_F(MeterRecords, MainMenuAllowsFifteenMetersPerBench) {
    std::vector<std::string> names;
    for (int k = 0; k < 15; ++k) {
        EXPECT_FALSE(MeterBenchFull(*Model.Bench));
        MeterMeasurement* m = AddMainMenuMeter(*Model.Bench, "3/4/2024", "9:15 AM");
        // Stops the test on a null result, as the next line reads the meter's name.
        ASSERT_NE(m, nullptr) << k;
        names.push_back(m->Name);
    }
    EXPECT_TRUE(Sink.Boxes.empty());
    EXPECT_EQ(names[0], "Meter from Main Menu 3/4/2024 9:15 AM");
    // All fifteen are made with the same date and time, so from the second on a number in brackets
    // keeps the names apart. Records find their meter by name, so two equal names could not be
    // loaded back separately.
    EXPECT_EQ(names[1], "Meter from Main Menu 3/4/2024 9:15 AM (2)");
    EXPECT_EQ(names[14], "Meter from Main Menu 3/4/2024 9:15 AM (15)");
    // Another minute gives a name not yet on the bench, which is returned without a number.
    EXPECT_EQ(UniqueMeterName(*Model.Bench, "Meter from Main Menu 3/4/2024 9:16 AM"),
              "Meter from Main Menu 3/4/2024 9:16 AM");

    EXPECT_TRUE(MeterBenchFull(*Model.Bench));
    // A full bench gives null and one message box; no meter is added and the shared count stays at
    // 15.
    EXPECT_EQ(AddMainMenuMeter(*Model.Bench, "3/4/2024", "9:16 AM"), nullptr);
    EXPECT_EQ(Sink.Texts(), std::vector<std::string>{"Too many meters"});
    EXPECT_EQ(Sink.Boxes[0].Title, "Error");
    EXPECT_EQ(Model.Bench->Meters.size(), 15u);
    EXPECT_EQ(MeterMeasurement::MeterCount, 15);

    // Another bench has its own fifteen; the shared count goes on placing meters.
    MeterTestModel other;
    MeterMeasurement* m = AddMainMenuMeter(*other.Bench, "3/4/2024", "9:16 AM");
    ASSERT_NE(m, nullptr);
    // The count stands at 15 from the first bench, so left is 375 % 220 + 100 = 255 and top is 750
    // % 260 + 10 = 240.
    EXPECT_EQ(m->Placement.Left, (15 * 25) % 220 + 100);
    EXPECT_EQ(m->Placement.Top, (15 * 50) % 260 + 10);
}

TEST_F(MeterRecords, RecordsCannotMakeASixteenthMeter) {
    for (const char* name : {"M0", "M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9", "M10",
                             "M11", "M12", "M13", "M14"})
        NewMeasurement(name);
    // "extra" has three records and "other" one, yet the message counts two, since refusals are
    // counted by meter name. The M3 record comes last to show that loading goes on after a
    // refusal.
    const std::string file = "Meter,extra,RMS,1\r\n"
                             "Meter,extra,Lpf,3\r\n"
                             "Meter,extra,TWindow,1\r\n"
                             "Meter,other,Lpf,3\r\n"
                             "Meter,M3,Lpf,7\r\n";
    LoadText(*Model.Bench, file);
    EXPECT_EQ(Sink.Texts(),
              std::vector<std::string>{"Too many meters: 2 meters of the file were not added."});
    EXPECT_EQ(Model.Bench->Meters.size(), 15u);
    EXPECT_EQ(static_cast<MeterMeasurement*>(Model.Bench->Meters[3])->LpfFreq, 7);

    // Each load reports its own refusals, once whatever their number.
    for (const std::size_t refused : {std::size_t(1), std::size_t(40000)}) {
        // Refusals from the previous load must not add to this one's number.
        Sink.Clear();
        std::string many;
        // Every name gets two records, so counting records instead of meters would double the
        // number reported.
        for (std::size_t k = 0; k < refused; ++k)
            for (const char* key : {",RMS,1\r\n", ",Lpf,3\r\n"})
                many += "Meter,N" + std::to_string(k) + key;
        LoadText(*Model.Bench, many);
        EXPECT_EQ(Sink.Texts(), std::vector<std::string>{TooManyMetersMessage(refused)});
        EXPECT_EQ(Model.Bench->Meters.size(), 15u);
    }
    // A single refused meter gets the short text without a number, the same as the main menu
    // shows.
    EXPECT_EQ(TooManyMetersMessage(1), "Too many meters");
}

} // namespace
