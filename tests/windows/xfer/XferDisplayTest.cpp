// The analyzer's Bode plots in pixels: curves of known responses on split and single screens,
// memory colours, the grid and cursor lines, deferred redraw and the scale labels.

#include "support/XferWinRig.h"

#include "core/ZvUtils.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace {

constexpr platform::Colour Blue = 0xFF0000;
constexpr platform::Colour Red = 0x0000FF;
constexpr platform::Colour Grid = 0xC0C0C0;
constexpr platform::Colour Untouched = 0x123456;
constexpr int W = XferWinRig::PlotWidth;
constexpr int H = XferWinRig::PlotHeight;

// Gain 20 log10(5) = 13.98 dB and phase atan(0.5) = 26.57 degrees in every bin: on 200 rows
// at 20 dB and 90 degrees per division the curves lie on rows 65 and 85. With bins at 1 Hz
// on a 1 Hz to 1000 Hz axis, bin 1 sits at column 1 (clamped from 0) and bin 511 at 270.
std::complex<double> Flat(int) {
    return std::polar(5.0, std::atan(0.5));
}

// Counts the curve segments: the curves are the only lines drawn with a pen of width 2
// while no cursor is shown.
class SegmentCountingCanvas : public platform::RasterCanvas {
public:
    using RasterCanvas::RasterCanvas;
    int Segments = 0;

protected:
    void Line(int x0, int y0, int x1, int y1) override {
        if (PenWidth == 2) ++Segments;
        RasterCanvas::Line(x0, y0, x1, y1);
    }
};

class XferDisplayTest : public ::testing::Test {
protected:
    RecordingSink sink;
    XferWinRig r;
    TZvXferF& x = *r.X;
};

TEST_F(XferDisplayTest, FlatResponseLiesOnItsRowsFromTheFirstToTheLastBin) {
    SegmentCountingCanvas top(W, H);
    x.PBTopScreen.Canvas = &top;
    r.Fill(Flat);
    r.ShowCurrent();
    x.UpdateDisplay();

    struct Case {
        const platform::RasterCanvas& plot;
        int row;
    };
    for (const Case& c : {Case{top, 65}, Case{r.Bottom, 85}}) {
        // A pen of width 2 covers the row and the one below; the last point is excluded.
        EXPECT_EQ(c.plot.CountColour(Blue, 1, c.row, 270, c.row + 2), 2 * 269) << c.row;
        EXPECT_EQ(c.plot.CountColour(Blue, 0, 0, W, H), 2 * 269) << c.row;
        EXPECT_NE(c.plot.Pixel(0, c.row), Blue);
        EXPECT_NE(c.plot.Pixel(270, c.row), Blue);
    }
    // One point per column: bins 1 to 511 fall into 150 distinct columns.
    EXPECT_EQ(top.Segments, 149);
    EXPECT_FALSE(x.Redraw);
    EXPECT_TRUE(sink.Boxes.empty());
}

// Bins 479 to 489 share column 268; only the lowest of them stands for the column.
TEST_F(XferDisplayTest, EachColumnShowsItsLowestBin) {
    r.ShowCurrent();
    for (int spike : {479, 480}) {
        r.Fill([spike](int k) { return std::complex<double>(k == spike ? 5 : 0.5, 0); });
        x.PBScreenPaint();
        x.UpdateDisplay();
        const int spikePixels = r.Top.CountColour(Blue, 0, 60, W, 70);
        if (spike == 479) {
            EXPECT_EQ(r.Top.Pixel(268, 65), Blue);
            EXPECT_GT(spikePixels, 0);
        } else {
            EXPECT_EQ(spikePixels, 0) << "bin 480 is not drawn";
        }
    }
}

TEST_F(XferDisplayTest, MeasuredLowPassAppearsAtTheFirstRefreshAfterItCompletes) {
    x.UpdateDisplay();
    ASSERT_TRUE(r.Measure());
    EXPECT_TRUE(x.Redraw);
    x.UpdateDisplay();
    // 2 Hz (column 30) is in the pass band; at 50 Hz (column 169) the lag is 3 dB down and
    // 45 degrees behind: rows 107 and 125 with pens of width 2.
    auto blueRows = [](const platform::RasterCanvas& c, int column, int from, int to) {
        return c.CountColour(Blue, column, from, column + 1, to);
    };
    EXPECT_GT(blueRows(r.Top, 30, 99, 102), 0);
    EXPECT_EQ(blueRows(r.Top, 30, 0, 99) + blueRows(r.Top, 30, 102, H), 0);
    EXPECT_GT(blueRows(r.Top, 169, 106, 110), 0);
    EXPECT_EQ(blueRows(r.Top, 169, 0, 106) + blueRows(r.Top, 169, 110, H), 0);
    EXPECT_GT(blueRows(r.Bottom, 169, 124, 128), 0);
    EXPECT_EQ(blueRows(r.Bottom, 169, 0, 124) + blueRows(r.Bottom, 169, 128, H), 0);
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(XferDisplayTest, RedrawsOnlyWhenAskedAndCurvesOnlyForACompleteMeasurement) {
    r.Fill(Flat);
    r.ShowCurrent();
    x.Measurement.MeasureState = XferMeasurement::Armed;
    x.UpdateDisplay();
    EXPECT_EQ(r.Top.CountColour(Blue, 0, 0, W, H), 0) << "memories and current wait alike";

    x.Measurement.MeasureState = XferMeasurement::Complete;
    x.UpdateDisplay();
    EXPECT_EQ(r.Top.CountColour(Blue, 0, 0, W, H), 0) << "nothing changed, nothing drawn";

    x.PBScreenPaint();
    x.UpdateDisplay();
    EXPECT_EQ(r.Top.CountColour(Blue, 0, 0, W, H), 2 * 269);
    r.Top.BrushColour = Untouched;
    r.Top.FillRect(0, 0, W, H);
    x.UpdateDisplay();
    EXPECT_EQ(r.Top.CountColour(Untouched, 0, 0, W, H), W * H);
}

TEST_F(XferDisplayTest, MemoriesDrawInTheirColoursAndHideWithTheirBoxes) {
    r.Fill(Flat);
    x.StoreToMemory(1);
    // Current: gain 0.5 is -6.02 dB, row 115.
    r.Fill([](int) { return std::complex<double>(0.5, 0); });
    r.ShowCurrent();
    x.UpdateDisplay();
    EXPECT_EQ(r.Top.CountColour(Red, 1, 65, 270, 67), 2 * 269);
    EXPECT_EQ(r.Top.CountColour(Blue, 1, 115, 270, 117), 2 * 269);

    x.MIMemory1BClick();
    EXPECT_FALSE(x.CBColor1.Checked);
    x.UpdateDisplay();
    EXPECT_EQ(r.Top.CountColour(Red, 0, 0, W, H), 0);
    EXPECT_EQ(r.Top.CountColour(Blue, 1, 115, 270, 117), 2 * 269);
}

TEST_F(XferDisplayTest, SingleScreenSharesOnePlotAndMarksThePhaseCurve) {
    x.SetSplit(false);
    EXPECT_EQ(x.GainScreen, &x.PBScreen);
    EXPECT_EQ(x.PhaseScreen, &x.PBScreen);
    EXPECT_FALSE(x.PSplit.Visible);
    for (const platform::Label* l : {&x.LScales, &x.LScales2, &x.LScales3})
        EXPECT_FALSE(l->Visible);
    r.Fill(Flat);
    r.ShowCurrent();
    x.UpdateDisplay();

    // 400 rows: gain on row 130, phase on row 170.
    EXPECT_EQ(r.Single.CountColour(Blue, 1, 130, 270, 132), 2 * 269);
    // Each segment takes the colour of the column it ends at: black when (x div 10) mod 4 is
    // 0, so the pixels before columns 160, 200 and 240 start the black stretches.
    for (int column : {159, 168, 199, 208, 239, 248})
        EXPECT_EQ(r.Single.Pixel(column, 170), platform::Black) << column;
    for (int column : {158, 169, 198, 209, 238, 249})
        EXPECT_EQ(r.Single.Pixel(column, 170), Blue) << column;
    EXPECT_EQ(r.Single.CountColour(platform::Black, 150, 170, 270, 171), 30);
    EXPECT_EQ(r.Top.CountColour(Blue, 0, 0, W, H), 0);

    x.SetSplit(true);
    EXPECT_TRUE(x.LScales.Visible);
    EXPECT_EQ(x.GainScreen, &x.PBTopScreen);
    EXPECT_EQ(x.PhaseScreen, &x.PBBottomScreen);
}

TEST(XferGrid, FrameDivisionsZeroLinesAndFrequencyLines) {
    XferWinRig r(12, Untouched);
    TZvXferF& x = *r.X;
    x.Measurement.SetGainOffset(20);
    x.UpdateDisplay();
    for (const platform::RasterCanvas* c : {&r.Top, &r.Bottom}) {
        // The frame leaves the last column and row alone.
        EXPECT_EQ(c->Pixel(0, 0), Grid);
        EXPECT_EQ(c->Pixel(W - 2, 5), Grid);
        EXPECT_EQ(c->Pixel(5, H - 2), Grid);
        EXPECT_EQ(c->Pixel(W - 1, 5), Untouched);
        EXPECT_EQ(c->Pixel(5, H - 1), Untouched);
        EXPECT_EQ(c->Pixel(5, 5), platform::White);
        // Dotted division line.
        EXPECT_EQ(c->Pixel(4, 150), Grid);
        EXPECT_EQ(c->Pixel(5, 150), platform::White);
        // Dotted lines at 2 Hz (column 30) and 20 Hz (column 130), none at 1 Hz.
        EXPECT_EQ(c->Pixel(30, 12), Grid);
        EXPECT_EQ(c->Pixel(30, 13), platform::White);
        EXPECT_EQ(c->Pixel(130, 12), Grid);
        EXPECT_EQ(c->Pixel(1, 12), platform::White);
    }
    // The gain offset lifts the gain plot's solid zero line one division; the phase plot's
    // stays in the middle, where the gain plot has only its dotted division line.
    EXPECT_EQ(r.Top.CountColour(Grid, 0, 50, W, 51), W);
    EXPECT_EQ(r.Top.Pixel(5, 100), platform::White);
    EXPECT_EQ(r.Bottom.CountColour(Grid, 0, 100, W, 101), W);
    EXPECT_EQ(r.Bottom.Pixel(5, 50), platform::White);
}

TEST_F(XferDisplayTest, CursorLinesInTheSelectedTracesColour) {
    x.Cursor1X = 50;
    x.Cursor2X = 80;
    x.SetCursorMode(1);
    x.UpdateDisplay();
    EXPECT_EQ(r.Top.CountColour(Blue, 50, 0, 52, H), 2 * H);
    EXPECT_EQ(r.Bottom.CountColour(Blue, 50, 0, 52, H), 2 * H);
    EXPECT_EQ(r.Top.CountColour(Blue, 80, 0, 82, H), 0);

    x.SetCursorMode(2);
    x.Cursors.SelectSlot(1);
    EXPECT_TRUE(x.Redraw);
    x.UpdateDisplay();
    EXPECT_EQ(r.Top.CountColour(Red, 50, 0, 52, H), 2 * H);
    // The second cursor leaves the top and bottom rows free.
    EXPECT_EQ(r.Top.CountColour(Red, 80, 1, 82, H - 1), 2 * (H - 2));
    EXPECT_NE(r.Top.Pixel(80, 0), Red);
    EXPECT_NE(r.Top.Pixel(80, H - 1), Red);
}

TEST_F(XferDisplayTest, WithoutCanvasesNothingIsDrawnUntilOneIsHandedOver) {
    x.PBTopScreen.Canvas = nullptr;
    x.PBBottomScreen.Canvas = nullptr;
    r.Fill(Flat);
    r.ShowCurrent();
    x.Measurement.SetGainOffset(-10);
    x.SetCursorMode(2);
    x.UpdateDisplay();
    EXPECT_FALSE(x.Redraw);
    EXPECT_EQ(x.LScales.Caption, FormatNumber(20) + "dB/div (Off:" + FormatNumber(-10) + ")");
    EXPECT_EQ(x.Cursors.SGDisplay.Cell(1, 0), "Unavailable");

    x.PBTopScreen.Canvas = &r.Top;
    x.PBBottomScreen.Canvas = &r.Bottom;
    x.PBScreenPaint();
    x.UpdateDisplay();
    // 10 dB lower: 3.98 dB is row 90.
    EXPECT_EQ(r.Top.CountColour(Blue, 1, 90, 270, 92), 2 * 269);
}

TEST_F(XferDisplayTest, ScaleLabelsFollowAtTheNextRedraw) {
    x.UpdateDisplay();
    EXPECT_EQ(x.LScales.Caption, FormatNumber(20) + "dB/div   ");
    EXPECT_EQ(x.LScales2.Caption, FormatNumber(90) + "deg/div   ");
    EXPECT_EQ(x.LScales3.Caption, FormatNumber(1) + "Hz to " + FormatNumber(1000) + "Hz");
    x.Measurement.SetGainOffset(-10);
    x.Measurement.SetPhaseOffset(45);
    x.Measurement.SetFreqMin(2);
    EXPECT_EQ(x.LScales.Caption, FormatNumber(20) + "dB/div   ");
    x.UpdateDisplay();
    EXPECT_EQ(x.LScales.Caption, FormatNumber(20) + "dB/div (Off:" + FormatNumber(-10) + ")");
    EXPECT_EQ(x.LScales2.Caption, FormatNumber(90) + "deg/div (Off:" + FormatNumber(45) + ")");
    EXPECT_EQ(x.LScales3.Caption, FormatNumber(2) + "Hz to " + FormatNumber(1000) + "Hz");
}

TEST_F(XferDisplayTest, ProgressBarFollowsTheMeasurement) {
    x.PressRun();
    while (x.Measurement.SampleIndex < 512)
        r.model.Advance();
    x.UpdateDisplay();
    EXPECT_EQ(x.PBDataCollect.Position, x.Measurement.ProgressPercent());
    // 0.4 s of start zero time and half of the 1 s record: 900 of 1400 ms.
    EXPECT_EQ(x.PBDataCollect.Position, 64);
    ASSERT_TRUE(r.Measure());
    x.UpdateDisplay();
    EXPECT_EQ(x.PBDataCollect.Position, 0);
}

} // namespace

// The coherence box shows only for an averaging analyzer; checked, the coherence of the
// measured lag (1 in its band) runs dotted along the gain plot's top row.
TEST(XferCoherenceTrace, DrawnOnRequestForAveragedCurves) {
    RecordingSink sink;
    XferWinRig r;
    TZvXferF& x = *r.X;
    EXPECT_FALSE(x.CBCoherence.Visible);
    x.SetAverages(4);
    EXPECT_TRUE(x.CBCoherence.Visible);
    ASSERT_TRUE(r.Measure());
    ASSERT_TRUE(x.Measurement.Averaged(0));
    x.UpdateDisplay();
    // Column 30 is 2 Hz: nothing of the gain curve (rows 99 to 101) near the top.
    EXPECT_EQ(r.Top.CountColour(Blue, 1, 1, W - 1, 4), 0);
    x.CBCoherence.UserClick();
    EXPECT_TRUE(x.Redraw);
    x.UpdateDisplay();
    EXPECT_GT(r.Top.CountColour(Blue, 1, 1, W - 1, 3), 20) << "dotted along row 1";
    EXPECT_EQ(r.Top.CountColour(Blue, 30, 3, 31, 99), 0);
    // Its scale is written at the ends it spans.
    std::vector<std::string> texts;
    for (const auto& t : r.Top.Texts)
        texts.push_back(t.Value);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Coherence 1"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Coherence 0"), texts.end());

    // The cursor read-out gains a row for it while it is shown.
    x.SetCursorMode(1);
    x.Cursor1X = 30;
    x.UpdateDisplay();
    const platform::StringGrid& grid = x.Cursors.SGDisplay;
    ASSERT_EQ(grid.RowCount, 4);
    EXPECT_EQ(grid.Cells[0][3], "Coherence");
    EXPECT_GT(std::stod(grid.Cells[1][3]), 0.99);
    x.CBCoherence.UserClick();
    x.UpdateDisplay();
    EXPECT_EQ(grid.RowCount, 3);
    EXPECT_TRUE(sink.Boxes.empty());
}
