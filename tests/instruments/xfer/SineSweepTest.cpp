// The stepped sine on catalogue models whose loops are linear: each point must agree with the
// loop's transfer function, written here from the model's equations, and show no distortion;
// on a loop with quantised feedback the distortion must show. Then the list, the excitation
// and the refusals.

#include "instruments/xfer/SineSweep.h"
#include "app/ZvWorkbenchFile.h"
#include "core/ZvModel.h"
#include "core/ZvSolver.h"
#include "instruments/xfer/XferMeasurement.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Complex = std::complex<double>;

// The models' filters take 2 pi as 2 * 3.1415926.
constexpr double ModelTwoPi = 2.0 * 3.1415926;

Complex LowPass2(Complex s, double hz, double zeta) {
    const double w = hz * ModelTwoPi;
    return w * w / (s * s + 2 * zeta * w * s + w * w);
}

// A block of the models as the solver evaluates it: x' = A x + B u, out = C x + D u, at most
// two states.
struct Block {
    double A[2][2];
    double B[2];
    double C[2];
    double D;
};

Block LowPass1Block(double hz) {
    const double w = hz * ModelTwoPi;
    return {{{-w, 0}, {0, 0}}, {w, 0}, {1, 0}, 0};
}
Block LowPass2Block(double hz, double zeta) {
    const double w = hz * ModelTwoPi;
    return {{{0, 1}, {-w * w, -2 * zeta * w}}, {0, w * w}, {1, 0}, 0};
}
// Zeros at the pole frequency with no damping, the poles damped by zeta: out = u + x1,
// x1' = x2 - d out, x2' = c (u - out).
Block NotchBlock(double hz, double zeta) {
    const double w = hz * ModelTwoPi, c = w * w, d = 2 * zeta * w;
    return {{{-d, 1}, {-c, 0}}, {-d, 0}, {1, 0}, 1};
}

// What a model's variable holds after a step when the equations copy a block's output into it:
// the output its Calc left at the step's third stage (the equations run before the blocks at
// every stage), taken with the input at that stage's time, half a step back. Relative to the
// input at the step's end, with the block's state in its steady sine (the solver follows the
// continuous response far closer than the figures here).
Complex SampledOutput(const Block& b, double hz, double step) {
    const Complex jw(0, 2 * std::numbers::pi * hz);
    // x = (jw - A)^-1 B for a unit input at the step's start.
    const Complex m11 = jw - b.A[0][0], m12 = -b.A[0][1], m21 = -b.A[1][0], m22 = jw - b.A[1][1];
    const Complex det = m11 * m22 - m12 * m21;
    const Complex x[2] = {(m22 * b.B[0] - m12 * b.B[1]) / det, (m11 * b.B[1] - m21 * b.B[0]) / det};
    const Complex uMid = std::exp(jw * (0.5 * step));
    auto slope = [&](const Complex* v, Complex u, int i) {
        return b.A[i][0] * v[0] + b.A[i][1] * v[1] + b.B[i] * u;
    };
    const Complex k1[2] = {slope(x, 1.0, 0), slope(x, 1.0, 1)};
    const Complex x2[2] = {x[0] + 0.5 * step * k1[0], x[1] + 0.5 * step * k1[1]};
    const Complex k2[2] = {slope(x2, uMid, 0), slope(x2, uMid, 1)};
    const Complex x3[2] = {x[0] + 0.5 * step * k2[0], x[1] + 0.5 * step * k2[1]};
    const Complex out = b.C[0] * x3[0] + b.C[1] * x3[1] + b.D * uMid;
    return out / std::exp(jw * step);
}

Complex Pi(Complex s, double kp, double ki) {
    return kp * (1.0 + ki / s);
}

// Inside a loop the equations read a block's output as its Calc left it at the stage before: a
// delay of half a step at the second stage (which reads the first) and at the fourth (which
// reads the third), none at the others. Weighted as the step weighs its stages (1, 2, 2, 1
// over 6), a quarter of a step.
Complex QuarterStepBack(Complex s, double step) {
    return std::exp(-s * (0.25 * step));
}

// 3-1 at its defaults: PI, the power stage and the plant's gain G integrated, the feedback
// filtered.
Complex AnalogPiForward(Complex s) {
    return Pi(s, 0.6, 100) * LowPass2(s, 800, 0.707) * QuarterStepBack(s, 1e-5) * 500.0 / s;
}
Complex AnalogPiClosed(Complex s) {
    const Complex feedback = LowPass2(s, 350, 0.707) * QuarterStepBack(s, 1e-5);
    return AnalogPiForward(s) / (1.0 + AnalogPiForward(s) * feedback);
}

// The seminar loop at its defaults: PI on the velocity error, the current loop, torque over
// inertia integrated to the velocity, which is fed back unfiltered.
Complex SeminarForward(Complex s) {
    return Pi(s, 0.72, 100) * LowPass2(s, 800, 0.707) * QuarterStepBack(s, 1e-5) * (1.0 / 0.002) /
           s;
}
Complex SeminarClosed(Complex s) {
    return SeminarForward(s) / (1.0 + SeminarForward(s));
}

std::unique_ptr<ZvModel> Load(const std::string& title) {
    const int index = FindModel(title);
    EXPECT_GE(index, 0) << title;
    return std::unique_ptr<ZvModel>(index < 0 ? nullptr : LoadModel(index));
}

XferMeasurement* Analyzer(ZvModel& model) {
    for (ZvInstrument* i : model.Bench->Xfers)
        if (auto* x = dynamic_cast<XferMeasurement*>(i)) return x;
    return nullptr;
}

// Sweeps the pair and returns the points; empty when the sweep did not complete.
std::vector<SinePoint> Sweep(ZvModel& model, XferMeasurement& m, const SineSettings& s) {
    m.SetMethod(XferMethod::Sine);
    if (!m.SetSineSettings(s) || !m.Start()) return {};
    for (long events = 0; events < 100'000'000 && m.IsMeasuring(); ++events)
        model.Advance();
    if (!m.MeasurementComplete()) return {};
    return m.SinePoints();
}

double GainDb(Complex h) {
    return 20 * std::log10(std::abs(h));
}

// The difference of two phases in degrees, brought into (-180, 180].
double PhaseDifference(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

struct LinearCase {
    const char* name;
    const char* title;
    const char* input;
    const char* output;
    // Of the frequency in Hz.
    std::function<Complex(double hz)> expected;
};

// A closed loop's response from its s-domain form.
std::function<Complex(double)> OfS(Complex (*h)(Complex)) {
    return [h](double hz) { return h(Complex(0, 2 * std::numbers::pi * hz)); };
}

// 9-1's filters, which the step of 5e-5 s evaluates.
std::function<Complex(double)> FilterOutput(Block b) {
    return [b](double hz) { return SampledOutput(b, hz, 5e-5); };
}

class SineSweepLinear : public ::testing::TestWithParam<LinearCase> {};

TEST_P(SineSweepLinear, AgreesWithTheLoopsTransferFunction) {
    const LinearCase& c = GetParam();
    RecordingSink sink;
    std::unique_ptr<ZvModel> model = Load(c.title);
    ASSERT_NE(model, nullptr);
    XferMeasurement* m = Analyzer(*model);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->SelectPair(c.input, c.output));
    SineSettings s;
    s.From = 2;
    s.To = 1000;
    s.PointsPerDecade = 4;
    const std::vector<SinePoint> points = Sweep(*model, *m, s);
    ASSERT_EQ(points.size(), SineSweep::Frequencies(s).size());
    for (const SinePoint& p : points) {
        const Complex h = c.expected(p.Hz);
        EXPECT_NEAR(p.GainDb, GainDb(h), 0.02) << p.Hz << " Hz";
        EXPECT_NEAR(PhaseDifference(p.PhaseDeg, std::arg(h) * 180 / std::numbers::pi), 0, 0.2)
            << p.Hz << " Hz";
        EXPECT_LT(p.Distortion, 1e-4) << p.Hz << " Hz";
    }
    EXPECT_TRUE(sink.Boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Models, SineSweepLinear,
    ::testing::Values(LinearCase{"PiClosed", "3-1 PI Controller", "Command", "Response",
                                 OfS(AnalogPiClosed)},
                      LinearCase{"FilterLowPass1", "9-1 Analog Filters", "vC", "vLP1",
                                 FilterOutput(LowPass1Block(45))},
                      LinearCase{"FilterLowPass2", "9-1 Analog Filters", "vC", "vLP2",
                                 FilterOutput(LowPass2Block(45, 0.707))},
                      LinearCase{"FilterNotch", "9-1 Analog Filters", "vC", "vNotch",
                                 FilterOutput(NotchBlock(40, 0.707))},
                      LinearCase{"SeminarClosed", "Seminar--Analog PI Controller", "vC", "vF",
                                 OfS(SeminarClosed)}),
    [](const ::testing::TestParamInfo<LinearCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// 13-1's velocity is differenced from an encoder's counts: at a small amplitude a few counts
// per sample carry the response, and the quantisation shows as distortion. With a resolution
// so fine that the counts are smooth the same loop reads as linear.
TEST(SineSweepNonlinear, EncoderQuantisationShowsAsDistortion) {
    RecordingSink sink;
    auto distortion = [](const char* res) {
        std::unique_ptr<ZvModel> model = Load("13-1 Motor Feedback");
        XferMeasurement* m = model ? Analyzer(*model) : nullptr;
        if (!m) return std::vector<double>{};
        model->Bench->SetConstantFromText(*model->Bench->Consts.FindByName("Res"), res);
        EXPECT_TRUE(m->SelectPair("vC", "vF"));
        SineSettings s;
        s.From = 2;
        s.To = 200;
        s.PointsPerDecade = 3;
        s.Amplitude = 2;
        std::vector<double> d;
        for (const SinePoint& p : Sweep(*model, *m, s))
            d.push_back(p.Distortion);
        return d;
    };
    const std::vector<double> coarse = distortion("4000");
    const std::vector<double> fine = distortion("1e9");
    ASSERT_EQ(coarse.size(), 7u);
    ASSERT_EQ(fine.size(), coarse.size());
    for (std::size_t i = 0; i < coarse.size(); ++i) {
        EXPECT_GT(coarse[i], 0.5) << i;
        // The sampled controller's steps alone still put a little power beside the sine.
        EXPECT_LT(fine[i], 0.01) << i;
        EXPECT_GT(coarse[i], 50 * fine[i]) << i;
    }
}

TEST(SineSweepList, SpansBothEndsEvenlyInLogarithm) {
    SineSettings s;
    s.From = 2;
    s.To = 500;
    s.PointsPerDecade = 12;
    const std::vector<double> f = SineSweep::Frequencies(s);
    ASSERT_EQ(f.size(), 30u);
    EXPECT_EQ(f.front(), 2);
    EXPECT_EQ(f.back(), 500);
    for (std::size_t i = 1; i < f.size(); ++i)
        EXPECT_NEAR(f[i] / f[i - 1], std::pow(250.0, 1.0 / 29), 1e-12) << i;
    s.To = 2;
    EXPECT_EQ(SineSweep::Frequencies(s), std::vector<double>{2});
}

// Turned from stage to stage, the phasor must stay on the sine of the stage time over a long
// point, and a time off the half-step grid or far ahead is evaluated directly.
TEST(SineSweepExcitation, FollowsTheSineOfTheStageTime) {
    const double hz = 997, step = 1e-5, t0 = 0.25;
    SineExcitation e;
    e.Begin(hz, 3, t0, 0.5 * step);
    const double w = 2 * std::numbers::pi * hz;
    double worst = 0;
    // The bench's clock is a running sum; the sine is of the grid it stands for.
    double t = t0;
    for (long k = 0; k < 2'000'000; ++k) {
        // The stages of a step: its start, twice its middle, its end (the next start).
        const double offsets[] = {0, 0.5, 0.5, 1};
        for (double o : offsets) {
            const double nominal = (static_cast<double>(k) + o) * step;
            worst = std::max(worst, std::abs(e.At(t + o * step) - 3 * std::sin(w * nominal)));
        }
        t += step;
    }
    EXPECT_LT(worst, 1e-9);
    e.Begin(hz, 3, t0, 0.5 * step);
    for (double at : {t0 + 0.3 * step, t0 + step, t0 + 100.5 * step, t0 + 0.15 * step, t0})
        EXPECT_NEAR(e.At(at), 3 * std::sin(w * (at - t0)), 1e-12) << at;
}

TEST(SineSweepRefusals, ShowTheSetUpMessageAndRefuseToStart) {
    struct Case {
        const char* what;
        std::function<void(SineSettings&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"amplitude", [](SineSettings& s) { s.Amplitude = 0; }, "Sine Amplitude must be > 0"},
        {"from", [](SineSettings& s) { s.From = 0; }, "From Frequency must be > 0"},
        {"to below from", [](SineSettings& s) { s.To = 1; },
         "To Frequency must be >= From Frequency"},
        {"per decade", [](SineSettings& s) { s.PointsPerDecade = 0; },
         "Points per Decade must be >= 1"},
        {"cycles", [](SineSettings& s) { s.Cycles = 0; }, "Integration Cycles must be >= 1"},
        // 3-1 steps 1e-5 s: half its rate is 50 kHz.
        {"half the rate", [](SineSettings& s) { s.To = 50000; },
         "To Frequency must be < 50000 Hz, half the solver's rate"},
        {"never finishes", [](SineSettings& s) { s.SettleTime = 1e300; },
         "A sine sweep would last"},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        std::unique_ptr<ZvModel> model = Load("3-1 PI Controller");
        XferMeasurement& m = *Analyzer(*model);
        m.SetMethod(XferMethod::Sine);
        SineSettings s = m.GetSineSettings();
        const SineSettings before = s;
        c.change(s);
        EXPECT_FALSE(m.SetSineSettings(s)) << c.what;
        EXPECT_EQ(m.GetSineSettings(), before) << c.what;
        ASSERT_EQ(sink.Boxes.size(), 1u) << c.what;
        EXPECT_EQ(sink.Boxes[0].Text.rfind(c.message, 0), 0u) << sink.Boxes[0].Text;
    }
}

std::string Saved(XferMeasurement& m) {
    std::ostringstream out;
    m.SaveRecords(out);
    return out.str();
}

void LoadRecords(ZvBenchTop& bench, const std::string& text) {
    std::istringstream in(text);
    ZvFields fields;
    std::string line;
    while (ReadRecord(in, fields, line) == ZvReadStatus::Read && !fields.empty())
        bench.LoadRecord(fields, line, true);
    bench.RecordsLoaded();
}

// The noise analyzer writes what it always wrote; the sine's method and settings are written
// once chosen, read back, and checked again by Run when a file gave them.
TEST(SineSweepRecords, WrittenOnlyWhenChosenAndReadBack) {
    RecordingSink sink;
    std::unique_ptr<ZvModel> model = Load("3-1 PI Controller");
    XferMeasurement& m = *Analyzer(*model);
    const std::string noise = Saved(m);
    EXPECT_EQ(noise.find("Method"), std::string::npos);
    EXPECT_EQ(noise.find("Sine"), std::string::npos);

    m.SetMethod(XferMethod::Sine);
    SineSettings s = m.GetSineSettings();
    s.From = 5;
    s.To = 2000;
    s.PointsPerDecade = 7;
    s.Amplitude = 0.5;
    s.SettleCycles = 3;
    s.SettleTime = 0.25;
    s.Cycles = 12;
    ASSERT_TRUE(m.SetSineSettings(s));
    const std::string sine = Saved(m);
    EXPECT_EQ(sine.substr(0, noise.size()), noise);
    EXPECT_EQ(sine.substr(noise.size()),
              "Xfer,MainXFer,Method,Sine\r\nXfer,MainXFer,SineFrom,5\r\n"
              "Xfer,MainXFer,SineTo,2000\r\nXfer,MainXFer,SinePointsPerDecade,7\r\n"
              "Xfer,MainXFer,SineAmplitude,0.5\r\nXfer,MainXFer,SineSettleCycles,3\r\n"
              "Xfer,MainXFer,SineSettleTime,0.25\r\nXfer,MainXFer,SineCycles,12\r\n");

    std::unique_ptr<ZvModel> other = Load("3-1 PI Controller");
    XferMeasurement& n = *Analyzer(*other);
    LoadRecords(*other->Bench, sine);
    EXPECT_EQ(n.GetMethod(), XferMethod::Sine);
    EXPECT_EQ(n.GetSineSettings(), s);
    EXPECT_EQ(Saved(n), sine);
    EXPECT_TRUE(sink.Boxes.empty());

    LoadRecords(*other->Bench, "Xfer,MainXFer,SineAmplitude,0\r\n");
    EXPECT_FALSE(n.Start());
    EXPECT_FALSE(n.IsMeasuring());
    ASSERT_EQ(sink.Boxes.size(), 1u);
    EXPECT_EQ(sink.Boxes[0].Text, "Sine Amplitude must be > 0");
}

} // namespace
