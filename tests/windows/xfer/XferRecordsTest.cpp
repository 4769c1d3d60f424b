// The analyzer window's share of the "Xfer" records: its placement and find type written in
// their places among the measurement's, read back into the window, and the settings a file
// changes shown in the window's controls.

#include "support/XferWinRig.h"

#include "app/ZvWorkbenchFile.h"
#include "core/ZvUtils.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Takes the window's settings through text and back. Saved turns the measurement into its records,
// Load feeds such text to a bench one record at a time and then closes the load, and the tests
// compare texts, controls and the messages caught by the sink. The fixture's rig holds one
// analyzer; a test that needs an untouched reader builds a second rig, whose messages are expected
// in the same sink. Faulty records take the same path, and there the settings that stay matter as
// much as the messages.
std::string Saved(TZvXferF& x) {
    std::ostringstream out;
    x.Measurement.SaveRecords(out);
    return out.str();
}

// Reads every record as a workbench load does and hands it to the bench.
void Load(ZvBenchTop& bench, const std::string& text, bool loadSizes = true) {
    std::istringstream in(text);
    ZvFields fields;
    std::string line;
    // A record without fields ends the load just as any status other than Read does, so text after
    // an empty record would not reach the bench.
    while (ReadRecord(in, fields, line) == ZvReadStatus::Read && !fields.empty())
        bench.LoadRecord(fields, line, loadSizes);
    // Runs once per load, after the last record and even if there was none; the tests look at
    // controls and messages only after it.
    bench.RecordsLoaded();
}

// Each result ends in its own CR LF, so several can be joined into one load, as
// LoadedSettingsShowInTheControls does with four.
std::string Record(const std::string& key, const std::string& value) {
    return "Xfer,MainXFer," + key + "," + value + "\r\n";
}

class XferRecordsTest : public ::testing::Test {
protected:
    // The sink stands before the rig, so it is there while the rig is built and outlives it. The
    // references come after the rig because they bind to its members.
    RecordingSink sink;
    XferWinRig r;
    TZvXferF& x = *r.X;
    XferMeasurement& m = *r.M;
};

TEST_F(XferRecordsTest, DefaultsAreWrittenInOrder) {
    // The sample time is set first so that the automatic frequency limits, 2 and 500 Hz below, are
    // taken with 0.5 ms samples.
    m.SetTSample(0.0005);
    m.AutoFrequency();
    // The whole text is compared, which fixes the order, the number format and the line ends.
    // Averages has no record here, although a load accepts one.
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

TEST_F(XferRecordsTest, SaveLoadSaveIsByteIdenticalAndShowsAsSetByHand) {
    // The numbers set here all differ from the defaults listed in the test above, so a record lost
    // on the way would show as a default in the second text.
    m.SetTSample(0.0005);
    m.SetOrder(11);
    m.SetTEndDelay(0.15);
    m.SetTStartDelay(0.25);
    m.SetExAmplitude(0.8);
    m.SetExOffset(0.1);
    x.EFreqMin.UserType("3");
    x.EFreqMin.UserExit();
    x.EFreqMax.UserType("700");
    x.EFreqMax.UserExit();
    m.SetGainScale(10);
    m.SetGainOffset(-5);
    m.SetPhaseScale(45);
    m.SetPhaseOffset(30);
    // The input comes first: this swaps the default pair, and the loaded window must show y as
    // input and u as output.
    ASSERT_TRUE(m.SelectPair("y", "u"));
    x.CmBFindType.SetText("Gain Max");
    x.Window.SetBounds(10, 20, 500, 400);
    x.Window.State = platform::WindowState::Maximized;
    const std::string first = Saved(x);
    // SetBounds takes left, top, width and height, but the record holds height, left, top and
    // width: 10, 20, 500, 400 becomes 400,10,20,500.
    EXPECT_NE(first.find("Xfer,MainXFer,Display,wsMaximized,400,10,20,500\r\n"), std::string::npos);

    XferWinRig loaded;
    TZvXferF& y = *loaded.X;
    Load(*loaded.model.Bench, first);
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
    EXPECT_EQ(Saved(y), first);
    EXPECT_EQ(y.Window.State, platform::WindowState::Maximized);
    EXPECT_EQ(y.Window.Width, 500);
    EXPECT_EQ(y.CmBFindType.Text, "Gain Max");
    EXPECT_EQ(y.EFreqMin.Text, FormatNumber(3));
    EXPECT_EQ(y.EFreqMax.Text, FormatNumber(700));
    EXPECT_EQ(y.EGainOffset.Text, FormatNumber(-5));
    EXPECT_EQ(y.EPhaseScale.Text, FormatNumber(45));
    EXPECT_EQ(y.CmBInput.Text, "y (V)");
    EXPECT_EQ(y.CmBOutput.Text, "u (V)");

    // Equal text does not prove equal behaviour, so both rigs also measure. Order 11 gives 2^11 =
    // 2048 points, and the samples of both channels must agree exactly, without a tolerance.
    ASSERT_TRUE(r.Measure());
    ASSERT_TRUE(loaded.Measure());
    for (const char* name : {"u", "y"}) {
        const ZvXferChannel& a = *x.FindChannel(name);
        const ZvXferChannel& b = *y.FindChannel(name);
        ASSERT_EQ(a.Points, 2048);
        ASSERT_EQ(b.Points, 2048);
        EXPECT_TRUE(std::equal(a.Re[0].get(), a.Re[0].get() + a.Points, b.Re[0].get())) << name;
    }
    EXPECT_EQ(y.Measurement.BinGain(0, 100), m.BinGain(0, 100));
}

TEST_F(XferRecordsTest, DisplayRecordPlacesTheWindow) {
    Load(*r.model.Bench, "Xfer,MainXFer,Display,wsMinimized,300,40,50,600\r\n");
    EXPECT_EQ(x.Window.State, platform::WindowState::Minimized);
    EXPECT_EQ(x.Window.Height, 300);
    EXPECT_EQ(x.Window.Left, 40);
    EXPECT_EQ(x.Window.Top, 50);
    EXPECT_EQ(x.Window.Width, 600);
    // With the sizes switched off, the record is still read without a message, but the window
    // keeps the height of 300 from the first load.
    Load(*r.model.Bench, "Xfer,MainXFer,Display,wsNormal,1,2,3,4\r\n", false);
    EXPECT_EQ(x.Window.Height, 300) << "placement not wanted";
    EXPECT_EQ(DisplayFields(m.Placement), "wsNormal,410,0,0,302") << "the window's, not the start";
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(XferRecordsTest, FaultyWindowRecordsAreReportedOnce) {
    struct Case {
        const char* line;
        // A text ending in a space is only the start of a message, and the loop below completes it
        // with the record. The others are compared as they stand.
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"Xfer,MainXFer,Display,wsNormal", {"File error:  wrong number entries in "}},
        {"Xfer,MainXFer,Display,wsHuge,100,1,2,300", {"File error:  Illegal Window State in "}},
        {"Xfer,MainXFer,Display,wsNormal,x,1,2,300", {"Cannot convert \"x\" to an Integer"}},
        {"Xfer,MainXFer,FindType", {"Wrong number of entries in "}},
        {"Xfer,MainXFer,GainScale,-1", {"Attempt to set Xfer Gain Scale <= 0"}},
    };
    // All cases load into the same rig without a reset, so the checks after the loop see what the
    // five records leave behind together.
    for (const Case& c : cases) {
        sink.Clear();
        const std::string line = std::string(c.line) + "\r\n";
        Load(*r.model.Bench, line);
        std::vector<std::string> expected = c.boxes;
        // The line as read ends the messages that quote it.
        for (std::string& e : expected)
            if (e.back() == ' ') e += line;
        EXPECT_EQ(sink.Texts(), expected) << c.line;
    }
    EXPECT_EQ(x.EGainScale.Text, FormatNumber(20));
    EXPECT_EQ(x.CmBFindType.Text, "-3 dB");
    EXPECT_EQ(x.Window.State, platform::WindowState::Normal);
    // The faulty window state still let the sizes through.
    EXPECT_EQ(x.Window.Width, 300);
    // The height of 100 comes from the wsHuge record. The record after it has x as its height,
    // which cannot be converted and leaves the 100 standing.
    EXPECT_EQ(x.Window.Height, 100);
}

TEST_F(XferRecordsTest, LoadedSettingsShowInTheControls) {
    r.Fill([](int) { return std::complex<double>(1, 0); });
    x.StoreToMemory(1);
    x.PressRun();
    // Cleared by hand, here and before the later loads, so that a set flag can only come from the
    // load that follows.
    x.Redraw = false;
    Load(*r.model.Bench, Record("Order", "9"));
    EXPECT_FALSE(x.IsRunning()) << "a new record length halts";
    EXPECT_FALSE(x.CBColor1.Enabled) << "and leaves the memories empty";
    EXPECT_TRUE(x.Redraw);

    x.Redraw = false;
    Load(*r.model.Bench, Record("GainScale", "5"));
    EXPECT_EQ(x.EGainScale.Text, FormatNumber(5));
    EXPECT_TRUE(x.Redraw);
    x.Redraw = false;
    Load(*r.model.Bench, Record("GainScale", "5"));
    EXPECT_FALSE(x.Redraw) << "the same scale draws nothing new";

    Load(*r.model.Bench, Record("Spectrum", "true"));
    EXPECT_FALSE(x.CBSpectrum.Checked) << "only 1 switches it on";
    Load(*r.model.Bench, Record("Spectrum", "1"));
    EXPECT_TRUE(x.CBSpectrum.Checked);
    EXPECT_FALSE(x.CmBInput.Enabled);
    EXPECT_EQ(m.MeasureState, XferMeasurement::Armed);

    // The pair is swapped one record at a time: after the output record both channels are u, until
    // the input record sets y. The empty sink at the end shows that this passes without a message.
    Load(*r.model.Bench, Record("FindType", "Gain Min") + Record("OutputChannel", "u") +
                             Record("InputChannel", "y") + Record("Averages", "4"));
    EXPECT_EQ(x.CmBFindType.Text, "Gain Min");
    EXPECT_EQ(m.OutputChannel, x.FindChannel("u"));
    EXPECT_EQ(x.CmBOutput.Text, "u (V)");
    EXPECT_EQ(x.CmBInput.Text, "y (V)");
    EXPECT_TRUE(x.CBCoherence.Visible);
    EXPECT_EQ(x.CmBFindType.Items.back(), "Coherence Min");
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(XferRecordsTest, FindTypeWithACommaDoesNotReadBack) {
    x.CmBFindType.SetText("1,5 dB");
    const std::string saved = Saved(x);
    // The comma in the value makes five fields of a record that has four, so the reader refuses it
    // and the other window keeps its default find type.
    const std::string line = "Xfer,MainXFer,FindType,1,5 dB\r\n";
    ASSERT_NE(saved.find(line), std::string::npos);
    XferWinRig other;
    Load(*other.model.Bench, saved);
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Wrong number of entries in " + line});
    EXPECT_EQ(other.X->CmBFindType.Text, "-3 dB");
}

} // namespace
