// What the scope draws on its canvas: background, grid, markers, traces, cursors.

#include "support/ScopeWinRig.h"

#include "core/ZvModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Colours hold blue in the high byte and red in the low one, so 0xFF0000 is blue and 0x000080 is a
// dark red.
constexpr platform::Colour Grid = 0xC0C0C0;
constexpr platform::Colour Screen = 0xFFFFFF;
constexpr platform::Colour Black = 0x000000;
constexpr platform::Colour Blue = 0xFF0000;
constexpr platform::Colour Maroon = 0x000080;
constexpr int W = ScopeWinRig::W;
constexpr int H = ScopeWinRig::H;

// Copies a whole pixel column from top to bottom, so that a later copy can be compared with it to
// show that every pixel was restored.
std::vector<platform::Colour> Column(const platform::RasterCanvas& c, int x) {
    std::vector<platform::Colour> column;
    for (int y = 0; y < c.Height(); ++y)
        column.push_back(c.Pixel(x, y));
    return column;
}

// A trace's point at slot s is drawn as the start of the first segment leaving it; a run of
// equal points at the newest slot draws none (a line excludes its end point).
bool PointDrawn(const ZvChannel& x, const ZvChannel& y, int s, int last) {
    // Walks forward until the trace leaves the pixel of slot s. If slots 5, 6 and 7 share a pixel
    // and slot 8 does not, the segment from 7 to 8 starts there and slot 5 counts as drawn. If
    // nothing differs up to last, the result is false.
    for (int t = s; t < last; ++t) {
        if (x.XPixel(t) != x.XPixel(s) || y.YPixel(t) != y.YPixel(s)) return false;
        if (x.XPixel(t + 1) != x.XPixel(t) || y.YPixel(t + 1) != y.YPixel(t)) return true;
    }
    return false;
}

int SegmentsOfColour(const LineLog& log, platform::Colour colour) {
    int n = 0;
    for (const LineLog::Segment& s : log.Segments)
        if (s.Colour == colour) ++n;
    return n;
}

TEST(ScopeDrawing, BackgroundBorderAndGrid) {
    ScopeWinRig rig;
    rig.Scope->UpdateDisplay();
    const platform::RasterCanvas& c = rig.Canvas;
    for (int x = 0; x < W; ++x) {
        EXPECT_EQ(c.Pixel(x, 0), Grid) << x;
        EXPECT_EQ(c.Pixel(x, H - 1), Grid) << x;
    }
    // Row 80 carries the zero markers.
    for (int y = 0; y < H; ++y)
        if (y != 80) {
            EXPECT_EQ(c.Pixel(0, y), Grid) << y;
            EXPECT_EQ(c.Pixel(W - 1, y), Grid) << y;
        }
    for (int i = 1; i <= 9; ++i) {
        const int x = 20 * i;
        for (int y = 1; y < H - 1; ++y) {
            // Crossings with the horizontal grid lines are skipped, since a pixel there can come
            // from either line.
            if (y % 20 == 0) continue;
            // The centre column, i = 5, is dashed with four pixels on and two off, while the other
            // columns light every second pixel.
            const bool on = i == 5 ? y % 6 < 4 : y % 2 == 0;
            EXPECT_EQ(c.Pixel(x, y), on ? Grid : Screen) << "column " << x << " row " << y;
        }
    }
    // Row 4 of the seven inner lines is left out because it lies at 80, where the zero markers
    // are. The crossings need no exception here: the grid columns have even x, so both lines
    // expect the grid colour.
    for (int i : {1, 2, 3, 5, 6, 7}) {
        const int y = 20 * i;
        for (int x = 1; x < W - 1; ++x)
            EXPECT_EQ(c.Pixel(x, y), x % 2 == 0 ? Grid : Screen) << "row " << y << " column " << x;
    }
    EXPECT_EQ(c.Pixel(1, 1), Screen);
    EXPECT_EQ(c.Pixel(57, 33), Screen);
}

TEST(ScopeDrawing, NoGridWhenGridIsOff) {
    ScopeWinRig rig;
    rig.Scope->GridOn = false;
    rig.Scope->UpdateDisplay();
    // With the grid on, both this pixel and the next would be lit dots, since their free
    // coordinate 2 is even. That makes them a real test of GridOn.
    EXPECT_EQ(rig.Canvas.Pixel(20, 2), Screen);
    EXPECT_EQ(rig.Canvas.Pixel(2, 20), Screen);
    EXPECT_EQ(rig.Canvas.Pixel(0, 20), Grid) << "the border stays";
}

TEST(ScopeDrawing, TracesLandOnTheChannelsPixels) {
    ScopeWinRig rig;
    rig.RunToFullScreen();
    TZvScopeF& s = *rig.Scope;
    s.UpdateDisplay();
    ASSERT_EQ(s.Acquisition.ScreenStart, 0);
    ASSERT_EQ(s.Acquisition.ScreenIndex, ScopeWinRig::N - 1);
    const ZvChannel& t = *s.Acquisition.TimeChannel;
    EXPECT_EQ(t.XPixel(1), 1) << "time 0 at the left edge";
    EXPECT_NEAR(t.XPixel(51), 100, 1) << "half a screen later, the centre";
    EXPECT_NEAR(rig.Ch(0).YPixel(51), 60, 1) << "a = 5 V at 5 V/div, one division up";
    // The zero row is 80 and a division is 20 pixels, so -3 at 2 per division lies 1.5 divisions,
    // or 30 pixels, below it.
    EXPECT_EQ(rig.Ch(1).YPixel(51), 110) << "b = -3 at 2/div";
    // b is drawn last; its step from the empty first slots covers a's first points.
    int drawn = 0;
    for (int slot = 0; slot < s.Acquisition.ScreenIndex; ++slot) {
        if (slot >= 2 && PointDrawn(t, rig.Ch(0), slot, s.Acquisition.ScreenIndex)) {
            EXPECT_EQ(rig.Canvas.Pixel(t.XPixel(slot), rig.Ch(0).YPixel(slot)), Black) << slot;
            ++drawn;
        }
        if (PointDrawn(t, rig.Ch(1), slot, s.Acquisition.ScreenIndex)) {
            EXPECT_EQ(rig.Canvas.Pixel(t.XPixel(slot), rig.Ch(1).YPixel(slot)), Blue) << slot;
        }
    }
    // PointDrawn leaves some slots out, so this floor makes sure that the loop above really
    // compared most of a's trace.
    EXPECT_GT(drawn, 90);
    // The right bound is exclusive: columns 21 to 178 make 158 blue pixels, which means the flat
    // line on row 110 has no gaps.
    EXPECT_EQ(rig.Canvas.CountColour(Blue, 21, 100, 179, 120), 179 - 21) << "b is one flat line";
}

TEST(ScopeDrawing, EachTickDrawsOnlyTheNewSegments) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    s.UpdateDisplay();
    rig.Samples(10);
    rig.Canvas.Segments.clear();
    s.UpdateDisplay();
    EXPECT_EQ(rig.Canvas.Rectangles, 1) << "only the first tick drew the background";
    // Ten new samples give ten segments for each of the two traces. The log was cleared after the
    // first update, so background lines do not count.
    EXPECT_EQ(rig.Canvas.Segments.size(), 2u * 10);

    rig.Samples(5);
    rig.Canvas.Segments.clear();
    s.UpdateDisplay();
    ASSERT_EQ(rig.Canvas.Segments.size(), 2u * 5);
    const ZvChannel& t = *s.Acquisition.TimeChannel;
    const LineLog::Segment& first = rig.Canvas.Segments.front();
    // The new piece starts at slot 10, the last one already drawn, not at 11. Starting later would
    // leave a gap between the updates.
    EXPECT_EQ(first.X0, t.XPixel(10));
    EXPECT_EQ(first.Y0, rig.Ch(0).YPixel(10));
    EXPECT_EQ(first.X1, t.XPixel(11));
    EXPECT_EQ(rig.Canvas.Segments.back().X1, t.XPixel(15));
    EXPECT_EQ(s.LastDrawn, 15);

    rig.Canvas.Segments.clear();
    s.UpdateDisplay();
    EXPECT_TRUE(rig.Canvas.Segments.empty()) << "nothing new, nothing drawn";

    // A scale change repaints the background and every slot from the screen's start.
    s.EVertScale.UserType("2");
    s.EVertScale.UserExit();
    rig.Canvas.Segments.clear();
    s.UpdateDisplay();
    EXPECT_EQ(rig.Canvas.Rectangles, 2);
    int traceB = 0;
    // Blue segments also include b's zero markers and its first step, so only flat ones at b's
    // settled row are counted. Slots 0 to 15 give 15 segments; the first two are not at that row,
    // which leaves 13.
    for (const LineLog::Segment& seg : rig.Canvas.Segments)
        if (seg.Colour == Blue && seg.Y0 == rig.Ch(1).YPixel(5) && seg.Y1 == seg.Y0) ++traceB;
    EXPECT_EQ(traceB, 13) << "slots 0 to 15; the sample at time 0 precedes the equations";
}

TEST(ScopeDrawing, ZeroMarkersInterleaveByRank) {
    ScopeWinRig rig;
    rig.Scope->UpdateDisplay();
    const platform::RasterCanvas& c = rig.Canvas;
    // Each marker dash is 16 pixels long and repeats every 32. The dashes of b start 4 pixels
    // after those of a and are drawn over them, so a keeps columns 0 to 3 and b takes 4 to 19.
    // Once b's zero moves away, a's full dash from 0 to 15 appears.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(c.Pixel(x, 80), Black) << x;
    for (int x = 4; x < 20; ++x)
        EXPECT_EQ(c.Pixel(x, 80), Blue) << x;
    for (int x = 32; x < 36; ++x)
        EXPECT_EQ(c.Pixel(x, 80), Black) << x;
    for (int x = 36; x < 52; ++x)
        EXPECT_EQ(c.Pixel(x, 80), Blue) << x;

    // b's zero moves one division up with an offset of one scale.
    rig.Scope->CmBVertChan.UserSelect(1);
    rig.Scope->EVertOffset.UserType("2");
    // Pressing Enter applies the edit just as leaving it does elsewhere in these tests.
    rig.Scope->EVertOffset.UserEnter();
    rig.Scope->UpdateDisplay();
    for (int x = 4; x < 20; ++x)
        EXPECT_EQ(c.Pixel(x, 60), Blue) << x;
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(c.Pixel(x, 80), Black) << x;
}

TEST(ScopeDrawing, TriggerMarkerWhereTheTriggerIsAndOnlyWhenItMatters) {
    struct Case {
        const char* what;
        bool drawn;
        platform::Colour colour;
        std::function<void(TZvScopeF&)> set;
    };
    // The marker needs a source with a level, so time as source has none, nor do continuous and
    // X-Y mode. Roll mode removes it in auto mode but not in normal mode.
    const std::vector<Case> cases = {
        {"auto", true, Black, [](TZvScopeF&) {}},
        {"normal with roll", true, Black,
         [](TZvScopeF& s) {
             s.SetNormalMode();
             s.SetRollMode(true);
         }},
        {"source b", true, Blue,
         [](TZvScopeF& s) {
             s.SetTriggerChannel("b");
             s.SetTriggerLevel(5);
         }},
        {"auto with roll", false, Black, [](TZvScopeF& s) { s.SetRollMode(true); }},
        {"continuous", false, Black, [](TZvScopeF& s) { s.SetContinuousMode(); }},
        {"time source", false, Black, [](TZvScopeF& s) { s.SetTriggerChannel("Time"); }},
        {"x-y mode", false, Black, [](TZvScopeF& s) { s.CmBHorizChan.UserSelect(1); }},
    };
    for (const Case& c : cases) {
        ScopeWinRig rig;
        // The level is set before the case's own changes, so the case with source b can replace it
        // with 5.
        rig.Scope->SetTriggerLevel(2.5);
        c.set(*rig.Scope);
        rig.Scope->UpdateDisplay();
        // Tip at column 20 * 200 / 100 - 1 = 39; a's level 2.5 at 5/div is half a division up
        // (row 70), b's level 5 at 2/div two and a half (row 30).
        const int x = 39;
        // The case's colour also tells which channel is the source, and so which row the tip must
        // be on.
        const int y = c.colour == Blue ? 30 : 70;
        std::vector<std::pair<int, int>> pixels;
        for (int k = 0; k < 4; ++k) {
            // The marker is a triangle pointing right: two diagonals and a left edge at column 35.
            // It covers rows 66 to 74 for a and 26 to 34 for b, clear of the zero markers on row
            // 80, so a matching colour can only be the marker's.
            pixels.push_back({x - 4 + k, y + 4 - k});
            pixels.push_back({x - k, y - k});
        }
        for (int row = y - 4; row < y + 4; ++row)
            pixels.push_back({x - 4, row});
        for (auto [px, py] : pixels)
            EXPECT_EQ(rig.Canvas.Pixel(px, py) == c.colour, c.drawn)
                << c.what << " at " << px << "," << py;
    }
}

TEST(ScopeDrawing, CursorLinesInTimeModeOnly) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    s.SBTwoCursors.UserClick();
    s.Cursor1X = 50;
    s.Cursor2X = 150;
    s.UpdateDisplay();
    // Row 80's zero markers are drawn over the cursors.
    for (int y = 0; y < H; ++y) {
        if (y != 80) {
            EXPECT_EQ(rig.Canvas.Pixel(50, y), Maroon) << y;
        }
    }
    // Cursor 1 runs over the full height, while cursor 2 stops one row short at the top. Row 80
    // needs no exception for column 150, because the marker dashes there end at 147 and begin
    // again at 160.
    EXPECT_NE(rig.Canvas.Pixel(150, 0), 0x808000u) << "cursor 2 leaves the top row";
    for (int y = 1; y < H - 1; ++y)
        EXPECT_EQ(rig.Canvas.Pixel(150, y), 0x808000u) << y;

    s.CmBHorizChan.UserSelect(1);
    s.UpdateDisplay();
    EXPECT_EQ(rig.Canvas.CountColour(Maroon, 0, 0, W, H), 0);
    EXPECT_EQ(rig.Canvas.CountColour(0x808000, 0, 0, W, H), 0);
    // Column 2 is even and so a lit dot of the grid's centre row. In time mode a's zero marker
    // would cover it in black.
    EXPECT_EQ(rig.Canvas.Pixel(2, 80), Grid) << "no zero markers either";
}

TEST(ScopeDrawing, XYModeTracesAgainstTheXChannel) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    s.CmBHorizChan.UserSelect(1);
    ASSERT_TRUE(s.Acquisition.XYMode);
    rig.RunToFullScreen();
    s.UpdateDisplay();
    const ZvChannel& x = rig.Ch(0);
    // In X-Y mode zero volts is at the centre column 100, so one division adds 20 pixels. Channel
    // a is plotted against itself here, and b against a.
    EXPECT_NEAR(x.XPixel(51), 120, 1) << "a = 5 V at 5 V/div, one division right of the centre";
    int drawn = 0;
    for (int slot = 2; slot < s.Acquisition.ScreenIndex; ++slot) {
        if (PointDrawn(x, rig.Ch(0), slot, s.Acquisition.ScreenIndex)) {
            EXPECT_EQ(rig.Canvas.Pixel(x.XPixel(slot), rig.Ch(0).YPixel(slot)), Black) << slot;
            ++drawn;
        }
        if (PointDrawn(x, rig.Ch(1), slot, s.Acquisition.ScreenIndex)) {
            EXPECT_EQ(rig.Canvas.Pixel(x.XPixel(slot), rig.Ch(1).YPixel(slot)), Blue) << slot;
        }
    }
    EXPECT_GT(drawn, 30);
    EXPECT_EQ(rig.Canvas.CountColour(Blue, 101, 100, 139, 120), 38) << "b against a, flat";
}

TEST(ScopeDrawing, RubberBandIsExclusiveOrAndErasesItself) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    s.SBOneCursor.UserClick();
    s.UpdateDisplay();
    // Both columns are saved before any band is drawn: 90 lies off the grid and 60 on a grid line,
    // so erasing is tested over both kinds of background.
    const auto before90 = Column(rig.Canvas, 90);
    const auto before60 = Column(rig.Canvas, 60);

    s.PBScreenMouseDown(TZvScopeF::MouseButton::Left, 90, 5);
    EXPECT_EQ(rig.Canvas.Pixel(90, 0), 0xC0C0C0u ^ 0x808080u) << "gray xor the border";
    EXPECT_EQ(rig.Canvas.Pixel(90, 2), 0xFFFFFFu ^ 0x808080u) << "gray xor the screen";
    EXPECT_EQ(rig.Canvas.Pixel(90, 1), Screen) << "dotted";
    // Moving draws the band at 90 a second time, which cancels the exclusive-or, and then draws it
    // at 60. Erasing fails if anything repaints the column between the two passes.
    s.PBScreenMouseMove(60, 5);
    EXPECT_EQ(Column(rig.Canvas, 90), before90) << "drawn twice, gone";
    EXPECT_EQ(rig.Canvas.Pixel(60, 2), 0xC0C0C0u ^ 0x808080u) << "over a grid column";
    s.PBScreenMouseMove(90, 7);
    EXPECT_EQ(Column(rig.Canvas, 60), before60);
    EXPECT_NE(Column(rig.Canvas, 90), before90);

    s.PBScreenMouseUp(TZvScopeF::MouseButton::Left, 90, 5);
    EXPECT_TRUE(s.Redraw);
    s.UpdateDisplay();
    // Here the whole column can be checked, row 80 included, because column 90 falls in the gap
    // between marker dashes, from 84 to 95.
    for (int y = 0; y < H; ++y)
        EXPECT_EQ(rig.Canvas.Pixel(90, y), Maroon) << y;
    EXPECT_NE(rig.Canvas.Pixel(10, 1), Maroon) << "the old column is repainted";
}

TEST(ScopeDrawing, NullCanvasDrawsNothingAndANewOneGetsEverything) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    s.UpdateDisplay();
    s.SetCanvas(nullptr);
    rig.Samples(10);
    const int rectangles = rig.Canvas.Rectangles;
    rig.Canvas.Segments.clear();
    s.UpdateDisplay();
    EXPECT_TRUE(rig.Canvas.Segments.empty());
    // LastDrawn advances even with no canvas, so a new canvas cannot rely on it to know what is
    // missing; SetCanvas has to lead to a full repaint.
    EXPECT_EQ(s.LastDrawn, s.Acquisition.ScreenIndex) << "the bookkeeping goes on";

    LineLog other(300, 240);
    s.SetCanvas(&other);
    EXPECT_EQ(s.ScreenWidth, 300);
    EXPECT_EQ(s.Acquisition.TimeChannel->ScreenHeight, 240);
    EXPECT_EQ(s.Acquisition.AcquireState, ScopeAcquisition::WaitingForTrigger)
        << "a resize restarts the timebase";
    s.UpdateDisplay();
    EXPECT_EQ(other.Rectangles, 1);
    EXPECT_EQ(rig.Canvas.Rectangles, rectangles);
    EXPECT_EQ(SegmentsOfColour(other, Blue),
              10 + s.Acquisition.ScreenIndex - s.Acquisition.ScreenStart)
        << "b's ten zero dashes across 300 pixels, then its whole trace";
}

TEST(ScopeDrawing, MissingHorizontalChannelDrawsNoTraces) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    s.UpdateDisplay();
    rig.Samples(5);
    // With its mapping switched off, the time channel no longer serves as the horizontal one. The
    // five samples above give the update something to draw, so the empty log shows that it
    // stopped.
    s.Acquisition.TimeChannel->XMapped = false;
    rig.Canvas.Segments.clear();
    s.UpdateDisplay();
    EXPECT_TRUE(rig.Canvas.Segments.empty());
    EXPECT_EQ(rig.Sink.Texts(), std::vector<std::string>{"Internal Error: No Horiz Channel"});
}

TEST(ScopeDrawing, MoreThanEightShowingChannelsIsFatal) {
    // The sink records messages and counts terminations, so the test can check the fatal path and
    // still run to its end.
    RecordingSink sink;
    TestModel model;
    for (int i = 0; i < 9; ++i) {
        std::string name = "v";
        name += std::to_string(i);
        new ZvVar(model.Bench, name, "", 1, 0, 1.0, true, false);
    }
    LineLog canvas(200, 160);
    auto window =
        std::make_unique<TZvScopeF>(*new ScopeAcquisition(model.Bench, nullptr, 101, 202), nullptr);
    TZvScopeF* scope = window.get();
    scope->SetCanvas(&canvas);
    EXPECT_FALSE(scope->Acquisition.Channels[8]->Showing) << "the ninth is hidden at construction";
    scope->UpdateDisplay();
    // Showing the channel directly gets past the limit of eight applied at construction. The two
    // advances that follow supply new segments, so an empty log proves that the traces were
    // refused.
    scope->Acquisition.Channels[8]->Show();
    model.Advance();
    model.Advance();
    canvas.Segments.clear();
    scope->UpdateDisplay();
    EXPECT_EQ(sink.Texts(),
              std::vector<std::string>{"Internal Error: Too many displayed channels"});
    EXPECT_EQ(sink.Terminations, 1);
    EXPECT_TRUE(canvas.Segments.empty());
}

} // namespace
