// Cursors and find: the cursor window and its read-out, dragging with the mouse, and every
// find function landing on the known maximum, minimum or level crossing of a response.

#include "support/XferWinRig.h"

#include "core/ZvUtils.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Puts responses of known shape into the analyzer, moves or searches with the cursors, and checks
// the columns they land on, the read-out and the messages. Bin k lies at k Hz and the plot spans 1
// Hz to 1000 Hz at 100 columns a decade, so column c reads 10^(c/100) Hz and the expected columns
// can be worked out by hand. A trace has to be filled and shown before a search, or a warning
// joins the recorded messages. Cursor columns are often set directly, while drawing and the
// read-out follow at UpdateDisplay.
constexpr platform::Colour Blue = 0xFF0000;
// The frame takes the outermost column, so a cursor goes no further right than W - 2.
constexpr int W = XferWinRig::PlotWidth;

// Responses by their gain in dB (phase 0) or their phase in degrees (gain 0 dB), bin k at k Hz.
std::function<std::complex<double>(int)> Gain(std::function<double(int)> dB) {
    // Undoes 20 log10 of the magnitude: -20 dB becomes 0.1. The function is captured by value
    // because the returned response outlives the argument.
    return [dB](int k) { return std::complex<double>(std::pow(10.0, dB(k) / 20), 0); };
}
std::function<std::complex<double>(int)> Phase(std::function<double(int)> degrees) {
    // A magnitude of 1 keeps the gain at 0 dB, so only the phase can meet the searched level.
    return [degrees](int k) { return std::polar(1.0, degrees(k) * std::numbers::pi / 180); };
}
// A peak at 100 Hz (column 200), a notch at 300 Hz (column 248 reads nearest to it), a gain
// falling 0.1 dB per Hz and a phase falling 0.5 degrees per Hz from 60 degrees.
const auto Peak = Gain([](int k) { return -std::abs(k - 100.0); });
// Column 247 reads 295 Hz and column 248 reads 302 Hz; the second is nearer to 300 Hz and so has
// the lower gain.
const auto Notch = Gain([](int k) { return 0.1 * std::abs(k - 300.0); });
// Reaches -3 dB at 30 Hz, between columns 147 and 148.
const auto Slope = Gain([](int k) { return -0.1 * k; });
// Passes 45 degrees at 30 Hz as well, since 60 - 15 = 45, so the phase search must end on the same
// column as the -3 dB search of the slope.
const auto PhaseRamp = Phase([](int k) { return 60 - 0.5 * k; });

class XferCursorsTest : public ::testing::Test {
protected:
    // Replaces the current curve only; a curve stored to a memory before keeps its values.
    void Show(const std::function<std::complex<double>(int)>& h) {
        r.Fill(h);
        r.ShowCurrent();
    }
    // Sets the text and calls the Enter handler, which runs the search at once.
    void FindText(const std::string& text) {
        x.CmBFindType.SetText(text);
        x.CmBFindTypeEnter();
    }
    // The columns are written before the mode is chosen and are taken as they come, so callers
    // pass the left one first.
    void TwoCursors(int c1, int c2) {
        x.Cursor1X = c1;
        x.Cursor2X = c2;
        x.SetCursorMode(2);
    }

    RecordingSink sink;
    XferWinRig r;
    TZvXferF& x = *r.X;
};

// A mode outside 0 to 2 is held to the nearest end: 5 gives 2 and -1 gives 0. The hidden-trace
// warning belongs to the cursor window coming up, not to the mode changing.
TEST_F(XferCursorsTest, CursorModeShowsTheWindowAndWarnsOfAHiddenTrace) {
    EXPECT_EQ(x.CursorMode, 0);
    EXPECT_FALSE(x.Cursors.Window.Visible);
    x.Redraw = false;
    x.SetCursorMode(1);
    EXPECT_EQ(x.CursorMode, 1);
    EXPECT_TRUE(x.Cursors.Window.Visible);
    EXPECT_TRUE(x.Redraw);
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Cursor waveform is not showing"});
    x.SetCursorMode(5);
    EXPECT_EQ(x.CursorMode, 2);
    EXPECT_EQ(sink.Boxes.size(), 1u) << "the window was showing already";
    x.SetCursorMode(-1);
    EXPECT_EQ(x.CursorMode, 0);
    EXPECT_FALSE(x.Cursors.Window.Visible);

    r.ShowCurrent();
    sink.Clear();
    x.SBOneCursor.UserClick();
    EXPECT_TRUE(sink.Boxes.empty());
}

// The columns start out reversed, 100 and 50, and the button exchanges them.
TEST_F(XferCursorsTest, TwoCursorsButtonKeepsCursorOneOnTheLeft) {
    x.Cursor1X = 100;
    x.Cursor2X = 50;
    x.SBTwoCursors.UserClick();
    EXPECT_EQ(x.CursorMode, 2);
    EXPECT_EQ(x.Cursor1X, 50);
    EXPECT_EQ(x.Cursor2X, 100);
}

TEST_F(XferCursorsTest, DraggingMovesTheNearerCursorAndKeepsThemInOrder) {
    r.ShowCurrent();
    x.SetCursorMode(2);
    // The cursor lines must be on the canvas first, because the drag works on the pixels already
    // there.
    x.UpdateDisplay();
    ASSERT_EQ(r.Top.Pixel(20, 2), Blue);
    ASSERT_EQ(r.Top.Pixel(110, 2), platform::White);

    // 90 pixels from cursor 2, 100 from cursor 1.
    x.PBScreenMouseDown(true, 110, 50);
    EXPECT_TRUE(x.Dragging);
    EXPECT_EQ(x.ActiveCursor, 2);
    EXPECT_EQ(x.Cursor2X, 110);
    // The old line is blotted out with dots, the new one drawn by exclusive-or.
    EXPECT_EQ(r.Top.Pixel(20, 2), platform::Black);
    EXPECT_EQ(r.Top.Pixel(20, 3), Blue);
    // White combined with blue by exclusive-or is 0x00FFFF, which tells a dragged line from one
    // drawn normally.
    EXPECT_EQ(r.Top.Pixel(110, 2), platform::White ^ Blue);
    EXPECT_EQ(r.Bottom.Pixel(110, 2), platform::White ^ Blue);

    x.PBScreenMouseMove(400, 50);
    EXPECT_EQ(x.Cursor2X, W - 2) << "held inside the plot";
    EXPECT_EQ(x.LastDragX, W - 2);
    // Moving away combines the pixel with 0x808080, turning 0x00FFFF into 0x807F7F. The drag thus
    // leaves marks behind, which the full redraw after the release removes.
    EXPECT_EQ(r.Top.Pixel(110, 2), platform::White ^ Blue ^ 0x808080);

    x.Redraw = false;
    // Cursor 2 is let go at column 5, left of cursor 1 at 10, so the two change places to keep
    // cursor 1 on the left.
    x.PBScreenMouseUp(true, 5, 50);
    EXPECT_FALSE(x.Dragging);
    EXPECT_EQ(x.Cursor1X, 5);
    EXPECT_EQ(x.Cursor2X, 10);
    EXPECT_TRUE(x.Redraw);
    x.UpdateDisplay();
    EXPECT_EQ(r.Top.Pixel(110, 2), platform::White) << "the release leaves no trace";
    EXPECT_EQ(r.Top.Pixel(5, 2), Blue);
    EXPECT_EQ(r.Top.Pixel(10, 2), Blue);
}

TEST_F(XferCursorsTest, OnlyTheLeftButtonDragsAndOnlyWithCursorsShown) {
    x.PBScreenMouseDown(true, 100, 0);
    EXPECT_FALSE(x.Dragging) << "no cursors";
    x.SetCursorMode(1);
    x.PBScreenMouseDown(false, 100, 0);
    EXPECT_FALSE(x.Dragging);
    // No drag is under way, so the move leaves cursor 1 on its starting column.
    x.PBScreenMouseMove(100, 0);
    EXPECT_EQ(x.Cursor1X, 10);
    // In one-cursor mode cursor 1 moves wherever the press is, even past cursor 2.
    x.PBScreenMouseDown(true, 200, 0);
    x.PBScreenMouseUp(true, 200, 0);
    EXPECT_EQ(x.Cursor1X, 200);
    EXPECT_EQ(x.Cursor2X, 20);
    // Each mouse event writes the row titles again.
    x.Cursors.SGDisplay.SetCell(0, 1, "");
    x.Cursors.SGDisplay.ColWidths[0] = 30;
    x.PBScreenMouseMove(0, 0);
    EXPECT_EQ(x.Cursors.SGDisplay.Cell(0, 1), "Gain (dB)");
    EXPECT_EQ(x.Cursors.SGDisplay.ColWidths[0], 80);
}

TEST_F(XferCursorsTest, ReadOutOfTheSelectedTraceAtEachCursor) {
    // A magnitude of 5 is 13.979 dB and the angle is 26.565 degrees, the figures expected from
    // memory 1 further down.
    Show([](int) { return std::polar(5.0, std::atan(0.5)); });
    // Stored before the curve is filled again, so the two traces differ: the memory keeps 5 while
    // the current curve becomes 0.5, or -6.0206 dB.
    x.StoreToMemory(1);
    r.Fill([](int) { return std::complex<double>(0.5, 0); });
    // Column 200 is 100 Hz; column 290 is 794 Hz, above half the sample rate.
    TwoCursors(200, 290);
    x.UpdateDisplay();
    const platform::StringGrid& g = x.Cursors.SGDisplay;
    ASSERT_EQ(g.ColCount, 3);
    EXPECT_EQ(g.Cell(0, 0), "Freq (Hz)");
    EXPECT_EQ(g.Cell(1, 0), FormatNumber(100));
    EXPECT_EQ(g.Cell(1, 1), FormatNumber(-6.0206));
    EXPECT_EQ(g.Cell(1, 2), FormatNumber(0));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(g.Cell(2, row), "Unavailable") << row;
    // The titles take 80 and a cursor column 64, so going back to one cursor narrows the window
    // from 215 to 151.
    EXPECT_EQ(x.Cursors.Window.Width, 80 + 64 + 64 + 3 + 4);

    x.Cursors.RBColor1.UserClick();
    x.SetCursorMode(1);
    x.UpdateDisplay();
    EXPECT_EQ(g.ColCount, 2);
    EXPECT_EQ(g.Cell(1, 1), FormatNumber(13.979));
    EXPECT_EQ(g.Cell(1, 2), FormatNumber(26.565));
    EXPECT_EQ(x.Cursors.Window.Width, 80 + 64 + 3 + 4);

    // Left of the first bin, and while a measurement runs.
    x.Measurement.SetFreqMin(0.5);
    x.Cursor1X = 0;
    x.UpdateDisplay();
    EXPECT_EQ(g.Cell(1, 0), "Unavailable");
    x.Cursor1X = 200;
    // With the minimum now 0.5 Hz, column 200 reads about 79 Hz, where the memory has data. The
    // running measurement is therefore what makes the reading unavailable, even for a stored
    // trace.
    x.PressRun();
    x.UpdateDisplay();
    EXPECT_EQ(g.Cell(1, 1), "Unavailable");
}

// With one cursor an extreme is sought over the whole screen, so Gain Max reaches column 200 from
// either side. A level is sought to the right of the cursor first. The unit may be in capitals or
// cut short, as in 45 d.
TEST_F(XferCursorsTest, FindLandsOnTheKnownExtremeOrCrossing) {
    struct Case {
        const char* findType;
        std::function<std::complex<double>(int)> response;
        int start;
        int found;
    };
    const Case cases[] = {
        {"Gain Max", Peak, 10, 200},
        {"Gain Max", Peak, 250, 200},
        {"Gain Min", Notch, 10, 248},
        // -3 dB at 30 Hz: column 147 reads 29.5 Hz, 148 reads 30.2 Hz.
        {"-3 dB", Slope, 10, 148},
        {"-3 DB", Slope, 10, 148},
        // Past the crossing already: the search starts again from the left edge.
        {"-3 dB", Slope, 200, 148},
        {"45 d", PhaseRamp, 10, 148},
        {"45 deg", PhaseRamp, 10, 148},
    };
    for (const Case& c : cases) {
        // A new window starts with no cursors, which lets the checks below show that the search
        // itself turned one on.
        XferWinRig fresh;
        TZvXferF& a = *fresh.X;
        fresh.Fill(c.response);
        fresh.ShowCurrent();
        a.Cursor1X = c.start;
        a.CmBFindType.SetText(c.findType);
        a.SBFind.UserClick();
        EXPECT_EQ(a.Cursor1X, c.found) << c.findType << " from " << c.start;
        EXPECT_EQ(a.CursorMode, 1) << "find shows one cursor";
        EXPECT_TRUE(a.SBOneCursor.Down);
        EXPECT_FALSE(a.SBNoCursors.Down);
    }
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
}

TEST_F(XferCursorsTest, MinusThreeDecibelsOfAMeasuredLowPass) {
    ASSERT_TRUE(r.Measure());
    r.ShowCurrent();
    // The starts lie on both sides of the corner, so the second succeeds only by beginning again
    // from the left edge.
    for (int start : {10, 250}) {
        x.Cursor1X = start;
        FindText("-3 dB");
        // Bins lie at their frequencies in hertz.
        const int c = x.Cursor1X;
        // These two checks pin the crossing: the column found is at or below -3 dB and the one
        // before it is still above.
        EXPECT_LE(x.Measurement.GetGainAt(0, x.ColumnFrequency(c)), -3.0) << start;
        EXPECT_GT(x.Measurement.GetGainAt(0, x.ColumnFrequency(c - 1)), -3.0) << start;
        // The corner at 50 Hz lies at column 169.9.
        EXPECT_NEAR(c, 170, 2) << start;
    }
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
}

// The search stays between the cursors and moves cursor 1 only. An extreme that lies on a cursor
// is reported and nothing moves: from 100 to 190 the gain only rises, so its minimum is at cursor
// 1. The -3 dB search meets a rising curve here: column 198 reads 95.5 Hz, still below the level,
// and column 199 reads 97.7 Hz, above it. Columns 150 and 153 already count as the same position.
TEST_F(XferCursorsTest, FindBetweenTwoCursors) {
    Show(Peak);
    struct Case {
        const char* findType;
        int c1, c2;
        const char* note;
        int found;
    };
    const Case cases[] = {
        {"Gain Max", 150, 250, nullptr, 200},
        {"Gain Max", 200, 260, "Gain Maximum at Cursor1", 200},
        {"Gain Max", 150, 200, "Gain Maximum at Cursor2", 150},
        {"Gain Min", 100, 190, "Gain Minimum at Cursor1", 100},
        {"Gain Min", 150, 250, "Gain Minimum at Cursor2", 150},
        {"-3 dB", 150, 250, nullptr, 199},
        {"-3 dB", 150, 190, "Could not find -3 dB between cursors", 150},
        {"-3 dB", 150, 153,
         "Cursors are in same position.\nMove one cursor or configure screen "
         "for one cursor.",
         150},
    };
    for (const Case& c : cases) {
        sink.Clear();
        // Set again for each row, because a successful search has moved cursor 1.
        TwoCursors(c.c1, c.c2);
        FindText(c.findType);
        EXPECT_EQ(x.Cursor1X, c.found) << c.findType << " " << c.c1 << " " << c.c2;
        EXPECT_EQ(x.Cursor2X, c.c2);
        EXPECT_EQ(sink.Texts(),
                  c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{})
            << c.findType << " " << c.c1 << " " << c.c2;
    }
}

// The slope never rises above 0 dB, so 10 dB is valid but not met. A level needs a blank between
// number and unit, which -3dB lacks, while abc dB divides properly and fails at the number. Texts
// beginning with Gain but naming no known extreme are passed over without a message.
TEST_F(XferCursorsTest, FindTextsThatFindNothing) {
    Show(Slope);
    x.SetCursorMode(1);
    struct Case {
        const char* findType;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"10 dB", {"Could not find 10 dB on screen"}},
        {"-3dB", {"Cannot read Autofind selection"}},
        {"1 2 3 4", {"Cannot read Autofind selection"}},
        {"", {"Cannot read Autofind selection"}},
        {"abc dB", {"Cannot convert \"abc\" to a Number"}},
        {"Gain  Max", {}},
        {"Gain Mean", {}},
    };
    for (const Case& c : cases) {
        sink.Clear();
        // Reset so that an unchanged column proves the failed search left the cursor alone.
        x.Cursor1X = 10;
        FindText(c.findType);
        EXPECT_EQ(sink.Texts(), c.boxes) << c.findType;
        EXPECT_EQ(x.Cursor1X, 10) << c.findType;
    }
}

// The step follows the order of the drop-down list. The last entry goes round to the first, and so
// does a typed text such as 12 dB that is not in the list.
TEST_F(XferCursorsTest, DoubleClickStepsThroughTheFindTypes) {
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"-3 dB", "-90 deg"}, {"-180 deg", "Gain Max"}, {"Gain Min", "-3 dB"}, {"12 dB", "-3 dB"}};
    for (const Case& c : cases) {
        x.CmBFindType.SetText(c.before);
        x.CmBFindTypeDblClick();
        EXPECT_EQ(x.CmBFindType.Text, c.after) << c.before;
    }
}

} // namespace
