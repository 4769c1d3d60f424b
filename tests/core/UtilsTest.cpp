/*
 * Pins down the small helpers for numbers and text: formatting, stepping along preset values,
 * parsing with a fallback, splitting and trimming text, rounding and clamping, and the message
 * boxes. Most cases are tables of inputs with expected results. Where a helper can complain, a
 * RecordingSink made beforehand collects the boxes, and the test checks both the returned value
 * and what was shown.
 */
#include "core/ZvUtils.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

// Eight is a least width and not a limit: 123456 needs the ten characters of "1.2346e+05" and
// pushes past it. Five significant digits turn -12345.6 into -12346.
TEST(FormatNumber, GeneralFiveDigitsRightAlignedInEight) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "       0"},      {-0.25, "   -0.25"},    {1.2, "     1.2"},
        {0.0005, "  0.0005"}, {100, "     100"},      {123456, "1.2346e+05"},
        {1e-5, "   1e-05"},   {-12345.6, "  -12346"}, {0.1, "     0.1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.value), c.text) << c.value;
}

TEST(FormatNumber, ReadsBackThroughTheConversion) {
    RecordingSink sink;
    // The expected value comes from the text and not from v, since formatting drops digits:
    // 3.1415926 is written as 3.1416.
    for (double v : {1.5, -0.25, 123456.0, 3.1415926, 1e-7})
        EXPECT_DOUBLE_EQ(StrToNumberOr(FormatNumber(v), 0), std::stod(FormatNumber(v)));
    EXPECT_TRUE(sink.Boxes.empty());
}

// Steps run 1, 2, 5 in each decade. A value between two steps goes to the nearest one in the
// direction asked, so 2.5 rises to 5 and 0.3 falls to 0.2. Negative values step by size and keep
// their sign, so the "next highest" of -3 is -5. Zero has no decade and stays zero.
TEST(Stepping, CoarseOneTwoFive) {
    struct Case {
        double (*fn)(double);
        double in, out;
    } cases[] = {
        {NextHighest, 2, 5},       {NextHighest, 2.5, 5}, {NextHighest, -3, -5},
        {NextHighest, 1, 2},       {NextHighest, 5, 10},  {NextHighest, 0, 0},
        {NextHighest, 0.02, 0.05}, {NextLowest, 1, 0.5},  {NextLowest, 0.3, 0.2},
        {NextLowest, 10, 5},       {NextLowest, 2, 1},    {NextLowest, -3, -2},
        {NextLowest, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.fn(c.in), c.out, 1e-12 * std::fabs(c.out)) << c.in;
}

TEST(Stepping, TablesStepOffTheirOwnEntries) {
    RecordingSink sink;
    EXPECT_NEAR(NextHighestThisArray(8.5, NudgeSteps, NudgeStepCount), 10, 1e-12);
    // A value this close to 10 counts as 10 and so moves on to 12; stepping to 10 would look to a
    // user like no change.
    EXPECT_NEAR(NextHighestThisArray(9.99995, NudgeSteps, NudgeStepCount), 12, 1e-12);
    EXPECT_NEAR(NextHighestThisArray(1, NudgeSteps, NudgeStepCount), 1.2, 1e-12);
    EXPECT_NEAR(NextLowestThisArray(1, NudgeSteps, NudgeStepCount), 0.85, 1e-12);
    EXPECT_NEAR(NextHighestThisArray(-2, NudgeSteps, NudgeStepCount), -2.5, 1e-12);
    EXPECT_NEAR(NextHighestThisArray(1, DinkySteps, DinkyStepCount), 1.04, 1e-12);
    EXPECT_NEAR(NextLowestThisArray(7.07, DinkySteps, DinkyStepCount), 6.8, 1e-12);
    EXPECT_NEAR(NextHighest10(3), 4, 1e-12);
    EXPECT_NEAR(NextHighest10(9.5), 10, 1e-12);
    // The step is one unit of the value's own decade: 3 goes to 4, but 10 goes to 20.
    EXPECT_NEAR(NextHighest10(10), 20, 1e-12);
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST(Stepping, NudgeSequenceFromOneWalksTheTable) {
    const double expected[] = {1.2, 1.4, 1.7, 2, 2.5, 3, 3.5, 4.2, 5, 6, 7.07, 8.5, 10, 12};
    double v = 1;
    for (double e : expected) {
        v = NextHighestThisArray(v, NudgeSteps, NudgeStepCount);
        // Each result feeds the next call, so rounding may build up; comparing the formatted texts
        // ignores errors below five digits.
        EXPECT_EQ(FormatNumber(v), FormatNumber(e));
    }
}

TEST(Stepping, EveryNudgeStepIsAFineStep) {
    for (double n : NudgeSteps) {
        bool found = false;
        for (double d : DinkySteps)
            found = found || d == n;
        // The match is exact, so an entry must be written with the same value in both tables.
        EXPECT_TRUE(found) << n;
    }
}

TEST(Conversions, AcceptDecimalNotationWithBlanks) {
    RecordingSink sink;
    EXPECT_EQ(StrToNumberOr("  1.5e3 ", 0), 1500);
    EXPECT_EQ(StrToNumberOr("+2.", 0), 2);
    EXPECT_EQ(StrToNumberOr("-.5E-1", 0), -0.05);
    EXPECT_EQ(StrToIntOr(" 42 ", 0), 42);
    EXPECT_EQ(StrToIntOr("-7", 0), -7);
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST(Conversions, BadTextShowsTheMessageAndReturnsTheFallback) {
    struct Case {
        // "inf", "nan" and "0x10" are here because strtod would take them while this conversion
        // must not; "1e" and "1 2" would each leave part of the text unread.
        const char* text;
    } cases[] = {{"abc"}, {""}, {"1.5x"}, {"inf"}, {"nan"}, {"0x10"}, {"1e"}, {"--1"}, {"1 2"}};
    for (const Case& c : cases) {
        // A new sink for each case starts with no boxes, so the count of one belongs to this text
        // alone.
        RecordingSink sink;
        EXPECT_EQ(StrToNumberOr(c.text, 7), 7) << c.text;
        ASSERT_EQ(sink.Boxes.size(), 1u) << c.text;
        EXPECT_EQ(sink.Boxes[0].Title, "Message Box");
        EXPECT_EQ(sink.Boxes[0].Text, std::string("Cannot convert \"") + c.text + "\" to a Number");
    }
    RecordingSink sink;
    EXPECT_EQ(StrToIntOr("1.5", 3), 3);
    // These are valid digits but too large for an int, so the text is refused, not wrapped or
    // clamped.
    EXPECT_EQ(StrToIntOr("99999999999", 3), 3);
    EXPECT_EQ(sink.Texts(),
              (std::vector<std::string>{"Cannot convert \"1.5\" to an Integer",
                                        "Cannot convert \"99999999999\" to an Integer"}));
}

TEST(Conversions, InRangeClampsParsedValuesOnly) {
    RecordingSink sink;
    // The arguments after the text are the fallback, the upper limit and the lower limit. A parsed
    // 50 comes down to 10 and -5 comes up to 0, but the fallback of 50 is returned as it is, above
    // the limit.
    EXPECT_EQ(StrToNumberInRange("50", 1, 10, 0), 10);
    EXPECT_EQ(StrToNumberInRange("-5", 1, 10, 0), 0);
    EXPECT_EQ(StrToNumberInRange("x", 50, 10, 0), 50);
    EXPECT_EQ(sink.Boxes.size(), 1u);
}

TEST(SplitFields, SeparatorsAndOverflow) {
    std::string fields[5];
    // A run of separators counts as one, so ",," yields no empty field and the result is 3.
    EXPECT_EQ(SplitFields("a, b,,c", fields, 5), 3);
    EXPECT_EQ(fields[0], "a");
    EXPECT_EQ(fields[1], "b");
    EXPECT_EQ(fields[2], "c");
    std::string two[2];
    // A negative result tells that the text held more fields than the array; its size is the
    // number that fitted.
    EXPECT_EQ(SplitFields("a b c", two, 2), -2);
    std::string none[2];
    EXPECT_EQ(SplitFields(" ,\r\n", none, 2), 0);
}

TEST(StripUnits, CutsAtTheFirstBlankParenthesis) {
    EXPECT_EQ(StripUnits("Time (sec)"), "Time");
    EXPECT_EQ(StripUnits("Time"), "Time");
    EXPECT_EQ(StripUnits("Phase (deg)"), "Phase");
    EXPECT_EQ(StripUnits("a (b) (c)"), "a");
    // A blank and parenthesis at the very start don't count, as cutting there would leave an empty
    // name.
    EXPECT_EQ(StripUnits(" (x)"), " (x)");
    EXPECT_EQ(StripUnits("ab ("), "ab");
}

TEST(SmallFunctions, StepsClampsAndGuards) {
    EXPECT_EQ(FloorToStep(7.9, 2), 6);
    // Goes down and not toward zero, so -0.5 becomes -1. A step of 0 means no rounding and returns
    // the value as it came.
    EXPECT_EQ(FloorToStep(-0.5, 1), -1);
    EXPECT_EQ(FloorToStep(3.3, 0), 3.3);
    EXPECT_EQ(RoundToStep(2.9, 2), 2);
    EXPECT_EQ(RoundToStep(3.1, 2), 4);
    // The bounds come high first here and low first in the next line; both orders must work.
    EXPECT_EQ(ClampInt(12, 10, 0), 10);
    EXPECT_EQ(ClampInt(-3, 0, 10), 0);
    EXPECT_NEAR(Pow10(Log10(123.0)), 123.0, 1e-12);

    RecordingSink sink;
    // The result is a tiny positive number and not 0, so it can still serve as a divisor.
    EXPECT_EQ(PositiveOr(0, "J"), 1e-10);
    EXPECT_EQ(PositiveOr(2, "J"), 2);
    EXPECT_EQ(NonNegativeOr(-1, "B"), 0);
    EXPECT_EQ(NonNegativeOr(0, "B"), 0);
    EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"J <= 0.", "B < 0."}));
}

// Converting a double outside the int range, or NaN, is undefined in C++, so the limits have to be
// applied before the cast. The cases put values just inside, on and beyond each bound. NaN has its
// own result, 7 in the first group, which no clamped case there gives.
TEST(SmallFunctions, TruncateToIntIsDefinedForEveryDouble) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        int low, high, ifNaN;
        int want;
    } cases[] = {
        // A pixel scale from 0 to 99.
        {nan, 0, 99, 7, 7},
        {inf, 0, 99, 7, 99},
        {-inf, 0, 99, 7, 0},
        {1e300, 0, 99, 7, 99},
        {-1e300, 0, 99, 7, 0},
        {99, 0, 99, 7, 99},
        {99.999, 0, 99, 7, 99},
        {100, 0, 99, 7, 99},
        {0, 0, 99, 7, 0},
        {-0.5, 0, 99, 7, 0},
        {-1, 0, 99, 7, 0},
        {2.7, 0, 99, 7, 2},
        // Negative fractions go toward zero, not down.
        {-0.999, -5, 5, 3, 0},
        {-2.7, -5, 5, 3, -2},
        {-5.5, -5, 5, 3, -5},
        // The whole int range, at and beyond both ends.
        {2147483647.0, INT_MIN, INT_MAX, 0, INT_MAX},
        {2147483647.9, INT_MIN, INT_MAX, 0, INT_MAX},
        {2147483648.0, INT_MIN, INT_MAX, 0, INT_MAX},
        {-2147483648.0, INT_MIN, INT_MAX, 0, INT_MIN},
        {-2147483648.9, INT_MIN, INT_MAX, 0, INT_MIN},
        {1e300, INT_MIN, INT_MAX, 0, INT_MAX},
        {-1e300, INT_MIN, INT_MAX, 0, INT_MIN},
        {inf, INT_MIN, INT_MAX, 0, INT_MAX},
        {-inf, INT_MIN, INT_MAX, 0, INT_MIN},
        {nan, INT_MIN, INT_MAX, INT_MIN, INT_MIN},
        // Crossed bounds, as on a plot two pixels wide: above high gives high, the rest low.
        {0.5, 1, 0, 0, 0},
        {0, 1, 0, 0, 1},
        {-3, 1, 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TruncateToInt(c.v, c.low, c.high, c.ifNaN), c.want)
            << c.v << " in [" << c.low << ", " << c.high << "]";
}

TEST(MessageBoxes, TitlesButtonsAndScriptedAnswers) {
    RecordingSink sink;
    // Answers are used up in order by the questions alone: the note and the error come first, yet
    // q1 still gets Cancel. The last count shows that, of these six calls, just the fatal box
    // terminates.
    sink.Answers = {ZvAnswer::Cancel, ZvAnswer::Ok};
    ShowNote("n");
    ShowError("e");
    EXPECT_EQ(AskError("q1"), ZvAnswer::Cancel);
    ShowWarning("w");
    EXPECT_EQ(AskWarning("q2"), ZvAnswer::Ok);
    ShowFatal("f");
    ASSERT_EQ(sink.Boxes.size(), 6u);
    const char* titles[] = {"Note", "Error", "Error", "Warning", "Warning", "Fatal Error"};
    const ZvButtons buttons[] = {ZvButtons::Ok, ZvButtons::Ok,       ZvButtons::OkCancel,
                                 ZvButtons::Ok, ZvButtons::OkCancel, ZvButtons::Ok};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sink.Boxes[i].Title, titles[i]);
        EXPECT_EQ(sink.Boxes[i].Buttons, buttons[i]);
    }
    EXPECT_EQ(sink.Terminations, 1);
}
