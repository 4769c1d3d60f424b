// The pixel rules of the scope's screen furniture, as pure functions.

#include "windows/scope/ZvScopeGeometry.h"

#include <gtest/gtest.h>

namespace {

// The screen has ten divisions across and eight down. Truncation happens after multiplying: 203 x
// 3 / 10 = 60.9 gives 60, and 163 x 7 / 8 = 142.6 gives 142.
TEST(ScopeGeometry, GridLinesAtTheDivisions) {
    EXPECT_EQ(GridColumn(200, 1), 20);
    EXPECT_EQ(GridColumn(200, 5), 100);
    EXPECT_EQ(GridColumn(203, 3), 60) << "integer division";
    EXPECT_EQ(GridRow(160, 4), 80);
    EXPECT_EQ(GridRow(163, 7), 142);
}

TEST(ScopeGeometry, TriggerMarkerColumn) {
    struct Case {
        double position;
        int width, x;
    };
    // The position is a percentage cut to a whole number first: 10.7 becomes 10, and 10 x 200 /
    // 100 - 1 = 19. Results below 3 are raised to 3.
    for (const Case& c : {Case{0, 200, 3}, Case{1, 200, 3}, Case{20, 200, 39}, Case{10.7, 200, 19},
                          Case{50, 333, 165}, Case{100, 200, 199}, Case{100, 333, 332}})
        EXPECT_EQ(TriggerMarkerX(c.position, c.width), c.x) << c.position << " " << c.width;
}

TEST(ScopeGeometry, TriggerMarkerRowFollowsTheSourceScaleAndStaysOnScreen) {
    struct Case {
        double level, offset, scale;
        int y;
    };
    // The row is 80 - (level + offset) / scale x 20, truncated and held within 0 to 159. A
    // negative scale flips the direction: 1 at -5 gives 84.
    for (const Case& c :
         {Case{0, 0, 5, 80}, Case{2.5, 0, 5, 70}, Case{2.5, -2.5, 5, 80}, Case{-1, 0, 2, 90},
          Case{0.1, 0, 5, 79}, Case{100, 0, 5, 0}, Case{-100, 0, 5, 159}, Case{1, 0, -5, 84}})
        EXPECT_EQ(TriggerMarkerY(c.level, c.offset, c.scale, 160), c.y) << c.level;
}

TEST(ScopeGeometry, ZeroRowIsOffTheScreenWhenTheZeroIs) {
    EXPECT_EQ(ZeroRow(0, 5, 160), 80);
    EXPECT_EQ(ZeroRow(2, 2, 160), 60);
    EXPECT_EQ(ZeroRow(-1, 2, 160), 90);
    EXPECT_EQ(ZeroRow(0.1, 5, 160), 79) << "truncated";
    // Unlike the trigger marker, a zero beyond the screen stops one row outside it, at -1 or 160.
    EXPECT_EQ(ZeroRow(1000, 1, 160), -1);
    EXPECT_EQ(ZeroRow(-1000, 1, 160), 160);
}

TEST(ScopeGeometry, ScalePanelHeight) {
    EXPECT_EQ(ScalePanelHeight(8, 1, 96), 48) << "8 points x 4.5 lines at 96 dpi";
    EXPECT_EQ(ScalePanelHeight(8, 3, 96), 69);
    EXPECT_EQ(ScalePanelHeight(10, 0, 120), 58);
}

} // namespace
