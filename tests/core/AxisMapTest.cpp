// The plots' linear axis: pixels of values, the held ends, non-finite values, and back.

#include "core/AxisMap.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// 2 units a division, eight divisions over 160 rows, middle row 80, rows 1 to 158 drawn.
constexpr AxisMap Rows{0, 2, 160, 0.125, 80, true, 1, 158};
// 0.5 units a division, ten divisions over 400 columns from column 0, all columns drawn.
constexpr AxisMap Columns{-1, 0.5, 400, 0.1, 0, false, 0, 399};

TEST(AxisMap, ValuesLandOnTruncatedPixelsHeldToTheEnds) {
    struct Case {
        const char* axis;
        const AxisMap& map;
        double value;
        int pixel;
    };
    const Case cases[] = {
        {"rows", Rows, 0, 80},          {"rows", Rows, 2, 60},
        {"rows", Rows, -2, 100},        {"rows", Rows, 0.15, 78},
        {"rows", Rows, 100, 1},         {"rows", Rows, -100, 158},
        {"rows", Rows, Inf, 1},         {"rows", Rows, -Inf, 158},
        {"rows", Rows, NaN, 158},       {"columns", Columns, 1, 0},
        {"columns", Columns, 1.5, 40},  {"columns", Columns, 3.49, 199},
        {"columns", Columns, 0, 0},     {"columns", Columns, 9, 399},
        {"columns", Columns, Inf, 399}, {"columns", Columns, -Inf, 0},
        {"columns", Columns, NaN, 399},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.map.Pixel(c.value), c.pixel) << c.axis << " " << c.value;
}

// The last bit before the truncation follows the plot's own order of arithmetic: 6.6 at 3 units
// a division of 25 rows is 55.000000000000007 rows divided first, exactly 55 multiplied first.
TEST(AxisMap, EachPlotKeepsItsOrderOfArithmetic) {
    const double v = 66 * 0.1;
    constexpr AxisMap divided{0, 3, 25, 1, 100, true, -1000, 1000, true};
    constexpr AxisMap multiplied{0, 3, 25, 1, 100, true, -1000, 1000, false};
    EXPECT_EQ(divided.Pixel(v), 44);
    EXPECT_EQ(multiplied.Pixel(v), 45);
    EXPECT_EQ(multiplied.Pixel(NaN), 1000) << "one rule for NaN, whatever the order";
}

TEST(AxisMap, APixelsValueMapsBackToIt) {
    for (const AxisMap& map : {Rows, Columns})
        for (int p = map.Low; p <= map.High; ++p)
            ASSERT_EQ(map.Pixel(map.Value(p)), p) << p;
    EXPECT_DOUBLE_EQ(Rows.Value(80), -0.05) << "the middle of the row below the zero line";
    EXPECT_DOUBLE_EQ(Columns.Value(80), 2.00625);
}

} // namespace
