// The scope's and the analyzer's axis strips, drawn headless: every number sits on its grid
// line and reads the value the plot has there, and no two texts overlap, for awkward scales.

#include "instruments/xfer/BodeAxes.h"
#include "windows/scope/ZvScopeGeometry.h"

#include "support/ScopeWinRig.h"
#include "support/XferWinRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The tests take a text of n characters to be 7n pixels wide and 13 high. These sizes must match
// the raster canvas's own, or the exact positions expected below shift.
constexpr int CellWidth = 7;
constexpr int CellHeight = 13;

// The value a label reads, its metric prefix included; false for a text that is no number.
bool ReadNumber(const std::string& text, double& v) {
    // strtod stops at the first character that is not part of the number, and what follows must be
    // exactly one of the prefixes. "20k" gives 20 and "k", so 20000; "dB" gives no number at all.
    // Case matters: "m" is a thousandth, "M" a million.
    char* end = nullptr;
    v = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return false;
    const std::string prefix(end);
    const std::pair<const char*, double> prefixes[] = {{"", 1},     {"k", 1e3},  {"M", 1e6},
                                                       {"G", 1e9},  {"m", 1e-3}, {"u", 1e-6},
                                                       {"n", 1e-9}, {"T", 1e12}, {"p", 1e-12}};
    for (const auto& [symbol, factor] : prefixes)
        if (prefix == symbol) {
            v *= factor;
            return true;
        }
    return false;
}

using Texts = std::vector<platform::RasterCanvas::Text>;

// No two texts share a pixel, and every text lies inside the canvas.
void ExpectApart(const platform::RasterCanvas& c, const std::string& what) {
    const Texts& t = c.Texts;
    // Each text is checked against the canvas edges and then against the later ones only, so a
    // pair is compared once.
    for (std::size_t i = 0; i < t.size(); ++i) {
        const int w = CellWidth * static_cast<int>(t[i].Value.size());
        EXPECT_GE(t[i].X, 0) << what << " " << t[i].Value;
        EXPECT_GE(t[i].Y, 0) << what << " " << t[i].Value;
        EXPECT_LE(t[i].X + w, c.Width()) << what << " " << t[i].Value;
        EXPECT_LE(t[i].Y + CellHeight, c.Height()) << what << " " << t[i].Value;
        for (std::size_t j = i + 1; j < t.size(); ++j) {
            const int v = CellWidth * static_cast<int>(t[j].Value.size());
            // Boxes may touch: a text of two characters at X 10 covers columns 10 to 23, and a
            // neighbour at 24 still counts as apart. Being clear in one direction is enough.
            const bool apart = t[i].X + w <= t[j].X || t[j].X + v <= t[i].X ||
                               t[i].Y + CellHeight <= t[j].Y || t[j].Y + CellHeight <= t[i].Y;
            EXPECT_TRUE(apart) << what << ": " << t[i].Value << " and " << t[j].Value;
        }
    }
}

// A vertical strip's number at row centre reads value(row) for the grid line it is centred
// on; a label held inside the strip at either end belongs to the line at that end.
template <class LineValue>
int ExpectOnRows(const Texts& texts, const std::vector<int>& rows, int height, double tolerance,
                 LineValue&& value, const std::string& what) {
    // Units and other texts that are no number are skipped. The count goes back to the caller,
    // since a strip without numbers would otherwise pass unnoticed.
    int numbers = 0;
    for (const auto& t : texts) {
        double v;
        if (!ReadNumber(t.Value, v)) continue;
        ++numbers;
        bool found = false;
        for (std::size_t i = 0; i < rows.size() && !found; ++i) {
            // A label's top is its row less 6, held between 0 and height - 13. At height 160, row
            // 80 gives 74, row 3 gives 0 and row 158 gives 147. If two rows end up with the same
            // top, the first is the one compared.
            const int top = std::clamp(rows[i] - CellHeight / 2, 0, height - CellHeight);
            if (t.Y != top) continue;
            found = true;
            EXPECT_NEAR(v, value(static_cast<int>(i)), tolerance) << what << " " << t.Value;
        }
        EXPECT_TRUE(found) << what << ": " << t.Value << " at row " << t.Y;
    }
    return numbers;
}

TEST(AxisStrips, AnalyzerValuesSitOnTheDivisionLines) {
    struct Case {
        double scale, offset;
        int height;
        bool phase;
    };
    // The scales run from thousandths to millions, and the heights go down to 40 pixels, where
    // four labels of 13 pixels no longer fit one above the other.
    const Case cases[] = {
        {20, 0, 200, false},  {0.001, 0.0005, 200, false}, {1e6, 3e6, 160, false},
        {20, 0, 40, false},   {7.5, -2.5, 123, true},      {90, 0, 300, true},
        {45, 12.5, 61, true},
    };
    for (const Case& c : cases) {
        XferWinRig rig;
        TZvXferF& x = *rig.X;
        (c.phase ? x.Measurement.PhaseScale : x.Measurement.GainScale) = c.scale;
        (c.phase ? x.Measurement.PhaseOffset : x.Measurement.GainOffset) = c.offset;
        // The width of 80 only serves for asking the breadth at the right height. The strip is
        // then cut to that breadth before drawing, so ExpectApart also shows whether the breadth
        // was enough for the longest label.
        platform::RasterCanvas strip(80, c.height);
        const int breadth = x.ValueStripBreadth(strip, c.phase);
        strip.Resize(breadth, c.height);
        x.DrawValueStrip(strip, c.phase, false);
        const std::string what = std::to_string(c.scale) + " " + std::to_string(c.offset) + " " +
                                 std::to_string(c.height);
        ExpectApart(strip, what);
        std::vector<int> rows;
        for (int i = 1; i <= 4; ++i)
            rows.push_back(BodeAxes::DivisionRow(i, c.height, 4));
        // Index 0 is division 1, which lies one scale above the line reading -offset. With scale
        // 7.5 and offset -2.5 the four rows read 10, 2.5, -5 and -12.5. The tolerance grows with
        // the scale, so tiny and huge scales are judged alike.
        const int numbers = ExpectOnRows(
            strip.Texts, rows, c.height, c.scale * 1e-9,
            [&](int i) { return (1 - i) * c.scale - c.offset; }, what);
        // Four labels need 52 pixels; a lower strip may drop labels but must keep at least one
        // number.
        EXPECT_GE(numbers, c.height >= 4 * CellHeight ? 2 : 1) << what;
        ASSERT_FALSE(strip.Texts.empty());
        EXPECT_EQ(strip.Texts.front().Value, c.phase ? "deg" : "dB") << what;
        // Right-aligned against the plot, leaving room for the tick marks.
        for (const auto& t : strip.Texts)
            EXPECT_LE(t.X + CellWidth * static_cast<int>(t.Value.size()), breadth - 3) << what;
    }
}

TEST(AxisStrips, FrequenciesSitOnTheirGridColumns) {
    struct Case {
        double fMin, fMax;
        int width, left;
    };
    // Two cases force labels out. Between 100 and 150 Hz there is no 1, 2 or 5 times a power of
    // ten, so only "Hz" can stand there. From 10 Hz to 1 MHz in 60 pixels a decade gets 12 pixels,
    // less than the 21 of a three-character label.
    const Case cases[] = {
        {1, 1000, 300, 0},  {2, 500, 400, 37}, {0.01, 1e5, 120, 20},
        {100, 150, 300, 0}, {10, 1e6, 60, 5},
    };
    for (const Case& c : cases) {
        XferWinRig rig;
        TZvXferF& x = *rig.X;
        // The plot has the case's width and the strip is wider by left, so every expected column
        // is the plot's column moved right by left.
        platform::RasterCanvas plot(c.width, 100);
        x.PBScreen.Canvas = &plot;
        x.SetSplit(false);
        x.Measurement.FreqMin = c.fMin;
        x.Measurement.FreqMax = c.fMax;
        platform::RasterCanvas strip(c.left + c.width, 20);
        x.DrawFrequencyStrip(strip, c.left);
        const std::string what = std::to_string(c.fMin) + " " + std::to_string(c.width);
        ExpectApart(strip, what);
        ASSERT_FALSE(strip.Texts.empty()) << what;
        for (const auto& t : strip.Texts) {
            double f;
            if (!ReadNumber(t.Value, f)) {
                EXPECT_EQ(t.Value, "Hz") << what;
                continue;
            }
            const int w = CellWidth * static_cast<int>(t.Value.size());
            const int column = c.left + BodeAxes::FrequencyColumn(f, c.fMin, c.fMax, c.width);
            // A label is centred on its column unless an edge of the strip holds it back: one 14
            // pixels wide for column 137 starts at 130, and for column 3 at 0.
            EXPECT_EQ(t.X, std::clamp(column - w / 2, 0, strip.Width() - w)) << what << t.Value;
            // 1, 2 or 5 times a power of ten, inside the axis.
            const double m = f / std::pow(10.0, std::floor(std::log10(f) + 1e-9));
            // For 500 Hz the power is 100 and m is 5. The small amount added to the logarithm
            // keeps a power of ten whose logarithm comes out just below a whole number from giving
            // an m of 10 instead of 1.
            EXPECT_TRUE(std::fabs(m - 1) < 1e-9 || std::fabs(m - 2) < 1e-9 ||
                        std::fabs(m - 5) < 1e-9)
                << what << " " << t.Value;
            // The limits themselves are excluded, so an axis from 1 to 1000 Hz has no number at
            // either end.
            EXPECT_GT(f, c.fMin) << what;
            EXPECT_LT(f, c.fMax) << what;
        }
    }
}

TEST(AxisStrips, ScopeValuesInEachChannelsColourOnItsDivisions) {
    struct Case {
        double scaleA, offsetA;
        int height;
    };
    const Case cases[] = {{5, 0, 160}, {0.002, 0.0013, 300}, {2e4, -7e4, 160}, {5, 0, 50}};
    for (const Case& c : cases) {
        ScopeWinRig rig;
        TZvScopeF& s = *rig.Scope;
        // The window gets the case's height first, so that the breadth and the drawing both work
        // from the same height as the strip.
        s.FormResize(ScopeWinRig::W, c.height);
        rig.Ch(0).SetYScale(c.scaleA);
        rig.Ch(0).SetYOffset(c.offsetA);
        platform::RasterCanvas strip(10, c.height);
        strip.Resize(s.ValueStripBreadth(strip), c.height);
        s.DrawValueStrip(strip);
        const std::string what = std::to_string(c.scaleA) + " " + std::to_string(c.height);
        ExpectApart(strip, what);
        std::vector<int> rows;
        for (int i = 1; i <= 8; ++i)
            rows.push_back(GridRow(c.height, i));
        // Channel a in black with its units, then b in blue; b has no units.
        Texts a, b;
        // Whatever is not in the first channel's colour goes to b. A text in a third colour, such
        // as one for the hidden channel, therefore fails the colour check on b below.
        for (const auto& t : strip.Texts)
            (t.Ink == static_cast<platform::Colour>(s.ColourTable[0].Colour) ? a : b).push_back(t);
        // The checks below use the first text of both lists, so the test stops here if either is
        // empty.
        ASSERT_FALSE(a.empty() || b.empty()) << what;
        EXPECT_EQ(a.front().Value, "V") << what;
        for (const auto& t : b)
            EXPECT_EQ(t.Ink, static_cast<platform::Colour>(s.ColourTable[1].Colour)) << what;
        // Index 3 is grid row 4, the line that reads -offset. With scale 20000 and offset -70000
        // it reads 70000, and row 1, three divisions higher, reads 130000.
        ExpectOnRows(
            a, rows, c.height, c.scaleA * 1e-9,
            [&](int i) { return (3 - i) * c.scaleA - c.offsetA; }, what);
        // Channel b keeps its scale of 2 and no offset in every case, so its rows run from 6 down
        // to -8 whatever is done to channel a.
        ExpectOnRows(
            b, rows, c.height, 1e-9, [&](int i) { return (3 - i) * 2.0; }, what);
        // a's column lies left of b's.
        for (const auto& t : a)
            EXPECT_LT(t.X, b.front().X) << what;
    }
}

TEST(AxisStrips, ScopeTimeCountsFromTheTrigger) {
    struct Case {
        double position;
        bool triggered;
        int width;
    };
    // A position of 12.5 puts the trigger between two grid lines, and the width of 90 leaves 9
    // pixels a division, too few for a label on each line.
    const Case cases[] = {{20, true, 400}, {12.5, true, 400}, {20, false, 400}, {50, true, 90}};
    for (const Case& c : cases) {
        ScopeWinRig rig;
        TZvScopeF& s = *rig.Scope;
        s.FormResize(c.width, ScopeWinRig::H);
        s.SetTriggerChannel("a");
        if (c.triggered)
            s.SetNormalMode();
        else
            s.SetContinuousMode();
        s.SetTriggerPosition(c.position);
        // The zero point chosen below rests on this: only with the marker shown are times counted
        // from the trigger.
        ASSERT_EQ(s.ShowsTriggerMarker(), c.triggered);
        const double perDivision = s.Acquisition.TimeChannel->XScale;
        // Text sizes are the headless canvas's whatever its size.
        const platform::RasterCanvas metrics(1, 1);
        platform::RasterCanvas strip(c.width, s.TimeStripBreadth(metrics));
        s.DrawTimeStrip(strip);
        const std::string what = std::to_string(c.position) + " " + std::to_string(c.width);
        ExpectApart(strip, what);
        // The position is a percentage of ten divisions, so 12.5 puts zero at division 1.25. At
        // 0.01 s per division the line of division 2 then reads 7.5 ms, and 0.75 + 1.25 gives back
        // 2. Without a trigger, time counts from the left edge.
        const double zero = c.triggered ? c.position / 10 : 0;
        int numbers = 0;
        for (const auto& t : strip.Texts) {
            double v;
            if (!ReadNumber(t.Value, v)) continue;
            ++numbers;
            const int w = CellWidth * static_cast<int>(t.Value.size());
            // The division whose column the text is centred on.
            const double division = v / perDivision + zero;
            const int i = static_cast<int>(std::lround(division));
            EXPECT_NEAR(division, i, 1e-6) << what << " " << t.Value;
            EXPECT_EQ(t.X, std::clamp(GridColumn(c.width, i) - w / 2, 0, c.width - w))
                << what << " " << t.Value;
        }
        EXPECT_GE(numbers, 2) << what;
    }
}

// The texts come in drawing order and without their positions, so comparing two lists compares
// what the strips say, not where they say it.
std::vector<std::string> Values(const platform::RasterCanvas& c) {
    std::vector<std::string> v;
    for (const auto& t : c.Texts)
        v.push_back(t.Value);
    return v;
}

// The window's strips show what a fresh drawing would: scales at once, the trigger's place from
// the screen it starts; a screen that changes neither leaves them be.
TEST(AxisStrips, ScopeStripsFollowTheScalesAndTheTriggersNextScreen) {
    ScopeWinRig rig;
    // The rig's usual ramp would cross a trigger level at most once. A sine repeats every 20 ms,
    // so normal mode can start one screen after another.
    rig.WaveA = [](double t) { return std::sin(2 * std::numbers::pi * 50 * t); };
    TZvScopeF& s = *rig.Scope;
    platform::RasterCanvas value(60, ScopeWinRig::H), time(ScopeWinRig::W, 20);
    s.PBValueAxis.Canvas = &value;
    s.PBTimeAxis.Canvas = &time;
    s.SetTriggerChannel("a");
    s.SetNormalMode();
    s.SetTriggerPosition(20);
    s.UpdateDisplay();
    // The new canvas has the same size as the window's own strip, 60 pixels wide for values or 20
    // high for time, so both have the same room for labels.
    const auto fresh = [&s](bool vertical) {
        platform::RasterCanvas c(vertical ? 60 : ScopeWinRig::W, vertical ? ScopeWinRig::H : 20);
        vertical ? s.DrawValueStrip(c) : s.DrawTimeStrip(c);
        return Values(c);
    };
    // Returns without advancing if ScreenRestarted is already set. A failed ASSERT leaves only
    // this lambda, and the test itself goes on.
    const auto nextScreen = [&] {
        for (int i = 0; i < 100000 && !s.Acquisition.ScreenRestarted; ++i)
            rig.Model.Advance();
        ASSERT_TRUE(s.Acquisition.ScreenRestarted);
    };
    const std::vector<std::string> at20 = Values(time);
    ASSERT_EQ(at20, fresh(false));

    s.SetTriggerPosition(50);
    // With the old texts gone, whatever the list holds after the update was drawn for the new
    // position. Moving the trigger from 20 to 50 percent shifts zero from division 2 to division
    // 5, so the numbers must differ.
    time.Texts.clear();
    nextScreen();
    s.UpdateDisplay();
    EXPECT_NE(Values(time), at20);
    EXPECT_EQ(Values(time), fresh(false));

    // Any redraw would fill these lists again, so finding both still empty after a new screen
    // shows that neither strip was drawn.
    value.Texts.clear();
    time.Texts.clear();
    nextScreen();
    s.UpdateDisplay();
    EXPECT_TRUE(value.Texts.empty() && time.Texts.empty()) << "nothing they show changed";

    // No new screen is awaited here: a changed scale must show at the very next update, unlike the
    // trigger position above.
    s.EVertScale.UserType("0.5");
    s.EVertScale.UserExit();
    s.UpdateDisplay();
    EXPECT_EQ(Values(value), fresh(true));
}

TEST(AxisStrips, ScopeXYModeLabelsTheXChannel) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    // Selecting this entry makes channel a the horizontal axis; the assertion confirms the mode
    // before anything is drawn.
    s.CmBHorizChan.UserSelect(1);
    ASSERT_TRUE(s.Acquisition.XYMode);
    ZvChannel& x = rig.Ch(0);
    x.SetXOffset(1.5);
    const platform::RasterCanvas metrics(1, 1);
    platform::RasterCanvas strip(ScopeWinRig::W, s.TimeStripBreadth(metrics));
    s.DrawTimeStrip(strip);
    ExpectApart(strip, "X-Y");
    int numbers = 0;
    for (const auto& t : strip.Texts) {
        EXPECT_EQ(t.Ink, static_cast<platform::Colour>(s.ColourTable[0].Colour)) << t.Value;
        double v;
        if (!ReadNumber(t.Value, v)) {
            EXPECT_EQ(t.Value, "V");
            continue;
        }
        ++numbers;
        // Division 5 is the middle of the screen, where the channel reads -XOffset, here -1.5. If
        // XScale were 5, a label of 3.5 would belong to (3.5 + 1.5) / 5 + 5 = 6, one division to
        // the right.
        const double division = (v + x.XOffset) / x.XScale + 5;
        const int i = static_cast<int>(std::lround(division));
        EXPECT_NEAR(division, i, 1e-9) << t.Value;
        const int w = CellWidth * static_cast<int>(t.Value.size());
        EXPECT_EQ(t.X, std::clamp(GridColumn(ScopeWinRig::W, i) - w / 2, 0, ScopeWinRig::W - w))
            << t.Value;
    }
    // The loop passes on a strip with only its unit, so this makes sure that enough numbers were
    // really checked.
    EXPECT_GE(numbers, 3);
}

} // namespace
