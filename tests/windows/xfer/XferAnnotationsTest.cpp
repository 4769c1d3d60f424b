// What the analyzer reads off its curves: a loop's margins or bandwidth and peak on the plots
// and in the cursor window, the model's Nyquist line, memories labelled by the constants they
// differ in, Find of the coherence, and that turning annotations off leaves today's plots.

#include "support/XferWinRig.h"

#include "blocks/ZvSampled.h"
#include "core/ZvConst.h"
#include "instruments/xfer/BodeAxes.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <sstream>
#include <string>

namespace {

constexpr platform::Colour Blue = 0xFF0000;
constexpr platform::Colour NyquistGrey = 0x808080;
constexpr int W = XferWinRig::PlotWidth;
constexpr int H = XferWinRig::PlotHeight;
constexpr double Pi = std::numbers::pi;

// An integrator of gain 50 behind a 1 ms delay, bin k at k Hz: the gain crosses 0 dB at 50 Hz
// with the phase at -90 - 18 = -108 degrees (phase margin 72); the phase crosses -180 degrees
// at 250 Hz with the gain at 20 log10(50 / 250) = -13.98 dB (gain margin 13.98).
std::complex<double> DelayedIntegrator(int k) {
    const double f = std::max(k, 1);
    return std::polar(50 / f, -Pi / 2 - 2 * Pi * f * 0.001);
}

// A second-order closed loop, 100 Hz and damping 0.2: its peak of 1 / (2 z sqrt(1 - z^2)) =
// 8.14 dB lies at 100 sqrt(1 - 2 z^2) = 95.9 Hz; it falls through -3 dB near 151 Hz.
std::complex<double> Resonance(int k) {
    const double u = k / 100.0;
    return 1.0 / std::complex<double>(1 - u * u, 2 * 0.2 * u);
}

int Column(double f) {
    return BodeAxes::FrequencyColumn(f, 1, 1000, W);
}

bool HasText(const platform::RasterCanvas& c, const std::string& text) {
    return std::any_of(c.Texts.begin(), c.Texts.end(),
                       [&](const platform::RasterCanvas::Text& t) { return t.Value == text; });
}

class XferAnnotationsTest : public ::testing::Test {
protected:
    // Pair 1, u to y, as a model defines it.
    void Show(std::complex<double> (*h)(int), const char* caption, ZvLoopKind loop) {
        x.Measurement.SetPair(1, caption, "u", "y", loop);
        r.Fill(h);
        r.ShowCurrent();
        x.SetCursorMode(1);
        x.UpdateDisplay();
    }
    const std::string& Cell(int col, int row) const { return x.Cursors.SGDisplay.Cells[col][row]; }

    RecordingSink sink;
    XferWinRig r;
    TZvXferF& x = *r.X;
};

// The measurement pair says what the pair measures; the user's mark overrides it for that pair
// and stays with it while another pair is chosen.
TEST_F(XferAnnotationsTest, APairIsALoopByItsMeasurementPairOrTheUsersMark) {
    struct Case {
        const char* caption;
        ZvLoopKind loop;
    };
    for (const Case& c : {Case{"Open", ZvLoopKind::Open}, Case{"Closed", ZvLoopKind::Closed},
                          Case{"Open+180", ZvLoopKind::None}}) {
        XferWinRig rig;
        rig.M->SetPair(1, c.caption, "u", "y", c.loop);
        EXPECT_EQ(rig.X->PairLoop(), c.loop) << c.caption;
    }
    EXPECT_EQ(x.PairLoop(), ZvLoopKind::None);
    x.Measurement.SetPair(1, "Closed", "u", "y", ZvLoopKind::Closed);
    x.MarkPairLoop(ZvLoopKind::Open);
    EXPECT_EQ(x.PairLoop(), ZvLoopKind::Open);
    ASSERT_TRUE(x.Measurement.SelectPair("y", "u"));
    EXPECT_EQ(x.PairLoop(), ZvLoopKind::None);
    ASSERT_TRUE(x.Measurement.SelectPair("u", "y"));
    EXPECT_EQ(x.PairLoop(), ZvLoopKind::Open);
    x.MILoopClick();
    EXPECT_TRUE(x.MIOpenLoop.Checked);
    EXPECT_FALSE(x.MIClosedLoop.Checked || x.MINoLoop.Checked);
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(XferAnnotationsTest, OpenLoopMarginsAreMarkedAtTheirCrossoversAndListed) {
    Show(DelayedIntegrator, "Open", ZvLoopKind::Open);
    // Gain margin: a line at 250 Hz from 0 dB (row 100) down to -13.98 dB (row 113).
    const int gm = Column(250);
    EXPECT_EQ(r.Top.CountColour(Blue, gm, 101, gm + 1, 110), 9);
    EXPECT_TRUE(HasText(r.Top, "GM 13.98 dB"));
    // Phase margin: at 50 Hz from -180 degrees (row 200, held to 198) up to -108 (row 160).
    const int pm = Column(50);
    EXPECT_EQ(r.Bottom.CountColour(Blue, pm, 162, pm + 1, 196), 34);
    EXPECT_TRUE(HasText(r.Bottom, "PM 72 deg"));

    ASSERT_EQ(x.Cursors.SGDisplay.RowCount, 7);
    const char* const rows[][2] = {
        {"GM (dB)", "13.98"}, {"GM at (Hz)", "250"}, {"PM (deg)", "72"}, {"PM at (Hz)", "50"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Cell(0, 3 + i), rows[i][0]);
        EXPECT_EQ(Cell(1, 3 + i), rows[i][1]);
    }
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(XferAnnotationsTest, ClosedLoopBandwidthAndPeakAreMarkedAndListed) {
    Show(Resonance, "Closed", ZvLoopKind::Closed);
    const ClosedLoopFigures f = MeasureClosedLoop(x.Measurement, 0);
    ASSERT_TRUE(f.Bandwidth.Found && f.Peak.Found);
    EXPECT_NEAR(f.Bandwidth.Hz, 151, 1);
    EXPECT_NEAR(f.Peak.Value, 8.14, 0.02);
    EXPECT_NEAR(f.Peak.Hz, 96, 1);
    // The bandwidth line is dashed from the bottom of the frame up to -3 dB (row 103).
    const int bw = Column(f.Bandwidth.Hz);
    const int dashes = r.Top.CountColour(Blue, bw, 106, bw + 1, 198);
    EXPECT_GT(dashes, 40);
    EXPECT_LT(dashes, 92);
    EXPECT_TRUE(HasText(r.Top, "BW " + LoopFigure(f.Bandwidth.Hz) + " Hz"));
    EXPECT_TRUE(HasText(r.Top, "Peak " + LoopFigure(f.Peak.Value) + " dB"));

    ASSERT_EQ(x.Cursors.SGDisplay.RowCount, 6);
    EXPECT_EQ(Cell(0, 3), "BW (Hz)");
    EXPECT_EQ(Cell(1, 3), LoopFigure(f.Bandwidth.Hz));
    EXPECT_EQ(Cell(0, 4), "Peak (dB)");
    EXPECT_EQ(Cell(1, 4), LoopFigure(f.Peak.Value));
    EXPECT_EQ(Cell(0, 5), "Peak at (Hz)");
    EXPECT_EQ(Cell(1, 5), LoopFigure(f.Peak.Hz));
}

// A gain below 0 dB everywhere has no gain crossover, so no phase margin: nothing is drawn for
// it and the read-out says so; the gain margin is still read.
TEST_F(XferAnnotationsTest, ACrossoverOutsideTheBandIsNoneInRange) {
    Show([](int k) { return DelayedIntegrator(k) / 100.0; }, "Open", ZvLoopKind::Open);
    EXPECT_EQ(Cell(1, 3), "53.98");
    EXPECT_EQ(Cell(1, 5), "none in range");
    EXPECT_EQ(Cell(1, 6), "");
    EXPECT_GE(x.Cursors.SGDisplay.ColWidth(1), 96) << "room for the words";
    EXPECT_FALSE(std::any_of(r.Bottom.Texts.begin(), r.Bottom.Texts.end(),
                             [](const auto& t) { return t.Value.starts_with("PM"); }));
}

// The read-out, refreshed with the display, follows a measurement that replaces the curve and
// the trace the cursors are moved to.
TEST_F(XferAnnotationsTest, TheReadOutFollowsANewMeasurementAndTheCursorsTrace) {
    Show(DelayedIntegrator, "Open", ZvLoopKind::Open);
    ASSERT_EQ(Cell(1, 3), "13.98");
    x.StoreToMemory(1);
    ASSERT_TRUE(r.Measure());
    x.UpdateDisplay();
    const OpenLoopMargins now = MeasureOpenLoop(x.Measurement, 0);
    EXPECT_EQ(Cell(1, 3), now.Gain.Found ? LoopFigure(now.Gain.Value) : "none in range");
    EXPECT_NE(Cell(1, 3), "13.98");
    x.Cursors.RBColor1Click();
    x.UpdateDisplay();
    EXPECT_EQ(Cell(1, 3), "13.98");
    EXPECT_EQ(Cell(1, 6), "50");
}

// Off, nothing of them is drawn or listed: the plots and the read-out are those of a curve
// that is no loop, pixel for pixel.
TEST_F(XferAnnotationsTest, AnnotationsOffGiveThePlotsWithoutThem) {
    XferWinRig plain;
    plain.M->SetPair(1, "Open+180", "u", "y", ZvLoopKind::None);
    plain.Fill(DelayedIntegrator);
    plain.ShowCurrent();
    plain.X->SetCursorMode(1);
    plain.X->UpdateDisplay();

    Show(DelayedIntegrator, "Open", ZvLoopKind::Open);
    x.SetAnnotations(false);
    EXPECT_FALSE(x.MIAnnotations.Checked);
    r.Top.Texts.clear();
    x.UpdateDisplay();
    for (int row = 0; row < H; ++row)
        for (int col = 0; col < W; ++col) {
            ASSERT_EQ(r.Top.Pixel(col, row), plain.Top.Pixel(col, row)) << col << "," << row;
            ASSERT_EQ(r.Bottom.Pixel(col, row), plain.Bottom.Pixel(col, row)) << col << "," << row;
        }
    EXPECT_TRUE(r.Top.Texts.empty());
    EXPECT_EQ(x.Cursors.SGDisplay.RowCount, 3);
    x.SetAnnotations(true);
    x.UpdateDisplay();
    EXPECT_EQ(x.Cursors.SGDisplay.RowCount, 7);
}

// A sample clock of 800 Hz puts a dashed line at 400 Hz over both plots, with the curves.
TEST_F(XferAnnotationsTest, NyquistLineOfTheModelsClock) {
    new ZvDController(r.model.Bench, 1.0 / 800);
    EXPECT_EQ(x.NyquistFrequencies(), std::vector<double>{400});
    x.UpdateDisplay();
    const int column = Column(400);
    EXPECT_EQ(r.Top.CountColour(NyquistGrey, column, 0, column + 1, H), 0) << "no curve yet";
    Show(DelayedIntegrator, "Open+180", ZvLoopKind::None);
    for (const platform::RasterCanvas* c : {&r.Top, &r.Bottom}) {
        const int grey = c->CountColour(NyquistGrey, column, 1, column + 1, H - 1);
        EXPECT_GT(grey, H / 2);
        EXPECT_LT(grey, H - 10);
    }
    EXPECT_TRUE(HasText(r.Top, "Nyquist 400 Hz"));
}

// Each memory is labelled with the constants it was taken with where they differ from the
// current curve's, in the legend and in the exported header.
TEST_F(XferAnnotationsTest, MemoriesAreLabelledByTheConstantsTheyDifferIn) {
    ZvConst* kvp = new ZvConst(r.model.Bench, "KVP", "", 0.72, 0, 10);
    new ZvConst(r.model.Bench, "KVI", "", 100, 0, 1000);
    ASSERT_TRUE(r.Measure());
    x.StoreToMemory(1);
    EXPECT_EQ(x.CurveLabel(1), "");
    kvp->SetValue(1.2);
    ASSERT_TRUE(r.Measure());
    x.StoreToMemory(2);
    EXPECT_EQ(x.CurveLabel(0), "");
    EXPECT_EQ(x.CurveLabel(1), "KVP 0.72");
    EXPECT_EQ(x.CurveLabel(2), "");
    x.UpdateDisplay();
    EXPECT_TRUE(HasText(r.Top, "Current"));
    EXPECT_TRUE(HasText(r.Top, "KVP 0.72"));
    EXPECT_TRUE(HasText(r.Top, "Black Trace"));

    std::ostringstream csv;
    x.WriteShownCurves(csv);
    EXPECT_EQ(csv.str().substr(0, csv.str().find('\n')),
              "Hz,Current Gain (dB),Current Phase (deg),Red Trace [KVP 0.72] Gain (dB),"
              "Red Trace [KVP 0.72] Phase (deg),Black Trace Gain (dB),Black Trace Phase (deg)");
    // A lone current curve has no legend.
    x.CBColor1.UserClick();
    x.CBColor2.UserClick();
    r.Top.Texts.clear();
    x.UpdateDisplay();
    EXPECT_FALSE(HasText(r.Top, "Current"));
}

// A 100 Hz tone in the output that the excitation does not cause: the averaged coherence
// drops there alone, and Find goes to it; a single record has no coherence to search.
TEST(XferCoherenceFind, FindsTheDipOfAnAverage) {
    RecordingSink sink;
    XferWinRig r;
    TZvXferF& x = *r.X;
    r.model.Equations = [&](double t) {
        r.U->Value = r.M->IsExciting() ? r.M->GetExcitation() : 0.0;
        r.Y->Derivative =
            (r.U->Value - r.Y->Value) / r.Tau + 0.3 * 2 * Pi * 100 * std::cos(2 * Pi * 100 * t);
    };
    const auto& types = x.CmBFindType.Items;
    EXPECT_EQ(std::count(types.begin(), types.end(), "Coherence Min"), 0);
    ASSERT_TRUE(r.Measure());
    r.ShowCurrent();
    x.SetCursorMode(1);
    x.Cursor1X = 1;
    x.Find(TZvXferF::FindCoherenceMin, 0);
    EXPECT_EQ(sink.Last(),
              "The cursor waveform has no coherence: it is not an average of records.");
    EXPECT_EQ(x.Cursor1X, 1);

    x.SetAverages(8);
    EXPECT_EQ(std::count(types.begin(), types.end(), "Coherence Min"), 1);
    ASSERT_TRUE(r.Measure());
    x.CmBFindType.SetText("Coherence Min");
    x.SBFindClick();
    EXPECT_NEAR(x.ColumnFrequency(x.Cursor1X), 100, 3);
    EXPECT_LT(x.Measurement.GetCoherenceAt(0, 100), 0.5);
    EXPECT_GT(x.Measurement.GetCoherenceAt(0, 50), 0.99);
    // A level: the first column from cursor 1 on where the coherence meets 0.9.
    x.Cursor1X = 1;
    x.CmBFindType.SetText("0.9 coh");
    x.SBFindClick();
    const double f = x.ColumnFrequency(x.Cursor1X);
    EXPECT_GT(f, 85);
    EXPECT_LT(f, 100);
    x.SetAverages(1);
    EXPECT_EQ(std::count(types.begin(), types.end(), "Coherence Min"), 0);
}

} // namespace
