// The analyzer's per-variable record: sampling, the radix-2 transform, gain and phase of a bin,
// and the memories.

#include "instruments/xfer/ZvXferChannel.h"

#include "support/RecordingSink.h"
#include "support/TestModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Drives one ZvXferChannel without an analyzer: the tests put values on its variable, sample them
// into slot 0 and read bins back as gain and phase. Sampling leaves the slot Raw, and the first
// read of a bin transforms the whole record in place, so what Re and Im hold depends on Status.
// StoreData copies slot 0 with its status into a memory slot, which is then read the same way.
// Refused calls show up as message boxes in the shared sink.
class XferChannelTest : public ::testing::Test {
protected:
    // The counter restarts with every test's fixture, so the first variable is "x1", which the
    // name and label checks rely on.
    ZvVar* MakeVar(double displayFactor = 1.0) {
        std::string name = "x";
        name += std::to_string(++varCount);
        return new ZvVar(model.Bench, name, "V", 1, 0, displayFactor, true, false);
    }
    // Records the values as samples 0 .. n-1 through the variable, as the analyzer does.
    void Record(ZvXferChannel& c, const std::vector<double>& values) {
        // At most Points values fit: one more would reach Sample out of range and raise its fatal
        // error box.
        for (std::size_t i = 0; i < values.size(); ++i) {
            c.Var->Value = values[i];
            c.Sample(static_cast<int>(i));
        }
    }
    // Puts one spectrum value straight into bin k of slot 0.
    static void SetBin(ZvXferChannel& c, int k, float re, float im) {
        // Marking the slot Transformed keeps the next read from running the FFT over the planted
        // value.
        c.Re[0][k] = re;
        c.Im[0][k] = im;
        c.Status[0] = ZvXferChannel::Transformed;
    }

    // Declared ahead of the model, so it is built before the model and destroyed after it.
    RecordingSink sink;
    TestModel model;
    int varCount = 0;
};

TEST_F(XferChannelTest, ConstructionAllocatesOnlyTheCurrentSlot) {
    ZvXferChannel c(MakeVar(), 6);
    EXPECT_EQ(c.MaxOrder, 6);
    EXPECT_EQ(c.Order, 6);
    // Order 6 means 2^6 = 64 points.
    EXPECT_EQ(c.Points, 64);
    EXPECT_FALSE(c.Windowed);
    EXPECT_TRUE(c.Re[0] && c.Im[0]);
    for (int slot = 0; slot < ZvXferChannel::SlotCount; ++slot)
        EXPECT_EQ(c.Status[slot], ZvXferChannel::Raw);
    for (int slot = 1; slot < ZvXferChannel::SlotCount; ++slot) {
        EXPECT_FALSE(c.Re[slot]);
        EXPECT_FALSE(c.Im[slot]);
    }
    EXPECT_EQ(c.GetName(), "x1");
    EXPECT_EQ(c.GetLabel(), "x1 (V)");
}

TEST_F(XferChannelTest, SetOrderAboveMaxOrderIsRefused) {
    ZvXferChannel c(MakeVar(), 6);
    c.SetOrder(4);
    EXPECT_EQ(c.Points, 16);
    // Order 7 would need 128 points where the channel was made for 64. The refusal leaves order 4
    // in force, not the maximum.
    c.SetOrder(7);
    EXPECT_EQ(sink.Last(), "ZvXferChannel:  Attempt to set order > MaxOrder");
    EXPECT_EQ(c.Order, 4);
    EXPECT_EQ(c.Points, 16);
}

TEST_F(XferChannelTest, SampleStoresValueTimesDisplayFactorInSinglePrecision) {
    ZvXferChannel c(MakeVar(9.549296748407162), 3);
    c.Var->Value = 0.1;
    c.Sample(5);
    // The product is formed in double and rounded once; the exact comparison would notice an extra
    // rounding of the factor.
    EXPECT_EQ(c.Re[0][5], static_cast<float>(0.1 * 9.549296748407162));
    EXPECT_EQ(c.Im[0][5], 0.0f);
}

TEST_F(XferChannelTest, SampleOutsideTheRecordIsFatalAndStoresNothing) {
    ZvXferChannel c(MakeVar(), 3);
    c.Var->Value = 7;
    // The nearest indices on either side of the valid 0 to 7. The value 7 is nonzero so that a
    // stray write would show below.
    for (int i : {-1, 8}) {
        sink.Clear();
        c.Sample(i);
        ASSERT_EQ(sink.Boxes.size(), 1u);
        EXPECT_EQ(sink.Boxes[0].Title, "Fatal Error");
        EXPECT_EQ(sink.Boxes[0].Text, "ZvXferChannel:  Attempt to sample outside range");
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(c.Re[0][i], 0.0f);
}

TEST_F(XferChannelTest, WindowedSamplesFollowTheTriangleWhoseSumIsN) {
    ZvXferChannel c(MakeVar(), 3);
    c.Windowed = true;
    Record(c, std::vector<double>(8, 1.0));
    // The weight rises as 4i/n to 2 in the middle and falls again: sample 3 gets 12/8 = 1.5. The
    // eight weights add up to 8, so bin 0 of a constant reads as it would without the window.
    const float expected[8] = {0, 0.5f, 1, 1.5f, 2, 1.5f, 1, 0.5f};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(c.Re[0][i], expected[i]) << "sample " << i;
    EXPECT_DOUBLE_EQ(c.GetGain(0, 0), 20 * std::log10(8.0));
}

// x = 1, 2, 3, 4, 0, 0, 0, 0 transformed by hand (r2 = sqrt 2).
TEST_F(XferChannelTest, TransformMatchesHandComputedDftAtOrder3) {
    const double r2 = std::sqrt(2.0);
    // Bin 0 is the plain sum 10 and bin 4 the alternating sum 1 - 2 + 3 - 4 = -2. Real samples
    // make bins 5 to 7 the conjugates of bins 3 to 1; the negative imaginary part of bin 1 pins
    // the sign of the exponent.
    const std::complex<double> expected[8] = {
        {10, 0}, {1 - r2, -3 - 3 * r2}, {-2, 2},  {1 + r2, 3 - 3 * r2},
        {-2, 0}, {1 + r2, 3 * r2 - 3},  {-2, -2}, {1 - r2, 3 + 3 * r2}};
    ZvXferChannel c(MakeVar(), 3);
    Record(c, {1, 2, 3, 4, 0, 0, 0, 0});
    c.RunFFT(0);
    EXPECT_EQ(c.Status[0], ZvXferChannel::Transformed);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(c.Re[0][k], expected[k].real(), 2e-5) << "bin " << k;
        EXPECT_NEAR(c.Im[0][k], expected[k].imag(), 2e-5) << "bin " << k;
    }
}

TEST_F(XferChannelTest, TransformMatchesDirectDftAtOrder6) {
    const int n = 64;
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = std::sin(0.37 * i) + 0.5 * std::cos(1.3 * i * i) - 0.2;
    ZvXferChannel c(MakeVar(), 6);
    Record(c, x);
    c.RunFFT(0);
    for (int k = 0; k < n; ++k) {
        std::complex<double> sum = 0;
        // The reference sums the samples as rounded to float, the way the channel stores them, so
        // the tolerance covers the transform's error alone.
        for (int i = 0; i < n; ++i)
            sum += static_cast<double>(static_cast<float>(x[i])) *
                   std::polar(1.0, -2 * std::numbers::pi * k * i / n);
        EXPECT_NEAR(c.Re[0][k], sum.real(), 1e-4) << "bin " << k;
        EXPECT_NEAR(c.Im[0][k], sum.imag(), 1e-4) << "bin " << k;
    }
}

TEST_F(XferChannelTest, TransformUsesTheCurrentOrderNotTheLargest) {
    ZvXferChannel c(MakeVar(), 6);
    c.SetOrder(3);
    Record(c, {1, 2, 3, 4, 0, 0, 0, 0});
    EXPECT_NEAR(c.GetGain(0, 0), 20.0, 1e-6);
    // Bin 0 is 10 at any length, so this bin is the one that tells: over 8 points it is -2, about
    // 6.02 dB, while over 64 points bin 4 would be another frequency.
    EXPECT_NEAR(c.GetGain(0, 4), 20 * std::log10(2.0), 1e-6);
}

TEST_F(XferChannelTest, GainAndPhaseOfOneBin) {
    struct Case {
        float re, im;
        double gain, phase;
    };
    // Phase runs from above -270 up to and including 90 degrees, so second-quadrant values drop a
    // full turn: (-1, 1) is 135 - 360 = -225, and (-1, 0) reads -180. A zero bin has no logarithm
    // and reads -200 dB.
    const Case cases[] = {
        {0, 0, -200, 90},
        {1, 0, 0, 0},
        {-1, 0, 0, -180},
        {0, -2, 20 * std::log10(2.0), -90},
        {0, 2, 20 * std::log10(2.0), 90},
        {10, 0, 20, 0},
        {1, -1, 10 * std::log10(2.0), -45},
        {-1, -1, 10 * std::log10(2.0), -135},
        {-1, 1, 10 * std::log10(2.0), -225},
        {1, 1, 10 * std::log10(2.0), 45},
    };
    ZvXferChannel c(MakeVar(), 3);
    for (const Case& t : cases) {
        SetBin(c, 2, t.re, t.im);
        EXPECT_NEAR(c.GetGain(0, 2), t.gain, 1e-12) << t.re << " " << t.im;
        // Radians become degrees with 360 / 6.2831852, so 45 degrees read 45.0000008.
        EXPECT_NEAR(c.GetPhase(0, 2), t.phase, 1e-6) << t.re << " " << t.im;
    }
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(XferChannelTest, IdenticallyZeroVariableReadsMinus200DbAndPlus90Degrees) {
    ZvXferChannel c(MakeVar(), 4);
    Record(c, std::vector<double>(16, 0.0));
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(c.GetGain(0, k), -200);
        EXPECT_EQ(c.GetPhase(0, k), 90);
    }
}

TEST_F(XferChannelTest, RecordIsTransformedOnFirstReadOnlyAndNewSamplesMakeItRawAgain) {
    ZvXferChannel c(MakeVar(), 3);
    // An impulse at sample 0 has the value 1 in every bin, hence 0 dB and 0 degrees.
    Record(c, {1, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(c.Status[0], ZvXferChannel::Raw);
    EXPECT_NEAR(c.GetGain(0, 3), 0, 1e-6);
    EXPECT_EQ(c.Status[0], ZvXferChannel::Transformed);
    // A second transform of the impulse's flat spectrum would concentrate it in bin 0.
    EXPECT_NEAR(c.GetPhase(0, 3), 0, 1e-6);
    EXPECT_NEAR(c.GetGain(0, 3), 0, 1e-6);
    // One sample is enough to make the slot Raw, although the other entries still hold the
    // spectrum. A record must be refilled completely before it is read again.
    c.Sample(0);
    EXPECT_EQ(c.Status[0], ZvXferChannel::Raw);
    c.MarkRaw();
    EXPECT_EQ(c.Status[0], ZvXferChannel::Raw);
}

TEST_F(XferChannelTest, BinOutsideTheRecordIsFatal) {
    ZvXferChannel c(MakeVar(), 3);
    c.GetGain(0, 8);
    c.GetPhase(0, -1);
    EXPECT_EQ(sink.Texts(),
              (std::vector<std::string>{"ZvXferChannel:  Attempt to get gain outside range",
                                        "ZvXferChannel:  Attempt to get phase outside range"}));
}

TEST_F(XferChannelTest, TransformOfASpectrumOrOfAnEmptyMemoryIsFatal) {
    ZvXferChannel c(MakeVar(), 3);
    Record(c, {1, 0, 0, 0, 0, 0, 0, 0});
    c.RunFFT(0);
    c.RunFFT(0);
    EXPECT_EQ(sink.Last(), "Attempt to execute RunFFT in illegal state");
    sink.Clear();
    // Slot 2 was never stored. The -200 equals the reading of a zero bin, so only the messages
    // tell the two apart.
    EXPECT_EQ(c.GetGain(2, 1), -200);
    EXPECT_EQ(sink.Texts(),
              (std::vector<std::string>{"Internal Error:  Running FFT on unitiilized vector",
                                        "Internal Error:  Running FFT on unitiilized vector"}));
}

TEST_F(XferChannelTest, MemoryKeepsRawSamplesAndTransformsThemOnFirstUse) {
    ZvXferChannel c(MakeVar(), 3);
    Record(c, {1, 2, 3, 4, 0, 0, 0, 0});
    // Stored before any read, so the memory receives samples and not a spectrum.
    c.StoreData(1);
    EXPECT_EQ(c.Status[1], ZvXferChannel::Raw);
    ASSERT_TRUE(c.Re[1] && c.Im[1]);
    EXPECT_FALSE(c.Re[2]);
    double gain = c.GetGain(0, 1);
    double phase = c.GetPhase(0, 1);
    // Slot 0 moves on; the memory still holds the old record.
    Record(c, std::vector<double>(8, 0.0));
    // Slot 1 is transformed only here, by the same arithmetic on the same samples as slot 0
    // before, so the results match exactly.
    EXPECT_EQ(c.GetGain(1, 1), gain);
    EXPECT_EQ(c.GetPhase(1, 1), phase);
    // This read also transforms slot 0, which the next store depends on: without it the copy would
    // be Raw.
    EXPECT_EQ(c.GetGain(0, 1), -200);
    // Storing a spectrum keeps it transformed.
    c.StoreData(2);
    // The status is the real check here, since zeros transformed twice would still read -200.
    EXPECT_EQ(c.Status[2], ZvXferChannel::Transformed);
    EXPECT_EQ(c.GetGain(2, 1), -200);
    EXPECT_TRUE(sink.Boxes.empty());
}

} // namespace
