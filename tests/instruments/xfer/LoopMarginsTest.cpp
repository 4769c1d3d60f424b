// Margins, bandwidth and peak read from bins of exactly known responses, the phase wrapped into
// (-270, +90] as the analyzer keeps it.

#include "instruments/xfer/LoopMargins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <vector>

namespace {
using Response = std::function<std::complex<double>(double w)>;
constexpr double Pi = std::numbers::pi;

struct Bins {
    std::vector<double> Hz, Gain, Phase;
};

// Bins k * df for k = 1 .. count, as the analyzer reports them.
Bins Sample(const Response& h, double df, int count) {
    Bins b;
    for (int k = 1; k <= count; ++k) {
        const double f = k * df;
        const std::complex<double> v = h(2 * Pi * f);
        double phase = std::arg(v) * 180 / Pi;
        while (phase > 90)
            phase -= 360;
        while (phase <= -270)
            phase += 360;
        b.Hz.push_back(f);
        b.Gain.push_back(20 * std::log10(std::abs(v)));
        b.Phase.push_back(phase);
    }
    return b;
}

// The root of a falling function of w between lo and hi.
double Root(const std::function<double(double)>& g, double lo, double hi) {
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (g(mid) > 0 ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

double Deg(double rad) {
    return rad * 180 / Pi;
}

struct OpenCase {
    const char* name;
    Response loop;
    std::function<double(double)> phaseDeg; // the loop's phase, unwrapped
    double df;
    int bins;
    double wLow, wHigh; // bracket of both crossovers, rad/s
};

TEST(LoopMarginsTest, OpenLoopMarginsMatchTheExactLoop) {
    const std::complex<double> j(0, 1);
    const OpenCase cases[] = {
        // K / (s (s+1) (s+2)) with K = 2: phase crossover at sqrt(2) rad/s, gain margin 6/K.
        {"third order", [j](double w) { return 2.0 / (j * w * (j * w + 1.0) * (j * w + 2.0)); },
         [](double w) { return -90 - Deg(std::atan(w)) - Deg(std::atan(w / 2)); }, 0.002, 500, 0.01,
         10},
        // Dead time turns the phase past -270 within the band, where the analyzer wraps it.
        {"with dead time",
         [j](double w) { return 0.5 * std::exp(-j * w * 0.8) / (j * w * (j * w + 1.0)); },
         [](double w) { return -90 - Deg(std::atan(w)) - Deg(w * 0.8); }, 0.002, 1000, 0.01, 10},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bins b = Sample(c.loop, c.df, c.bins);
        const OpenLoopMargins m = MeasureOpenLoop(b.Hz, b.Gain, b.Phase);

        const double wPhase = Root([&](double w) { return c.phaseDeg(w) + 180; }, c.wLow, c.wHigh);
        const double wGain =
            Root([&](double w) { return std::abs(c.loop(w)) - 1; }, c.wLow, c.wHigh);
        ASSERT_TRUE(m.Gain.Found);
        ASSERT_TRUE(m.Phase.Found);
        EXPECT_NEAR(m.Gain.Hz, wPhase / (2 * Pi), 1e-4);
        EXPECT_NEAR(m.Gain.Value, -20 * std::log10(std::abs(c.loop(wPhase))), 0.01);
        EXPECT_NEAR(m.Phase.Hz, wGain / (2 * Pi), 1e-4);
        EXPECT_NEAR(m.Phase.Value, 180 + c.phaseDeg(wGain), 0.05);
    }
    // The third-order loop's gain margin in closed form: 20 log10(6 / 2).
    const Bins b = Sample(cases[0].loop, 0.002, 500);
    EXPECT_NEAR(MeasureOpenLoop(b.Hz, b.Gain, b.Phase).Gain.Value, 20 * std::log10(3.0), 0.01);
}

// A phase falling from -250 to -600 degrees, wrapped as the analyzer wraps it: the step from
// -265 to +85 is the wrap, not a crossing; -540 is, at 29/35 of the band.
TEST(LoopMarginsTest, TheAnalyzersWrapIsNotAPhaseCrossover) {
    Bins b;
    for (int k = 0; k <= 35; ++k) {
        double phase = -250 - 10.0 * k;
        while (phase <= -270)
            phase += 360;
        b.Hz.push_back(1 + k);
        b.Gain.push_back(-k);
        b.Phase.push_back(phase);
    }
    const OpenLoopMargins m = MeasureOpenLoop(b.Hz, b.Gain, b.Phase);
    ASSERT_TRUE(m.Gain.Found);
    EXPECT_DOUBLE_EQ(m.Gain.Hz, 30);
    EXPECT_DOUBLE_EQ(m.Gain.Value, 29);
    ASSERT_TRUE(m.Phase.Found);
    EXPECT_DOUBLE_EQ(m.Phase.Hz, 1);
    EXPECT_DOUBLE_EQ(m.Phase.Value, -70);
}

TEST(LoopMarginsTest, CrossoversOutsideTheBandAreNotFound) {
    const std::complex<double> j(0, 1);
    const Response loop = [j](double w) { return 2.0 / (j * w * (j * w + 1.0) * (j * w + 2.0)); };
    // Up to 0.1 Hz: the gain crossover (0.75 rad/s, 0.12 Hz) and the phase crossover
    // (sqrt(2) rad/s, 0.225 Hz) both lie above the band.
    Bins low = Sample(loop, 0.001, 100);
    OpenLoopMargins m = MeasureOpenLoop(low.Hz, low.Gain, low.Phase);
    EXPECT_FALSE(m.Gain.Found);
    EXPECT_FALSE(m.Phase.Found);
    // A loop whose gain stays below 0 dB has no gain crossover but still a phase crossover.
    const Response weak = [&](double w) { return 0.001 * loop(w); };
    Bins all = Sample(weak, 0.001, 1000);
    m = MeasureOpenLoop(all.Hz, all.Gain, all.Phase);
    EXPECT_FALSE(m.Phase.Found);
    EXPECT_TRUE(m.Gain.Found);
    EXPECT_NEAR(m.Gain.Value, 20 * std::log10(3000.0), 0.01);
    m = MeasureOpenLoop({}, {}, {});
    EXPECT_FALSE(m.Gain.Found || m.Phase.Found);
}

TEST(LoopMarginsTest, ClosedLoopBandwidthAndPeakMatchTheSecondOrderFormulas) {
    const double fn = 10, zeta = 0.3, wn = 2 * Pi * fn;
    const std::complex<double> j(0, 1);
    const Response closed = [&](double w) {
        return wn * wn / ((j * w) * (j * w) + 2 * zeta * wn * j * w + wn * wn);
    };
    const double df = 0.05;
    const Bins b = Sample(closed, df, 2000);
    const ClosedLoopFigures f = MeasureClosedLoop(b.Hz, b.Gain);

    const double z2 = zeta * zeta;
    ASSERT_TRUE(f.Peak.Found);
    EXPECT_NEAR(f.Peak.Value, -20 * std::log10(2 * zeta * std::sqrt(1 - z2)), 1e-3);
    EXPECT_NEAR(f.Peak.Hz, fn * std::sqrt(1 - 2 * z2), df / 2);
    ASSERT_TRUE(f.Bandwidth.Found);
    // Where |T| = 1/sqrt(2) exactly, not where the interpolated dB meets -3.0103: 3 dB is
    // the figure quoted, so the reading is that level's crossing.
    const double wb = Root([&](double w) { return 20 * std::log10(std::abs(closed(w))) + 3; },
                           2 * Pi * 12, 2 * Pi * 30);
    EXPECT_NEAR(f.Bandwidth.Hz, wb / (2 * Pi), 1e-3);
    EXPECT_EQ(f.Bandwidth.Value, -3);

    // Already below -3 dB at the lowest bin: the bandwidth lies under the band.
    const Bins high = Sample(closed, df, 2000);
    const std::vector<double> hz(high.Hz.begin() + 600, high.Hz.end());
    const std::vector<double> gain(high.Gain.begin() + 600, high.Gain.end());
    EXPECT_FALSE(MeasureClosedLoop(hz, gain).Bandwidth.Found);
    EXPECT_FALSE(MeasureClosedLoop({}, {}).Peak.Found);
}

} // namespace
