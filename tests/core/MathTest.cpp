/*
 * Holds FloorOf to the results of std::floor, first on chosen edge values and then on 200000
 * random phases. Both tests go through one comparison helper, which treats NaN and the sign of
 * zero separately because plain equality can't judge them.
 */
#include "core/ZvMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {
// Same value and, for zeros, the same sign; NaN matches NaN.
void ExpectSameAsStdFloor(double x) {
    const double want = std::floor(x);
    const double got = FloorOf(x);
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << x;
        return;
    }
    EXPECT_EQ(got, want) << x;
    // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign needs its own check.
    EXPECT_EQ(std::signbit(got), std::signbit(want)) << x;
}
} // namespace

TEST(FloorOf, AgreesWithStdFloorOnEdges) {
    // From 2^52 upward a double has no fraction bits, while big - 0.5 still has one, so the cases
    // lie on both sides of that border.
    constexpr double big = 4503599627370496.0; // 2^52
    const double inf = std::numeric_limits<double>::infinity();
    // 0.49999999999999994 is the largest double below 0.5; adding 0.5 to it rounds to 1, which
    // catches a floor built on rounding.
    const double cases[] = {0.0,
                            -0.0,
                            0.5,
                            -0.5,
                            1.5,
                            2.5,
                            -2.5,
                            0.49999999999999994,
                            -0.49999999999999994,
                            1.0,
                            -1.0,
                            std::nextafter(1.0, 0.0),
                            std::nextafter(-1.0, 0.0),
                            std::numeric_limits<double>::denorm_min(),
                            -std::numeric_limits<double>::denorm_min(),
                            big - 0.5,
                            -(big - 0.5),
                            big,
                            -big,
                            big + 1,
                            1e300,
                            -1e300,
                            inf,
                            -inf,
                            std::numeric_limits<double>::quiet_NaN()};
    for (double x : cases)
        ExpectSameAsStdFloor(x);
}

TEST(FloorOf, AgreesWithStdFloorOnWaveformPhases) {
    // The shape of its use: time times frequency plus a phase in cycles, of either sign.
    std::mt19937_64 random(7);
    // The fixed seed repeats the same draws on each run of a given library. Products reach 5e6,
    // and a negative phase can take small ones below zero.
    std::uniform_real_distribution<double> time(0, 1000), freq(0, 5000), phase(-3, 3);
    for (int i = 0; i < 200000; ++i)
        ExpectSameAsStdFloor(time(random) * freq(random) + phase(random));
}
