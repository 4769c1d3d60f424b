// The analyzer plots' value-to-pixel arithmetic against values worked out by hand.

#include "instruments/xfer/BodeAxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace BodeAxes;

TEST(XferAxes, FrequencyColumnsOnALogAxis) {
    struct Case {
        double f;
        int column;
    };
    // 1 Hz to 1000 Hz across 300 columns: 100 columns per decade.
    const Case cases[] = {
        {1, 0},     {2, 30},    {3, 47},   {20, 130}, {200, 230},  {300, 247},
        {999, 299}, {0.5, -30}, {0.9, -4}, {0.99, 0}, {2000, 330},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrequencyColumn(c.f, 1, 1000, 300), c.column) << c.f;
    // From 2 Hz to 500 Hz across 400 columns.
    EXPECT_EQ(FrequencyColumn(50, 2, 500, 400), 233);
}

TEST(XferAxes, ColumnsBackToFrequencies) {
    EXPECT_DOUBLE_EQ(ColumnFrequency(0, 1, 1000, 300), 1);
    EXPECT_NEAR(ColumnFrequency(150, 1, 1000, 300), std::sqrt(1000.0), 1e-9);
    EXPECT_NEAR(ColumnFrequency(200, 1, 1000, 300), 100, 1e-9);
    EXPECT_NEAR(ColumnFrequency(300, 2, 500, 300), 500, 1e-9);
}

TEST(XferAxes, ValueRowsAroundTheMiddle) {
    struct Case {
        double v, offset, scale;
        int height;
        int row;
    };
    const Case cases[] = {
        // 20 dB/div on 200 rows: +40 dB at the top, -40 dB at the bottom.
        {0, 0, 20, 200, 100},
        {40, 0, 20, 200, 0},
        {-40, 0, 20, 200, 200},
        {10, 0, 20, 200, 75},
        // A positive offset moves the curve up.
        {5, 20, 20, 200, 37},
        {-90, 0, 90, 200, 150},
        // 201 rows: 50 per division, middle row 100.
        {-13, 0, 20, 201, 132},
        // Off the plot: truncated toward zero, not clamped.
        {100, 0, 20, 200, -150},
        {40.2, 0, 20, 200, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueRow(c.v, c.offset, c.scale, c.height, 4), c.row)
            << c.v << " " << c.offset << " " << c.height;
    EXPECT_EQ(ValueRow(1e300, 0, 1e-300, 200, 4), -1000000000) << "held in an int's range";
    // Inside a plot's frame, as the curves are drawn: beyond it on the frame's rows, and a NaN
    // on the bottom one, as the scope puts it.
    const AxisMap inside = ValueRows(0, 20, 200, 4, 1, 198);
    EXPECT_EQ(inside.Pixel(1e300), 1);
    EXPECT_EQ(inside.Pixel(-std::numeric_limits<double>::infinity()), 198);
    EXPECT_EQ(inside.Pixel(std::numeric_limits<double>::quiet_NaN()), 198);
}

TEST(XferAxes, ZeroLineAndDivisionRows) {
    EXPECT_EQ(ZeroLineRow(0, 20, 200, 4), 100);
    EXPECT_EQ(ZeroLineRow(20, 20, 200, 4), 50) << "one division above the middle";
    EXPECT_EQ(ZeroLineRow(-10, 20, 200, 4), 125);
    EXPECT_EQ(ZeroLineRow(0, 90, 201, 4), 100);
    EXPECT_EQ(DivisionRow(1, 201, 4), 50);
    EXPECT_EQ(DivisionRow(3, 201, 4), 150);
}

TEST(XferAxes, PhaseWrapsOnceIntoTheDisplayedRange) {
    EXPECT_EQ(WrapPhase(90), 90);
    EXPECT_EQ(WrapPhase(91), -269);
    EXPECT_EQ(WrapPhase(-270), -270);
    EXPECT_EQ(WrapPhase(-271), 89);
    EXPECT_EQ(WrapPhase(500), 140) << "only once";
}

} // namespace
