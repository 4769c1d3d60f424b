// Tick labels: their number text, the frequency grid's labels and the placing that keeps any two
// apart.

#include "instruments/PlotTicks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using PlotTicks::Label;

TEST(PlotTicks, NumberTextHasTheDecimalsAndPrefixOfItsStep) {
    struct Case {
        double v, step, precision;
        const char* text;
    };
    // The step, not the value, picks the prefix: 20000 with step 10000 reads "20k", but 1500 with
    // step 500 stays "1500". A precision of 0 leaves the decimals to the step; otherwise it sets
    // them, so 1.25 with step 1 and precision 0.25 keeps both decimals. Rounding noise such as
    // -1e-17 must read "0", without a minus sign.
    const Case cases[] = {
        {0.30000000000000004, 0.1, 0, "0.3"},
        {0.25, 0.25, 0, "0.25"},
        {0.5, 0.25, 0, "0.5"},
        {-40, 10, 0, "-40"},
        {1500, 500, 0, "1500"},
        {1000, 1000, 0, "1k"},
        {20000, 10000, 0, "20k"},
        {2e6, 1e6, 0, "2M"},
        {0.005, 0.005, 0, "5m"},
        {0.015, 0.005, 0, "15m"},
        {1e-5, 1e-6, 0, "10u"},
        // A step of half a milli-unit reads in milli-units; zero takes no prefix.
        {0.0015, 0.0005, 0, "1.5m"},
        {-0.001, 0.0005, 0, "-1m"},
        {0, 0.0005, 0, "0"},
        {5e-5, 5e-5, 0, "50u"},
        {-1e-17, 0.1, 0, "0"},
        {1000001, 1, 0, "1000001"},
        {-0.001, 0.01, 0.001, "-0.001"},
        {1.25, 1, 0.25, "1.25"},
        {-5.123, 1, 0.001, "-5.123"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlotTicks::NumberText(c.v, c.step, c.precision), c.text) << c.v << " " << c.step;
}

TEST(PlotTicks, PrecisionIsTheCoarsestThatHoldsTheOffset) {
    struct Case {
        double step, offset, precision;
    };
    // The step is divided by ten until the offset is a whole multiple of it. For step 20 and
    // offset 2.5, 2 and 0.2 fail (12.5 times 0.2), and 0.02 holds it 125 times. An offset of 0
    // keeps the step itself.
    const Case cases[] = {
        {10, 20, 10}, {10, 0, 10}, {1, 0.5, 0.1}, {0.02, -0.004, 0.002}, {20, 2.5, 0.02},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PlotTicks::Precision(c.step, c.offset), c.precision, c.precision * 1e-9)
            << c.step << " " << c.offset;
}

TEST(PlotTicks, DecadeLabelsSitOnTheFrequencyGrid) {
    struct Case {
        double fMin, fMax;
        int width;
        std::vector<std::string> texts;
        std::vector<int> columns;
    };
    // Columns are cut, not rounded: from 1 to 1000 over 300 columns, 5 lies at 69.9 and is
    // expected at 69. From 100 to 150 no 1-2-5 frequency lies inside, so the list is empty.
    const Case cases[] = {
        // 100 columns a decade; the axis's own ends get no label.
        {1,
         1000,
         300,
         {"2", "5", "10", "20", "50", "100", "200", "500"},
         {30, 69, 100, 130, 169, 200, 230, 269}},
        {2, 500, 400, {"5", "10", "20", "50", "100", "200"}, {66, 116, 166, 233, 283, 333}},
        {500, 20000, 100, {"1k", "2k", "5k", "10k"}, {18, 37, 62, 81}},
        {100, 150, 300, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts;
        std::vector<int> columns;
        for (const Label& l : PlotTicks::DecadeLabels(c.fMin, c.fMax, c.width)) {
            texts.push_back(l.Text);
            columns.push_back(l.At);
            // Powers of ten begin with '1' and rank as major; the 2s and 5s between them are
            // minor.
            EXPECT_EQ(l.Rank, l.Text[0] == '1' ? PlotTicks::MajorRank : PlotTicks::MinorRank)
                << l.Text;
        }
        EXPECT_EQ(texts, c.texts) << c.fMin;
        EXPECT_EQ(columns, c.columns) << c.fMin;
    }
    // Zero has no logarithm, and equal ends span no decades; both must give an empty list.
    EXPECT_TRUE(PlotTicks::DecadeLabels(0, 1000, 300).empty());
    EXPECT_TRUE(PlotTicks::DecadeLabels(10, 10, 300).empty());
}

// Positions come in the order of the input labels, not sorted by place, which is why the minors
// case below expects 25 and 75 after 100.
std::vector<int> ShownAt(const std::vector<Label>& labels) {
    std::vector<int> at;
    for (const Label& l : PlotTicks::Shown(labels))
        at.push_back(l.At);
    return at;
}

std::vector<Label> Row(std::vector<int> at, int size, int rank = PlotTicks::MajorRank) {
    std::vector<Label> labels;
    for (int a : at)
        labels.push_back({"x", a, size, rank});
    return labels;
}

TEST(PlotTicks, PlacingThinsEvenlyAndLowerRanksWin) {
    struct Case {
        const char* what;
        std::vector<Label> labels;
        int length, gap;
        std::vector<int> shown;
    };
    // The unit, 12 wide at 100, is pushed back to 88..100 to stay inside the strip. The label at
    // 90 would cover 85..95, so it has to give way.
    std::vector<Label> withUnit = Row({0, 30, 60, 90}, 10);
    withUnit.push_back({"unit", 100, 12, PlotTicks::UnitRank});
    std::vector<Label> minors = Row({0, 50, 100}, 10);
    for (Label l : Row({15, 25, 65, 75}, 10, PlotTicks::MinorRank))
        minors.push_back(l);
    // In "every other one" the labels at 0 and 10 would cover 0..10 and 5..15; taking each second
    // one gives 0..10 and 15..25, 5 apart where 4 is needed. In the minors case 15 would start at
    // 10, right where the major at 0 ends, while 25 starts at 20 and clears it.
    const Case cases[] = {
        {"room for all", Row({0, 20, 40, 60}, 10), 70, 4, {0, 20, 40, 60}},
        {"every other one", Row({0, 10, 20, 30, 40, 50}, 10), 60, 4, {0, 20, 40}},
        {"every third one", Row({0, 5, 10, 15, 20, 25, 30}, 8), 40, 2, {0, 15, 30}},
        {"the unit wins", withUnit, 100, 4, {0, 30, 60, 100}},
        {"minors between majors", minors, 110, 4, {0, 50, 100, 25, 75}},
        {"wider than the strip", Row({5}, 20), 10, 1, {}},
    };
    // Taken by copy because Place writes its results into the labels and the cases are const.
    for (Case c : cases) {
        PlotTicks::Place(c.labels, c.length, c.gap);
        EXPECT_EQ(ShownAt(c.labels), c.shown) << c.what;
        const std::vector<Label> shown = PlotTicks::Shown(c.labels);
        for (const Label& l : shown) {
            EXPECT_GE(l.Start, 0) << c.what;
            EXPECT_LE(l.Start + l.Size, c.length) << c.what;
            for (const Label& m : shown) {
                // Both loops walk the same vector, so comparing addresses skips just the label
                // itself, even if two labels had equal contents.
                if (&l == &m) continue;
                EXPECT_TRUE(l.Start + l.Size + c.gap <= m.Start ||
                            m.Start + m.Size + c.gap <= l.Start)
                    << c.what << ": " << l.At << " and " << m.At;
            }
        }
    }
}

TEST(PlotTicks, LabelsAreCentredOnTheirLineInsideTheStrip) {
    std::vector<Label> labels = Row({0, 50, 100}, 10);
    PlotTicks::Place(labels, 100, 2);
    // Centring would give -5, 45 and 95; the outer two are moved to 0 and 90 so that their 10
    // units stay within 0..100.
    EXPECT_EQ(labels[0].Start, 0);
    EXPECT_EQ(labels[1].Start, 45);
    EXPECT_EQ(labels[2].Start, 90);
}

} // namespace
