// The analyzer's "Xfer" records without a window, as the command line has them: what is
// written and in which format, the round trip through a file, how each record is read back,
// faults included, and the window's records kept or placed until a window is attached.

#include "support/XferTestBench.h"

#include "app/ZvWorkbenchFile.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Saved(XferMeasurement& m) {
    std::ostringstream out;
    m.SaveRecords(out);
    return out.str();
}

// Reads every record as a workbench load does and hands it to the bench.
void Load(ZvBenchTop& bench, const std::string& text, bool loadSizes = true) {
    std::istringstream in(text);
    ZvFields fields;
    std::string line;
    while (ReadRecord(in, fields, line) == ZvReadStatus::Read && !fields.empty())
        bench.LoadRecord(fields, line, loadSizes);
    bench.RecordsLoaded();
}

std::string Record(const std::string& key, const std::string& value) {
    return "Xfer,MainXFer," + key + "," + value + "\r\n";
}

// The binary timing of the window tests' rig: order 10 of at most 12 at 1/1024 s, so the
// record lasts 1 s (4 s at order 12); the axis from 1 Hz to 1000 Hz.
struct Windowless {
    Windowless() : b(12, 1.0 / 131072), m(*b.Measurement) {
        m.SetTSample(1.0 / 1024);
        m.SetOrder(10);
        m.SetFreqMax(1000);
        m.SetFreqMin(1);
    }
    void Load(const std::string& text, bool loadSizes = true) {
        ::Load(*b.model.Bench, text, loadSizes);
    }
    bool Measure() {
        m.Start();
        return b.RunMeasurement() && m.MeasurementComplete();
    }

    XferTestBench b;
    XferMeasurement& m;
};

class XferRecordsTest : public ::testing::Test {
protected:
    RecordingSink sink;
    Windowless w;
    XferMeasurement& m = w.m;
};

TEST_F(XferRecordsTest, DefaultsAreWrittenInOrderAsAFreshWindowWouldShowThem) {
    m.SetTSample(0.0005);
    m.AutoFrequency();
    EXPECT_EQ(Saved(m), "Xfer,MainXFer,Display,wsNormal,410,0,0,302\r\n"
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
        m.SetExOffset(c.v);
        const std::string saved = Saved(m);
        EXPECT_NE(saved.find(Record("ExOffset", c.text)), std::string::npos) << c.text;
    }
}

TEST_F(XferRecordsTest, SaveLoadSaveIsByteIdenticalAndMeasuresAsSetByHand) {
    m.SetTSample(0.0005);
    m.SetOrder(11);
    m.SetTEndDelay(0.15);
    m.SetTStartDelay(0.25);
    m.SetExAmplitude(0.8);
    m.SetExOffset(0.1);
    m.SetFreqMin(3);
    m.SetFreqMax(700);
    m.SetGainScale(10);
    m.SetGainOffset(-5);
    m.SetPhaseScale(45);
    m.SetPhaseOffset(30);
    ASSERT_TRUE(m.SelectPair("y", "u"));
    // The window's records, as a file gives them.
    w.Load("Xfer,MainXFer,Display,wsMaximized,400,10,20,500\r\n" + Record("FindType", "Gain Max"));
    const std::string first = Saved(m);
    EXPECT_NE(first.find("Xfer,MainXFer,Display,wsMaximized,400,10,20,500\r\n"), std::string::npos);
    EXPECT_NE(first.find(Record("FindType", "Gain Max")), std::string::npos);

    Windowless loaded;
    loaded.Load(first);
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
    EXPECT_EQ(Saved(loaded.m), first);

    ASSERT_TRUE(w.Measure());
    ASSERT_TRUE(loaded.Measure());
    for (const char* name : {"u", "y"}) {
        const ZvXferChannel& a = *m.FindChannel(name);
        const ZvXferChannel& b = *loaded.m.FindChannel(name);
        ASSERT_EQ(a.Points, 2048);
        ASSERT_EQ(b.Points, 2048);
        EXPECT_TRUE(std::equal(a.Re[0].get(), a.Re[0].get() + a.Points, b.Re[0].get())) << name;
    }
    EXPECT_EQ(loaded.m.BinGain(0, 100), m.BinGain(0, 100));
}

TEST_F(XferRecordsTest, AZoomAboveTheAxisInForceSurvivesLoading) {
    Windowless zoomed;
    zoomed.m.SetFreqMax(3000);
    zoomed.m.SetFreqMin(1500);
    w.Load(Saved(zoomed.m));
    EXPECT_EQ(m.FreqMin, 1500);
    EXPECT_EQ(m.FreqMax, 3000);
    // Alone, a minimum above the maximum is still pulled below it.
    w.Load(Record("FreqMin", "5000"));
    EXPECT_EQ(m.FreqMin, 2970);
    w.Load(Record("FreqMin", "5000") + Record("tSample", "0.001") + Record("FreqMax", "8000"));
    EXPECT_EQ(m.FreqMin, 2970) << "only the record right after it makes room";
    EXPECT_TRUE(sink.Boxes.empty());
}

// Without a window the record places the window to come, and is written back as one would.
TEST_F(XferRecordsTest, DisplayRecordPlacesTheWindowToCome) {
    w.Load("Xfer,MainXFer,Display,wsMinimized,0300,40,50,600\r\n");
    EXPECT_EQ(m.Placement.State, platform::WindowState::Minimized);
    EXPECT_EQ(m.Placement.Height, 300);
    EXPECT_EQ(m.Placement.Left, 40);
    EXPECT_EQ(m.Placement.Top, 50);
    EXPECT_EQ(m.Placement.Width, 600);
    EXPECT_EQ(Saved(m).find("Xfer,MainXFer,Display,wsMinimized,300,40,50,600\r\n"), 0u);
    w.Load("Xfer,MainXFer,Display,wsNormal,1,2,3,4\r\n", false);
    EXPECT_EQ(m.Placement.Height, 300) << "placement not wanted";
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(XferRecordsTest, FaultyRecordsAreReported) {
    struct Case {
        const char* line;
        std::vector<std::string> boxes;
    };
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
        {"Xfer,MainXFer,FindType,a,b", {"Wrong number of entries in "}},
        {"Xfer,MainXFer,gainscale,5", {}},
        {"Xfer,MainXFer,Colour,5", {}},
    };
    for (const Case& c : cases) {
        sink.Clear();
        const std::string line = std::string(c.line) + "\r\n";
        w.Load(line);
        std::vector<std::string> expected = c.boxes;
        // The line as read ends the messages that quote it.
        for (std::string& e : expected)
            if (e.back() == ' ') e += line;
        EXPECT_EQ(sink.Texts(), expected) << c.line;
    }
    EXPECT_EQ(m.GainScale, 20);
    EXPECT_EQ(m.Order, 10);
    EXPECT_EQ(m.OutputChannel, m.FindChannel("y"));
    EXPECT_EQ(m.InputChannel, m.FindChannel("u"));
    EXPECT_EQ(m.Placement.State, platform::WindowState::Normal);
    // The faulty window state still let the sizes through.
    EXPECT_EQ(m.Placement.Width, 300);
    EXPECT_EQ(m.Placement.Height, 100);
    EXPECT_NE(Saved(m).find(Record("FindType", "-3 dB")), std::string::npos);
}

TEST_F(XferRecordsTest, ValuesAreReadAsTheSettersTakeThem) {
    m.SetOrder(8);
    w.Load(Record("Order", "10.9"));
    EXPECT_EQ(m.Order, 10);

    m.SetSpectrum(true);
    w.Load(Record("Spectrum", "true"));
    EXPECT_FALSE(m.Spectrum) << "only 1 switches it on";
    w.Load(Record("Spectrum", "1"));
    EXPECT_TRUE(m.Spectrum);
    EXPECT_EQ(m.MeasureState, XferMeasurement::Armed);

    w.Load(Record("OutputChannel", "u") + Record("InputChannel", "y"));
    EXPECT_EQ(m.OutputChannel, m.FindChannel("u"));
    EXPECT_EQ(m.InputChannel, m.FindChannel("y"));
    EXPECT_TRUE(sink.Boxes.empty());
}

// The writer puts "tEndDelay" before "Order": an end zero time saved with a longer record waits
// for the order that follows it, and is refused only if it still does not fit. The record
// lasts 1 s at order 10 and 4 s at order 12, its longest.
TEST_F(XferRecordsTest, EndZeroTimeWaitsForTheOrderThatFollows) {
    const std::string tooLong = "Attempt to set tEndDelay >= 100% of Sample Time";
    const std::string unfit =
        "File error:  End Zero Time >= 100% of Sample Time; End Zero Time set to 0.";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> messages;
        double tEndDelay;
        int order;
    } cases[] = {
        {"order raised next", Record("tEndDelay", "2.5") + Record("Order", "12"), {}, 2.5, 12},
        {"order raised, still too short",
         Record("tEndDelay", "2.5") + Record("Order", "11"),
         {tooLong},
         0.2,
         11},
        {"longer than any order",
         Record("tEndDelay", "5") + Record("Order", "12"),
         {tooLong},
         0.2,
         12},
        {"another record next",
         Record("tEndDelay", "2.5") + Record("ExAmplitude", "2"),
         {tooLong},
         0.2,
         10},
        {"last record", Record("tEndDelay", "2.5"), {tooLong}, 0.2, 10},
        {"order lowered below the end zero time", Record("Order", "3"), {unfit}, 0.0, 3},
        {"sample time shortened", Record("tSample", "0.0001"), {unfit}, 0.0, 10},
        {"sample time zero", Record("tSample", "0"), {"Sample Time must be > 0"}, 0.2, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Windowless fresh;
        sink.Clear();
        fresh.Load(c.text);
        EXPECT_EQ(sink.Texts(), c.messages);
        EXPECT_EQ(fresh.m.tEndDelay, c.tEndDelay);
        EXPECT_EQ(fresh.m.Order, c.order);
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
        Windowless first;
        first.Load(text);
        const std::string saved = Saved(first.m);
        Windowless second;
        sink.Clear();
        second.Load(saved);
        EXPECT_EQ(Saved(second.m), saved);
        EXPECT_EQ(sink.Texts(), std::vector<std::string>{});
    }
}

// An averaging analyzer adds one record at the end; any other saves the same bytes as before.
TEST_F(XferRecordsTest, AveragesAreWrittenOnlyAboveOneAndReadBack) {
    const std::string single = Saved(m);
    EXPECT_EQ(single.find("Averages"), std::string::npos);
    ASSERT_TRUE(m.SetAverages(16));
    const std::string averaged = Saved(m);
    EXPECT_EQ(averaged, single + Record("Averages", "16"));

    Windowless other;
    other.Load(averaged);
    EXPECT_EQ(other.m.Averages, 16);
    EXPECT_EQ(Saved(other.m), averaged);
    sink.Clear();
    other.Load(Record("Averages", "100"));
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Averages must be from 1 to 64"});
    EXPECT_EQ(other.m.Averages, 16);
}

// The find type is the window's: without one it is written back as it was read, in its place.
TEST_F(XferRecordsTest, FindTypeIsKeptAsReadUntilAWindowShowsIt) {
    w.Load(Record("FindType", "Gain Min") + Record("FindType", "-90 deg"));
    const std::string saved = Saved(m);
    EXPECT_NE(saved.find(Record("PhaseOffset", "0") + Record("FindType", "-90 deg")),
              std::string::npos);
    EXPECT_EQ(saved.find("Gain Min"), std::string::npos) << "the later record replaces it";
    EXPECT_TRUE(sink.Boxes.empty());
}

} // namespace
