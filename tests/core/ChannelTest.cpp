/*
 * Follows a variable's value through a channel: StoreAndShow takes it into the history and maps it
 * to a screen pixel, which the tests read back. Screen dimensions must be set before a shown value
 * can be mapped, and values off the screen are held at its edges. Ordinary channels, time
 * channels, the search over the history ring and axis labels are covered.
 */
#include "core/ZvChannel.h"
#include "support/RecordingSink.h"
#include "support/TestModel.h"

#include <gtest/gtest.h>

namespace {
class ChannelTest : public ::testing::Test {
protected:
    RecordingSink sink;
    TestModel model;
    // Scale 2 units/div, display factor 8: a value of 0.25 shows as 2 units, one division.
    ZvVar* v = new ZvVar(model.Bench, "v", "rpm", 2, 0, 8, true, false);

    // Reuses history and screen slot 0, so each call stands alone. Set the dimensions first.
    int RowOf(ZvChannel& c, double value) {
        v->Value = value;
        c.StoreAndShow(0, 0);
        return c.YPixel(0);
    }
};
} // namespace

TEST_F(ChannelTest, RowsSpanEightDivisionsAndNeverTouchTheEdges) {
    ZvChannel c(v, 10, 5);
    c.SetDimensions(401, 501);
    struct Case {
        // With 401 rows a division is 50.125 rows and the middle is 200: 0.25 gives 200 - 50.125 =
        // 149.875, cut to 149. The value 1 is four divisions up, at -0.5, and is held at row 1.
        double value;
        int row;
    } cases[] = {{0, 200}, {0.25, 149}, {-0.25, 250}, {1, 1}, {5, 1}, {-5, 399}};
    for (const Case& k : cases)
        EXPECT_EQ(RowOf(c, k.value), k.row) << k.value;
    c.SetYOffset(-2);
    EXPECT_EQ(RowOf(c, 0.25), 200);
    // A scale of zero is ignored without a message, and the old one stays.
    c.SetYScale(0);
    EXPECT_EQ(c.YScale, 2);
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(ChannelTest, ColumnsOfOrdinaryAndTimeChannels) {
    ZvChannel x(v, 10, 5);
    x.SetXMapped();
    x.SetDimensions(100, 200);
    // One of ten divisions over 200 columns is 20, counted from the middle: 100 + 20 = 120.
    v->Value = 0.25;
    x.StoreAndShow(1, 1);
    EXPECT_EQ(x.XPixel(1), 120);
    v->Value = 100;
    x.StoreAndShow(2, 2);
    EXPECT_EQ(x.XPixel(2), 199);
    v->Value = -100;
    x.StoreAndShow(3, 3);
    EXPECT_EQ(x.XPixel(3), 0);

    ZvTimeChannel t(model.Time, 8, 4);
    EXPECT_TRUE(t.XMapped);
    // Screen of 4 points spans 10 divisions of 0.01 s: dt = 0.025.
    EXPECT_FLOAT_EQ(t.HistorySample(0), -0.2f);
    EXPECT_FLOAT_EQ(t.HistorySample(7), -0.025f);
    t.SetDimensions(100, 200);
    model.Time->Value = 0.05;
    t.StoreAndShow(0, 0);
    EXPECT_EQ(t.XPixel(0), 100);
    model.Time->Value = 9;
    t.StoreAndShow(0, 1);
    EXPECT_EQ(t.XPixel(1), 198);
    // A new start time remaps points already stored, here to the left edge because 0.05 now lies
    // before the start.
    t.SetStartTime(1);
    EXPECT_EQ(t.XPixel(0), 1);
}

TEST_F(ChannelTest, MappingBeforeDimensionsReports) {
    ZvChannel c(v, 4, 4);
    c.StoreAndShow(0, 0);
    c.SetXMapped();
    c.Hide();
    c.StoreAndShow(0, 0);
    ZvTimeChannel t(model.Time, 4, 4);
    t.StoreAndShow(0, 0);
    EXPECT_EQ(sink.Texts(),
              (std::vector<std::string>{"Internal Error: ScreenDimensions not initialized",
                                        "Internal Error: ScreenHeight not initialized",
                                        "Internal Error: Uninit ScreenDimension"}));
}

TEST_F(ChannelTest, NonFiniteSamplesLandOnAnEdge) {
    ZvChannel c(v, 4, 4);
    c.SetDimensions(100, 100);
    EXPECT_EQ(RowOf(c, std::numeric_limits<double>::quiet_NaN()), 98);
    EXPECT_EQ(RowOf(c, std::numeric_limits<double>::infinity()), 1);
}

TEST_F(ChannelTest, RangeSearchWrapsAroundTheRing) {
    ZvChannel c(v, 5, 5);
    c.Hide();
    const float values[] = {5, -1, 3, 9, 0};
    for (int i = 0; i < 5; ++i) {
        c.SetHistorySample(values[i], i);
        c.CopyToScreen(i, i);
    }
    // The range from 4 to 2 runs through 4, 0, 1 and 2, so the 9 at index 3 stays out.
    EXPECT_EQ(c.MaxInRange(4, 2, 5), 5);
    EXPECT_EQ(c.MinInRange(4, 2, 5), -1);
    EXPECT_EQ(c.MaxInRange(2, 4, 5), 9);
    EXPECT_EQ(c.MaxInRange(3, 3, 5), 9);
    EXPECT_EQ(c.HistoryLength, 5);
    // A history shorter than the screen is lengthened to it.
    ZvChannel longer(v, 3, 5);
    EXPECT_EQ(longer.HistoryLength, 5);
}

TEST(Label, UnitsInParentheses) {
    TestModel model;
    EXPECT_EQ(Label(*new ZvVar(model.Bench, "vF", "RPM", 1, 0, 1, false, true)), "vF (RPM)");
    EXPECT_EQ(Label(*new ZvVar(model.Bench, "Err", "", 1, 0, 1, false, true)), "Err");
    EXPECT_EQ(Label(*model.Time), "Time (sec)");
}
