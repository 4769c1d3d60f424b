// The analyzer's "Xfer" workbench records: what is written and in which format, the round
// trip through a file, and how each record is read back, faults included.

#include "XferWinRig.h"

#include "app/ZvWorkbenchFile.h"
#include "core/ZvUtils.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Returns the saved text byte for byte, "\r\n" line ends included, which lets the tests below
// compare whole files as strings.
std::string Saved(TZvXferF& x) {
    std::ostringstream out;
    x.SaveRecords(out);
    return out.str();
}

// Reads every record as a workbench load does and hands it to the bench.
void Load(ZvBenchTop& bench, const std::string& text, bool loadSizes = true) {
    // Reading stops at the first status other than Read, or at a record without fields, so
    // anything after a blank record would not reach the bench. The raw line travels with its
    // fields because fault messages quote it.
    std::istringstream in(text);
    ZvFields fields;
    std::string line;
    while (ReadRecord(in, fields, line) == ZvReadStatus::Read && !fields.empty())
        bench.LoadRecord(fields, line, loadSizes);
    // Has to follow the last record: a value still waiting for the next one, such as a tEndDelay
    // at the end of the text, is settled here and not in the loop.
    bench.RecordsLoaded();
}

// The value goes in as it stands, without quoting, so a comma in it would make an extra field.
std::string Record(const std::string& key, const std::string& value) {
    return "Xfer,MainXFer," + key + "," + value + "\r\n";
}

// The sink comes before the rig, so it exists while the rig is built and outlives it. Tests that
// build further rigs read their messages from this same sink, which is why several clear it first.
class XferRecordsTest : public ::testing::Test {
protected:
    RecordingSink sink;
    XferWinRig r;
    // Refers into r and therefore has to be declared after it: members are initialised in the
    // order of their declaration.
    TZvXferF& x = *r.X;
};

TEST_F(XferRecordsTest, DefaultsAreWrittenInOrder) {
    x.SetTSample(0.0005);
    x.AutoFrequency();
    // Comparing the whole text catches a missing, added or moved record. The order matters to the
    // reader too: FreqMin precedes FreqMax, and tEndDelay precedes Order, and loading has to cope
    // with both. After the window state, Display holds height, left, top and width, here 410, 0, 0
    // and 302.
    EXPECT_EQ(Saved(x), "Xfer,MainXFer,Display,wsNormal,410,0,0,302\r\n"
                        "Xfer,MainXFer,OutputChannel,y\r\n"
                        "Xfer,MainXFer,InputChannel,u\r\n"
                        "Xfer,MainXFer,Spectrum,0\r\n"
                        "Xfer,MainXFer,FreqMin,2\r\n"
                        "Xfer,MainXFer,FreqMax,500\r\n"
                        "Xfer,MainXFer,tSample,0.0005\r\n"
                        "Xfer,MainXFer,tStartDelay,0.4\r\n"
                        "Xfer,MainXFer,tEndDelay,0.2\r\n"
                        "Xfer,MainXFer,Order,10\r\n"
                        "Xfer,MainXFer,ExAmplitude,1\r\n"
                        "Xfer,MainXFer,ExOffset,0\r\n"
                        "Xfer,MainXFer,GainScale,20\r\n"
                        "Xfer,MainXFer,GainOffset,0\r\n"
                        "Xfer,MainXFer,PhaseScale,90\r\n"
                        "Xfer,MainXFer,PhaseOffset,0\r\n"
                        "Xfer,MainXFer,FindType,-3 dB\r\n");
}

TEST_F(XferRecordsTest, NumbersInGeneralNotationWithFifteenDigits) {
    struct Case {
        double v;
        const char* text;
    };
    // The cases sit on both sides of each switch of notation: 0.00001 is still plain and 1e-6 is
    // not, 123456789012345 is plain and 1e15 is not. Exponents carry no plus sign or leading
    // zeros. 0.1 + 0.2 is stored as 0.30000000000000004 and becomes 0.3 at 15 digits.
    const Case cases[] = {
        {0.001, "0.001"},
        {200, "200"},
        {-12.5, "-12.5"},
        {0.00001, "0.00001"},
        {-0.000012345, "-0.000012345"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {123456789012345, "123456789012345"},
        {1e-6, "1E-6"},
        {-1.5e-7, "-1.5E-7"},
        {1e15, "1E15"},
        {2.5e20, "2.5E20"},
        // Rounded to 15 digits first, then the notation is chosen.
        {9.9999999999999999e-6, "0.00001"},
        {999999999999999.9, "1E15"},
    };
    for (const Case& c : cases) {
        x.Measurement.SetExOffset(c.v);
        const std::string saved = Saved(x);
        // Searches for the complete record with its line end, so that "0.3" cannot match the start
        // of a longer number such as "0.30000000000000004".
        EXPECT_NE(saved.find(Record("ExOffset", c.text)), std::string::npos) << c.text;
    }
}

TEST_F(XferRecordsTest, SaveLoadSaveIsByteIdenticalAndMeasuresAsSetByHand) {
    // The numbers set here differ from the defaults of a fresh analyzer, for example order 11
    // against 10 and phase scale 45 against 90, so a record skipped while loading would show in
    // the second save.
    x.SetTSample(0.0005);
    x.SetOrder(11);
    x.Measurement.SetTEndDelay(0.15);
    x.Measurement.SetTStartDelay(0.25);
    x.Measurement.SetExAmplitude(0.8);
    x.Measurement.SetExOffset(0.1);
    x.SetFreqMin(3);
    x.SetFreqMax(700);
    x.SetGainScale(10);
    x.SetGainOffset(-5);
    x.SetPhaseScale(45);
    x.SetPhaseOffset(30);
    ASSERT_TRUE(x.SelectPair("y", "u"));
    x.CmBFindType.SetText("Gain Max");
    x.Window.SetBounds(10, 20, 500, 400);
    x.Window.State = TZvXferF::WindowStates::Maximized;
    const std::string first = Saved(x);

    XferWinRig loaded;
    Load(*loaded.model.Bench, first);
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
    EXPECT_EQ(Saved(*loaded.X), first);

    // Equal text is not enough: both analyzers also measure, to show that the loaded settings
    // reached the measurement and not just the saved fields.
    ASSERT_TRUE(r.Measure());
    ASSERT_TRUE(loaded.Measure());
    for (const char* name : {"u", "y"}) {
        const ZvXferChannel& a = *x.FindChannel(name);
        const ZvXferChannel& b = *loaded.X->FindChannel(name);
        // Order 11 gives 2^11 = 2048 points. Both counts are asserted before the comparison below,
        // which walks b's samples by a's count and would run past a shorter buffer.
        ASSERT_EQ(a.Points, 2048);
        ASSERT_EQ(b.Points, 2048);
        EXPECT_TRUE(std::equal(a.Re[0].get(), a.Re[0].get() + a.Points, b.Re[0].get())) << name;
    }
    EXPECT_EQ(loaded.X->Measurement.BinGain(0, 100), x.Measurement.BinGain(0, 100));
}

TEST_F(XferRecordsTest, AZoomAboveTheAxisInForceSurvivesLoading) {
    XferWinRig zoomed;
    // The maximum is raised first, because a minimum above the maximum in force is pulled below
    // it. The file holds the two in the opposite order, so 1500 arrives while the fresh analyzer
    // still has its lower maximum and has to wait for the 3000 behind it.
    zoomed.X->SetFreqMax(3000);
    zoomed.X->SetFreqMin(1500);
    Load(*r.model.Bench, Saved(*zoomed.X));
    EXPECT_EQ(x.FreqMin, 1500);
    EXPECT_EQ(x.FreqMax, 3000);
    // Alone, a minimum above the maximum is still pulled below it.
    Load(*r.model.Bench, Record("FreqMin", "5000"));
    // The minimum ends at 2970, which is 99% of the maximum of 3000.
    EXPECT_EQ(x.FreqMin, 2970);
    // The tSample record in between ends the wait, so 5000 is cut to 2970 against the old maximum,
    // and the later 8000 does not bring it back.
    Load(*r.model.Bench,
         Record("FreqMin", "5000") + Record("tSample", "0.001") + Record("FreqMax", "8000"));
    EXPECT_EQ(x.FreqMin, 2970) << "only the record right after it makes room";
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(XferRecordsTest, DisplayRecordPlacesTheWindow) {
    Load(*r.model.Bench, "Xfer,MainXFer,Display,wsMinimized,300,40,50,600\r\n");
    EXPECT_EQ(x.Window.State, TZvXferF::WindowStates::Minimized);
    EXPECT_EQ(x.Window.Height, 300);
    EXPECT_EQ(x.Window.Left, 40);
    EXPECT_EQ(x.Window.Top, 50);
    EXPECT_EQ(x.Window.Width, 600);
    // With loadSizes false the placement fields are passed over, so the height of 300 from the
    // record before stays.
    Load(*r.model.Bench, "Xfer,MainXFer,Display,wsNormal,1,2,3,4\r\n", false);
    EXPECT_EQ(x.Window.Height, 300) << "placement not wanted";
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(XferRecordsTest, FaultyRecordsAreReported) {
    struct Case {
        const char* line;
        std::vector<std::string> boxes;
    };
    // The cases run in turn on one analyzer, so the checks after the loop show that no refused
    // value stuck. Keys and channel names are matched with their case: "gainscale" is passed over
    // in silence like the unknown "Colour", while "Y" is reported although "y" exists. 1e300, far
    // beyond an int, is refused as too large an order.
    const Case cases[] = {
        {"Xfer,MainXFer,Display,wsNormal", {"File error:  wrong number entries in "}},
        {"Xfer,MainXFer,Display,wsHuge,100,1,2,300", {"File error:  Illegal Window State in "}},
        {"Xfer,MainXFer,Display,wsNormal,x,1,2,300", {"Cannot convert \"x\" to an Integer"}},
        {"Xfer,MainXFer,GainScale", {"Wrong number of entries in "}},
        {"Xfer,MainXFer,GainScale,5,6", {"Wrong number of entries in "}},
        {"Xfer,MainXFer,GainScale,-1", {"Attempt to set Xfer Gain Scale <= 0"}},
        {"Xfer,MainXFer,Order,abc", {"Cannot convert \"abc\" to a Number"}},
        {"Xfer,MainXFer,Order,1e300", {"Attempt to set Order > MaxOrder"}},
        {"Xfer,MainXFer,OutputChannel,vF", {"Cannot find channel vF"}},
        {"Xfer,MainXFer,InputChannel,Y", {"Cannot find channel Y"}},
        {"Xfer,MainXFer,gainscale,5", {}},
        {"Xfer,MainXFer,Colour,5", {}},
    };
    for (const Case& c : cases) {
        sink.Clear();
        const std::string line = std::string(c.line) + "\r\n";
        Load(*r.model.Bench, line);
        // Works on a copy, since the table is const. Just the texts ending in a space get the line
        // appended: "Wrong number of entries in " becomes that text plus "Xfer,MainXFer,GainScale"
        // and its line end.
        std::vector<std::string> expected = c.boxes;
        // The line as read ends the messages that quote it.
        for (std::string& e : expected)
            if (e.back() == ' ') e += line;
        EXPECT_EQ(sink.Texts(), expected) << c.line;
    }
    EXPECT_EQ(x.GainScale, 20);
    EXPECT_EQ(x.Measurement.Order, 10);
    EXPECT_EQ(x.Measurement.OutputChannel, x.FindChannel("y"));
    EXPECT_EQ(x.Measurement.InputChannel, x.FindChannel("u"));
    EXPECT_EQ(x.Window.State, TZvXferF::WindowStates::Normal);
    // The faulty window state still let the sizes through.
    EXPECT_EQ(x.Window.Width, 300);
    // Comes from the wsHuge record. The record after it has "x" as its height, which is reported
    // and leaves the 100 in place.
    EXPECT_EQ(x.Window.Height, 100);
}

TEST_F(XferRecordsTest, ValuesAreReadAsTheSettersTakeThem) {
    // Moves the order off its default of 10, so that the 10 expected below can only come from the
    // record.
    x.SetOrder(8);
    Load(*r.model.Bench, Record("Order", "10.9"));
    // The fraction is cut off, not rounded: 10.9 gives 10 and not 11.
    EXPECT_EQ(x.Measurement.Order, 10);

    // Switched on beforehand, so that "true" has to switch it off visibly; an ignored record would
    // leave the box checked.
    x.SetSpectrum(true);
    Load(*r.model.Bench, Record("Spectrum", "true"));
    EXPECT_FALSE(x.CBSpectrum.Checked) << "only 1 switches it on";
    Load(*r.model.Bench, Record("Spectrum", "1"));
    EXPECT_TRUE(x.CBSpectrum.Checked);
    EXPECT_EQ(x.Measurement.MeasureState, XferMeasurement::Armed);

    // Swaps the two channels against their defaults. The record holds the bare name "u", while the
    // combo box shows it with its unit.
    Load(*r.model.Bench, Record("FindType", "Gain Min") + Record("OutputChannel", "u") +
                             Record("InputChannel", "y"));
    EXPECT_EQ(x.CmBFindType.Text, "Gain Min");
    EXPECT_EQ(x.Measurement.OutputChannel, x.FindChannel("u"));
    EXPECT_EQ(x.CmBOutput.Text, "u (V)");
    EXPECT_TRUE(sink.Boxes.empty());
}

// The writer puts "tEndDelay" before "Order": an end zero time saved with a longer record waits
// for the order that follows it, and is refused only if it still does not fit. The rig's record
// lasts 1 s at order 10 and 4 s at order 12, its longest.
TEST_F(XferRecordsTest, EndZeroTimeWaitsForTheOrderThatFollows) {
    // Two different outcomes: with tooLong the new end zero time is refused and the old 0.2 stays;
    // with unfit the record became shorter than the 0.2 already in force, which is then set to 0.
    const std::string tooLong = "Attempt to set tEndDelay >= 100% of Sample Time";
    const std::string unfit =
        "File error:  End Zero Time >= 100% of Sample Time; End Zero Time set to 0.";
    // Each order doubles the record: 1 s at 10, 2 s at 11, 4 s at 12. So 2.5 fits at 12 but not at
    // 11, and 5 fits at neither. Order 3 leaves 8 samples, about 0.008 s, and a sample time of
    // 0.0001 leaves 1024 samples, 0.1024 s; both are below 0.2. A refused end zero time does not
    // hold back the order behind it, which still takes effect.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> messages;
        double tEndDelay;
        int order;
    } cases[] = {
        {"order raised next", Record("tEndDelay", "2.5") + Record("Order", "12"), {}, 2.5, 12},
        {"order raised, still too short", Record("tEndDelay", "2.5") + Record("Order", "11"),
         {tooLong}, 0.2, 11},
        {"longer than any order", Record("tEndDelay", "5") + Record("Order", "12"), {tooLong},
         0.2, 12},
        {"another record next", Record("tEndDelay", "2.5") + Record("ExAmplitude", "2"),
         {tooLong}, 0.2, 10},
        {"last record", Record("tEndDelay", "2.5"), {tooLong}, 0.2, 10},
        {"order lowered below the end zero time", Record("Order", "3"), {unfit}, 0.0, 3},
        {"sample time shortened", Record("tSample", "0.0001"), {unfit}, 0.0, 10},
        {"sample time zero", Record("tSample", "0"), {"Sample Time must be > 0"}, 0.2, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case restores order 10 and end zero time 0.2. The sink is shared by
        // the rigs and is cleared once the new one stands.
        XferWinRig rig;
        sink.Clear();
        Load(*rig.model.Bench, c.text);
        EXPECT_EQ(sink.Texts(), c.messages);
        EXPECT_EQ(rig.X->Measurement.tEndDelay, c.tEndDelay);
        EXPECT_EQ(rig.X->Measurement.Order, c.order);
    }
}

// Whatever a file did to order, sample time and end zero time, what is saved afterwards loads
// into a fresh analyzer as the same bytes.
TEST_F(XferRecordsTest, RecordTimesRoundTripIntoAFreshAnalyzer) {
    const std::string files[] = {
        Record("tSample", "0.0009765625") + Record("tEndDelay", "2.5") + Record("Order", "12"),
        Record("Order", "3"),
        Record("tSample", "0.0001") + Record("tEndDelay", "0.05"),
        Record("tSample", "0"),
        Record("tSample", "0") + Record("tEndDelay", "0"),
    };
    for (const std::string& text : files) {
        SCOPED_TRACE(text);
        XferWinRig first;
        Load(*first.model.Bench, text);
        const std::string saved = Saved(*first.X);
        XferWinRig second;
        // The first load may report faults, as a zero sample time does; only the second load must
        // be silent. For the third text that means a sample time of 0.0001 must not be reported
        // against the fresh analyzer's 0.2 s, since the saved tEndDelay that follows fits into
        // 0.1024 s.
        sink.Clear();
        Load(*second.model.Bench, saved);
        EXPECT_EQ(Saved(*second.X), saved);
        EXPECT_EQ(sink.Texts(), std::vector<std::string>{});
    }
}

// An averaging analyzer adds one record at the end; any other saves the same bytes as before.
TEST_F(XferRecordsTest, AveragesAreWrittenOnlyAboveOneAndReadBack) {
    const std::string single = Saved(x);
    EXPECT_EQ(single.find("Averages"), std::string::npos);
    ASSERT_TRUE(x.Measurement.SetAverages(16));
    const std::string averaged = Saved(x);
    // The extra record goes behind the others, so the text before it is unchanged from a save
    // without averaging.
    EXPECT_EQ(averaged, single + Record("Averages", "16"));

    XferWinRig other;
    Load(*other.model.Bench, averaged);
    EXPECT_EQ(other.X->Measurement.Averages, 16);
    EXPECT_EQ(Saved(*other.X), averaged);
    sink.Clear();
    // A value out of range is reported and leaves the 16 loaded before.
    Load(*other.model.Bench, Record("Averages", "100"));
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Averages must be from 1 to 64"});
    EXPECT_EQ(other.X->Measurement.Averages, 16);
}

TEST_F(XferRecordsTest, FindTypeWithACommaDoesNotReadBack) {
    x.CmBFindType.SetText("1,5 dB");
    const std::string saved = Saved(x);
    // The comma in the value makes five fields where a setting has four, so the reader reports the
    // record and the combo box keeps its "-3 dB".
    const std::string line = "Xfer,MainXFer,FindType,1,5 dB\r\n";
    ASSERT_NE(saved.find(line), std::string::npos);
    XferWinRig other;
    Load(*other.model.Bench, saved);
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Wrong number of entries in " + line});
    EXPECT_EQ(other.X->CmBFindType.Text, "-3 dB");
}

} // namespace
