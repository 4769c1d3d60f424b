// The analyzer's measurement on its bench, without a window: construction and defaults,
// excitation, the sampling life cycle and its completion, set-up limits and checks, the
// measurement pairs and the selection, spectrum mode, the plots' axes, memories and bins.

#include "support/XferTestBench.h"

#include "core/ZvUtils.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The checks compare message texts as whole strings, so the two spaces after each full stop count.
// The share behind them is (1 - end zero time / record) * 100: with 0.2 s of end zero, a record of
// 0.128 s gives -56.25 % and is refused, while 0.256 s gives 21.875 % and only brings the second
// text.
const std::string NoActiveTime =
    "Active Sample Time < 0%.  Raise Order or SampleTime, or Reduce End Zero Time.";
const std::string LowActiveTime = "Active Sample Time < 25%.  You may want to raise Order or "
                                  "SampleTime, or Reduce End Zero Time.";

// Fixture with a bench, its measurement and counters for the measurement's hooks. The order of the
// members matters: the sink is constructed before the bench, so messages raised while the bench is
// built are seen too, and it is destroyed after it.
class XferMeasurementTest : public ::testing::Test {
protected:
    // Takes sample instants by hand, without the solver.
    void StepAt(double t) {
        // The bench's clock must move along with the call, because GetExcitation judges by the
        // bench's time whether a new value already acts.
        b.model.Bench->Time = t;
        m.Step(t);
    }
    std::vector<std::string> ChannelNames() const {
        std::vector<std::string> names;
        for (const auto& c : m.Channels)
            names.push_back(c->GetName());
        return names;
    }
    // Records what the measurement tells a window.
    void CountHooks() {
        // The counters start from this call, so a test installs the hooks after any set-up whose
        // notifications it does not want to count.
        m.OnHalt = [this] { ++halts; };
        m.OnMemoriesCleared = [this] { ++memoriesCleared; };
        // Stores the sample index rather than a bare count, which shows that the index has already
        // reached Points when the hook runs.
        m.OnComplete = [this] { completedAt.push_back(m.SampleIndex); };
        m.OnPairsChanged = [this] { ++pairChanges; };
        m.OnSelection = [this](bool input, bool output) { selections.push_back({input, output}); };
        m.OnSpectrumChanged = [this] { ++spectrumChanges; };
        m.OnAxisSet = [this](XferAxis axis, bool changed) { axesSet.push_back({axis, changed}); };
    }

    RecordingSink sink;
    XferTestBench b;
    // Refers into the bench above, so it has to stay declared after it.
    XferMeasurement& m = *b.Measurement;
    int halts = 0;
    int memoriesCleared = 0;
    std::vector<int> completedAt;
    int pairChanges = 0;
    std::vector<std::pair<bool, bool>> selections;
    int spectrumChanges = 0;
    std::vector<std::pair<XferAxis, bool>> axesSet;
};

TEST_F(XferMeasurementTest, RecordsEveryListedVariableInBenchOrder) {
    // "hidden" exists on the bench but gets no channel. Names are matched with case, which is why
    // "U" finds nothing below.
    EXPECT_EQ(ChannelNames(), (std::vector<std::string>{"u", "y", "z", "s", "c"}));
    EXPECT_EQ(m.ChannelCount, 5);
    EXPECT_EQ(m.InputChannel, m.FindChannel("u"));
    EXPECT_EQ(m.OutputChannel, m.FindChannel("y"));
    EXPECT_EQ(m.FindChannel("hidden"), nullptr);
    EXPECT_EQ(m.FindChannel("U"), nullptr);
    EXPECT_EQ(m.ChannelPosition("z"), 2);
    EXPECT_EQ(m.ChannelPosition("hidden"), -1);
    EXPECT_EQ(m.Name, "MainXFer");
    EXPECT_EQ(std::string(m.Kind), "Xfer");
    ASSERT_EQ(b.model.Bench->Xfers.size(), 1u);
    EXPECT_EQ(b.model.Bench->Xfers[0], &m);
    for (const auto& c : m.Channels)
        EXPECT_EQ(c->MaxOrder, 10);
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(XferMeasurementTest, StartsHaltedWithTheDefaultSetUp) {
    EXPECT_EQ(m.MaxOrder, 10);
    EXPECT_EQ(m.Order, 10);
    EXPECT_EQ(m.Points, 1024);
    EXPECT_EQ(m.MinOrder, 3);
    EXPECT_EQ(m.tSample, 0.001);
    EXPECT_EQ(m.tStartDelay, 0.4);
    EXPECT_EQ(m.tEndDelay, 0.2);
    EXPECT_EQ(m.ExAmplitude, 1.0);
    EXPECT_EQ(m.ExOffset, 0.0);
    EXPECT_EQ(m.Averages, 1);
    EXPECT_FALSE(m.Spectrum);
    EXPECT_EQ(m.MeasureState, XferMeasurement::Halted);
    // -1 stands for no sample pending; the same value returns after a halt and after completion.
    EXPECT_EQ(m.NextSampleTime(), -1.0);
    EXPECT_FALSE(m.IsExciting());
    // A quarter of the sample rate, and the 1-2-5 value above 1 / 1.024 s.
    EXPECT_EQ(m.FreqMax, 250);
    EXPECT_EQ(m.FreqMin, 1);
    EXPECT_EQ(m.GainScale, 20);
    EXPECT_EQ(m.GainOffset, 0);
    EXPECT_EQ(m.PhaseScale, 90);
    EXPECT_EQ(m.PhaseOffset, 0);
    // Pairs are numbered from 1, which leaves 0 free to mean that no pair matches the selection.
    for (int n = 1; n <= XferMeasurement::PairCount; ++n)
        EXPECT_FALSE(m.Pair(n).Visible) << n;
    EXPECT_EQ(m.SelectedPair(), 0);
    EXPECT_EQ(m.SelectedLoop(), ZvLoopKind::None);
    // Where its window will start.
    EXPECT_EQ(DisplayFields(m.Placement), "wsNormal,410,0,0,302");
}

TEST(XferConstruction, FewerThanTwoListedVariablesIsFatal) {
    RecordingSink sink;
    TestModel model;
    // Of these two variables only the first becomes a channel. They differ in their last two
    // flags, and the count of 1 below shows that the second is left out.
    new ZvVar(model.Bench, "only", "", 1, 0, 1, true, false);
    new ZvVar(model.Bench, "inner", "", 1, 0, 1, false, true);
    XferMeasurement& m = *new XferMeasurement(*model.Bench, 8);
    EXPECT_EQ(m.ChannelCount, 1);
    ASSERT_EQ(sink.Boxes.size(), 1u);
    EXPECT_EQ(sink.Boxes[0].Title, "Fatal Error");
    EXPECT_EQ(sink.Boxes[0].Text, "Xfer initialized with fewer than 2 variables");
    // The sink counts the termination instead of ending the process, so the constructor returns
    // and the object can still be called.
    EXPECT_EQ(sink.Terminations, 1);
    // What is left must not crash before the application ends.
    EXPECT_EQ(m.BinGain(0, 1), 0);
}

// Reference gains from tests/data/xfer_reference.py (about 6.5, 25 and 50 dB down).
TEST_F(XferMeasurementTest, FilterCascadePassesAConstantAndAttenuatesTowardsNyquist) {
    // Passes one sample through the sections in order, each fed with the output of the one before.
    // The sections keep their state between calls, so the samples must come in time order.
    auto cascade = [&](double in) {
        for (ExcitationSection& f : m.Filters)
            in = f.Filter(in);
        return in;
    };
    double out = 0;
    // The repeated constant lets the start-up transient die out; what remains is the gain at zero
    // frequency, which must be 1.
    for (int i = 0; i < 400; ++i)
        out = cascade(0.7);
    EXPECT_NEAR(out, 0.7, 1e-12);

    struct Case {
        double cyclesPerSample;
        double gainDb;
    };
    const Case cases[] = {
        {0.1, -6.48022387981781}, {0.2, -24.713903179735723}, {0.5, -50.5562639769522}};
    for (const Case& c : cases) {
        // Clears what the previous input left in the sections, so that one case does not disturb
        // the next.
        for (ExcitationSection& f : m.Filters)
            f.Y1 = f.Y2 = 0;
        const double w = 2 * std::numbers::pi * c.cyclesPerSample;
        std::complex<double> sum = 0;
        // Correlates the output with a rotating phasor to get the amplitude at this one frequency.
        // The first 1000 samples are left out as settling; the other 1000 hold whole cycles (100,
        // 200 and 500), so no other term leaks into the sum.
        for (int n = 0; n < 2000; ++n) {
            double y = cascade(std::cos(w * n));
            if (n >= 1000) sum += y * std::polar(1.0, -w * n);
        }
        // A cosine of amplitude A puts only A / 2 into the sum per sample, hence the factor 2. At
        // half a cycle per sample both halves fall together and the sum is already A, so the next
        // line takes the surplus 6.02 dB off again.
        double gainDb = 20 * std::log10(2 * std::abs(sum) / 1000);
        if (c.cyclesPerSample == 0.5) gainDb -= 20 * std::log10(2.0); // cos(pi n) has no image
        EXPECT_NEAR(gainDb, c.gainDb, 0.01) << c.cyclesPerSample;
    }
}

// Reference values from tests/data/xfer_reference.py.
TEST_F(XferMeasurementTest, ExcitationIsFilteredNoiseFromTheFixedGenerator) {
    struct Case {
        int seed;
        double excitation;
    };
    // Each seed follows from the one before, and each excitation also depends on the filters'
    // state, so the four samples only match when taken in this order from a fresh start.
    const Case cases[] = {{54743, -0.01094014331251666},
                          {100906, -0.036225494223808545},
                          {48489, -0.07615673635270473},
                          {23492, -0.1320449722266854}};
    // Without a start zero time the very first step draws noise, so sample i falls at i
    // milliseconds.
    m.SetTStartDelay(0);
    m.Start();
    for (int i = 0; i < 4; ++i) {
        StepAt(i * 0.001);
        EXPECT_EQ(m.Seed, cases[i].seed) << "sample " << i;
        EXPECT_DOUBLE_EQ(m.Excitation, cases[i].excitation) << "sample " << i;
        EXPECT_EQ(m.SampleIndex, i + 1);
    }
}

TEST_F(XferMeasurementTest, ExcitationTakesEffectHalfASampleTimeAfterItsInstant) {
    m.SetTStartDelay(0);
    m.Start();
    StepAt(0);
    const double first = m.Excitation;
    // Were the first value zero, the table below could not tell the time before it acts from the
    // time after.
    ASSERT_NE(first, 0);
    struct Case {
        double now;
        double expected;
    };
    // With a sample time of 1 ms the value drawn at 0 starts to act at 0.5 ms, that instant
    // included; until then the excitation is still 0.
    const Case before[] = {{0, 0}, {0.00049, 0}, {0.0005, first}, {0.0009, first}};
    for (const Case& c : before) {
        // Only the clock moves here, no sample is taken: the switch from the old value to the new
        // depends on time alone.
        b.model.Bench->Time = c.now;
        EXPECT_EQ(m.GetExcitation(), c.expected) << c.now;
    }
    StepAt(0.001);
    // The member already holds the new value at its sample instant, while GetExcitation goes on
    // returning the former one until 1.5 ms.
    const double second = m.Excitation;
    b.model.Bench->Time = 0.00149;
    EXPECT_EQ(m.GetExcitation(), first);
    b.model.Bench->Time = 0.0015;
    EXPECT_EQ(m.GetExcitation(), second);
}

TEST_F(XferMeasurementTest, StartZeroTimeHoldsTheOffsetAndRestartsTheNoise) {
    m.SetExOffset(0.3);
    // An arbitrary seed, left as if by an earlier run, to show that the start zero time sets it
    // back to 0 and every measurement gets the same noise.
    m.Seed = 1234;
    m.Start();
    EXPECT_EQ(m.StartZeroEnd, 0.4);
    // The record begins after the start zero time, so it runs from 0.4 s to 1.424 s, and its last
    // 0.2 s, from 1.224 s on, carry no noise.
    EXPECT_DOUBLE_EQ(m.EndZeroStart, 1.024 + 0.4 - 0.2);
    for (double t : {0.0, 0.2, 0.399}) {
        StepAt(t);
        EXPECT_EQ(m.MeasureState, XferMeasurement::Collecting);
        EXPECT_EQ(m.SampleIndex, 0);
        EXPECT_EQ(m.Excitation, 0.3);
        EXPECT_EQ(m.Seed, 0);
        // The start zero time counts as exciting although only the offset is put out.
        EXPECT_TRUE(m.IsExciting());
    }
    // The end of the start zero time no longer belongs to it: at exactly 0.4 s the first sample is
    // taken and the first noise value drawn from seed 0.
    StepAt(0.4);
    EXPECT_EQ(m.SampleIndex, 1);
    EXPECT_EQ(m.Seed, 54743);
}

TEST_F(XferMeasurementTest, EndZeroTimeFiltersTheOffsetInsteadOfNoise) {
    m.SetOrder(6);
    m.SetTStartDelay(0);
    m.SetTEndDelay(0.04);
    m.SetExOffset(0.5);
    m.Start();
    // 64 samples of 1 ms make 0.064 s; less 0.04 s of end zero, noise ends at 0.024 s. Samples 0
    // to 23 draw noise and samples 24 to 63 get the offset.
    ASSERT_DOUBLE_EQ(m.EndZeroStart, 0.024);
    int seedAtEnd = 0;
    for (int i = 0; i < 64; ++i) {
        // The added nanosecond keeps sample 24 on the far side of the limit, whatever the rounding
        // of 24 * 0.001 and of 0.064 - 0.04.
        StepAt(i * 0.001 + 1e-9);
        if (i == 23) seedAtEnd = m.Seed;
        if (i > 23) {
            EXPECT_EQ(m.Seed, seedAtEnd) << "sample " << i;
        }
    }
    // A seed that stayed 0 would also be constant, so this makes sure that noise was drawn before
    // the end zero time.
    EXPECT_NE(seedAtEnd, 0);
    EXPECT_EQ(m.MeasureState, XferMeasurement::Complete);
    // Forty samples of the offset through the filters: settled on it.
    EXPECT_NEAR(m.Excitation, 0.5, 1e-3);
}

TEST_F(XferMeasurementTest, StartCollectsOneRecordAndCompletesAtItsLastSample) {
    CountHooks();
    m.SetOrder(6);
    // Moves the clock away from 0, so the checks below can tell a start at the present time from a
    // start at time zero.
    b.RunFor(0.05);
    const double t0 = b.Now();
    ASSERT_TRUE(m.Start());
    // Start only arms the measurement; the state changes to Collecting at the first step after it.
    EXPECT_EQ(m.MeasureState, XferMeasurement::Armed);
    EXPECT_TRUE(m.IsMeasuring());
    EXPECT_EQ(m.NextSampleTime(), t0);
    EXPECT_EQ(m.ProgressPercent(), 0);

    b.model.Advance();
    EXPECT_EQ(m.MeasureState, XferMeasurement::Collecting);
    while (m.SampleIndex < m.Points - 1)
        b.model.Advance();
    // One sample to go: the progress bar stops just short of full.
    EXPECT_EQ(m.ProgressPercent(), 99);
    EXPECT_TRUE(completedAt.empty());
    b.model.Advance();

    EXPECT_EQ(m.MeasureState, XferMeasurement::Complete);
    EXPECT_TRUE(m.MeasurementComplete());
    EXPECT_FALSE(m.IsMeasuring());
    EXPECT_EQ(m.NextSampleTime(), -1.0);
    EXPECT_EQ(m.SampleIndex, 64);
    EXPECT_EQ(completedAt, std::vector<int>{64}) << "told once, at the last sample";
    // Samples are taken at the first solver step at or after their nominal instants; whether
    // the instant that meets the end of the start zero time falls inside it depends on the
    // rounding of two running sums, so the last sample is one of two instants.
    const double lastInstant = t0 + 0.4 + 63 * 0.001;
    // The last of 64 samples lies 63 sample times after the first, at t0 + 0.463 s. The upper
    // bound allows one more sample time for the rounding case and one solver step of 1e-5 s for
    // the delay to the next step.
    EXPECT_GE(b.Now(), lastInstant - 1e-9);
    EXPECT_LT(b.Now(), lastInstant + 0.001 + 1e-5 + 1e-9);

    const double next = m.NextSampleInstant;
    // A step long after the end still returns true, but it must neither take a sample, move the
    // sample clock nor report completion again.
    EXPECT_TRUE(m.Step(b.Now() + 1));
    EXPECT_EQ(m.SampleIndex, 64);
    EXPECT_EQ(m.NextSampleInstant, next);
    EXPECT_EQ(completedAt.size(), 1u);
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(XferMeasurementTest, HaltingStopsTheSamplingAndSaysSo) {
    CountHooks();
    m.Start();
    for (int i = 0; i < 10; ++i)
        b.model.Advance();
    ASSERT_EQ(m.MeasureState, XferMeasurement::Collecting);
    m.Halt();
    EXPECT_EQ(m.MeasureState, XferMeasurement::Halted);
    EXPECT_EQ(m.NextSampleTime(), -1.0);
    EXPECT_FALSE(m.IsExciting());
    // A single report also shows that a successful Start does not itself count as a halt.
    EXPECT_EQ(halts, 1);
}

TEST_F(XferMeasurementTest, SetUpValuesOutsideTheirLimitsAreRefused) {
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<double()> value;
        const char* message;
    };
    // Each case joins a setter with the value it must leave alone. The end zero time is refused
    // from exactly one record length on, 1024 * 0.001 = 1.024 s.
    const Case cases[] = {
        {"order below", [&] { m.SetOrder(2); }, [&] { return m.Order; },
         "Attempt to set Order < MinOrder"},
        {"order above", [&] { m.SetOrder(11); }, [&] { return m.Order; },
         "Attempt to set Order > MaxOrder"},
        {"sample time", [&] { m.SetTSample(-0.001); }, [&] { return m.tSample; },
         "Attempt to set TSample < 0"},
        {"end zero negative", [&] { m.SetTEndDelay(-0.1); }, [&] { return m.tEndDelay; },
         "Attempt to set tEndDelay < 0%"},
        {"end zero whole record", [&] { m.SetTEndDelay(1024 * 0.001); },
         [&] { return m.tEndDelay; }, "Attempt to set tEndDelay >= 100% of Sample Time"},
        {"start zero", [&] { m.SetTStartDelay(-1e-9); }, [&] { return m.tStartDelay; },
         "Attempt to set TStartDelay < 0"},
        {"amplitude", [&] { m.SetExAmplitude(-1); }, [&] { return m.ExAmplitude; },
         "Attempt to set Excitation Amplitude < 0"},
    };
    for (const Case& c : cases) {
        // Each case expects exactly one box, so those of the case before must go first.
        sink.Clear();
        double before = c.value();
        c.set();
        EXPECT_EQ(c.value(), before) << c.what;
        ASSERT_EQ(sink.Boxes.size(), 1u) << c.what;
        EXPECT_EQ(sink.Boxes[0].Title, "Error") << c.what;
        EXPECT_EQ(sink.Boxes[0].Text, c.message) << c.what;
    }
    EXPECT_EQ(m.Points, 1024);
}

TEST_F(XferMeasurementTest, SetUpValuesAtTheirLimitsAreAccepted) {
    // Order 3 gives 2^3 = 8 points, a record of 8 ms and so far shorter than the end zero time of
    // 0.2 s. The setter takes it without a message; weighing order against end zero time is left
    // to OrderAccepted.
    m.SetOrder(3);
    EXPECT_EQ(m.Points, 8);
    for (const auto& c : m.Channels)
        EXPECT_EQ(c->Points, 8);
    // The limit of the end zero time follows the record length, so the order goes back to 10
    // before the largest value below 1.024 s is tried.
    m.SetOrder(10);
    m.SetTEndDelay(std::nextafter(1.024, 0.0));
    EXPECT_EQ(m.tEndDelay, std::nextafter(1.024, 0.0));
    m.SetTStartDelay(0);
    EXPECT_EQ(m.tStartDelay, 0);
    m.SetExAmplitude(0);
    EXPECT_EQ(m.ExAmplitude, 0);
    m.SetExOffset(-5);
    EXPECT_EQ(m.ExOffset, -5);
    // The setter refuses only negative values. Zero is stored, and it is Start that turns it down.
    m.SetTSample(0);
    EXPECT_EQ(m.tSample, 0);
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(XferMeasurementTest, OrderAndSampleTimeChangesHaltAndClearTheMemories) {
    CountHooks();
    m.Start();
    b.model.Advance();
    m.SetOrder(10);
    m.SetTSample(0.001);
    EXPECT_EQ(m.MeasureState, XferMeasurement::Collecting) << "same values change nothing";
    EXPECT_EQ(halts, 0);

    EXPECT_FALSE(m.SetOrder(12));
    EXPECT_EQ(m.MeasureState, XferMeasurement::Halted) << "a refused order still halts";
    EXPECT_EQ(halts, 1);
    EXPECT_EQ(memoriesCleared, 0) << "a refused order keeps the memories";

    EXPECT_TRUE(m.SetOrder(9));
    // The measurement was already halted by the refused order, yet the accepted one reports a halt
    // again: the hook counts calls, not changes of state.
    EXPECT_EQ(halts, 2);
    EXPECT_EQ(memoriesCleared, 1);

    m.Start();
    b.RunFor(0.01);
    EXPECT_TRUE(m.SetTSample(0.002));
    EXPECT_EQ(m.MeasureState, XferMeasurement::Halted);
    EXPECT_EQ(halts, 3);
    EXPECT_EQ(memoriesCleared, 2);
    // A new sample time also sets the sample clock to the present, so no instant of the old
    // spacing is left over.
    EXPECT_EQ(m.NextSampleInstant, b.Now());
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Attempt to set Order > MaxOrder"});
}

TEST_F(XferMeasurementTest, AmplitudeAndOffsetClampTheCurrentExcitation) {
    m.SetExAmplitude(2);
    m.Excitation = 0.8;
    // The excitation may lie half the amplitude to either side of the offset. Amplitude 1 around 0
    // allows -0.5 to 0.5, so 0.8 comes down to 0.5; with offset 3 the range is 2.5 to 3.5.
    m.SetExAmplitude(1);
    EXPECT_EQ(m.Excitation, 0.5);
    m.Excitation = 0;
    m.SetExOffset(3);
    EXPECT_EQ(m.Excitation, 2.5);
    m.Excitation = 9;
    // Setting the offset it already has still clamps, so 9 comes down to 3.5.
    m.SetExOffset(3);
    EXPECT_EQ(m.Excitation, 3.5);
}

TEST_F(XferMeasurementTest, ZeroSampleTimeCannotStartAMeasurement) {
    m.SetTSample(0);
    const double fMin = m.FreqMin, fMax = m.FreqMax;
    // A zero sample time has no finite sample rate to take a quarter of, so the axis keeps its
    // limits and the call reports failure.
    EXPECT_FALSE(m.AutoFrequency());
    EXPECT_EQ(m.FreqMin, fMin);
    EXPECT_EQ(m.FreqMax, fMax);
    CountHooks();
    EXPECT_FALSE(m.Start());
    EXPECT_EQ(sink.Last(), "Sample Time must be > 0");
    EXPECT_EQ(m.MeasureState, XferMeasurement::Halted);
    EXPECT_EQ(m.NextSampleTime(), -1.0);
    // The refused Start halts and says so. The hooks were installed after SetTSample, so the halt
    // that goes with changing the sample time is not in this count.
    EXPECT_EQ(halts, 1);
    sink.Clear();
    // Switching the mode begins a capture, so it meets the same check as Start and must leave no
    // sample pending.
    EXPECT_FALSE(m.SetSpectrum(true));
    EXPECT_EQ(sink.Last(), "Sample Time must be > 0");
    EXPECT_EQ(m.NextSampleTime(), -1.0);
}

// Order 10 and 1 ms: a record of 1.024 s with an end zero time of 0.2 s. The command line
// makes these checks before it sets order or sample time; the set-up dialog makes them on
// its copies.
TEST_F(XferMeasurementTest, SetUpChecksOfOrderAndSampleTime) {
    struct Case {
        const char* what;
        std::function<bool()> check;
        bool accepted;
        std::vector<std::string> boxes;
    };
    // A check may accept and still show a box, so both are listed. With an end zero time of 0.2 s,
    // order 7 leaves a record of 0.128 s and a sample time of 0.0001 s one of 0.1024 s; both are
    // shorter than the end zero time and refused.
    const Case cases[] = {
        {"present order", [&] { return m.OrderAccepted(10); }, true, {}},
        {"order below the minimum",
         [&] { return m.OrderAccepted(2); },
         false,
         {"Minimum Order = 3"}},
        {"order above the maximum",
         [&] { return m.OrderAccepted(11); },
         false,
         {"Maximum Order = 10"}},
        // 0.256 s, 21.9 % of it with excitation.
        {"short record", [&] { return m.OrderAccepted(8); }, true, {LowActiveTime}},
        {"record shorter than the end zero time",
         [&] { return m.OrderAccepted(7); },
         false,
         {NoActiveTime}},
        {"present sample time", [&] { return m.SampleTimeAccepted(0.001); }, true, {}},
        {"longer sample time", [&] { return m.SampleTimeAccepted(0.002); }, true, {}},
        {"zero sample time",
         [&] { return m.SampleTimeAccepted(0); },
         false,
         {"Sample Time must be > 0"}},
        {"sample time too short for the end zero time",
         [&] { return m.SampleTimeAccepted(0.0001); },
         false,
         {NoActiveTime}},
    };
    for (const Case& c : cases) {
        sink.Clear();
        EXPECT_EQ(c.check(), c.accepted) << c.what;
        EXPECT_EQ(sink.Texts(), c.boxes) << c.what;
    }
    EXPECT_EQ(m.Order, 10) << "a check changes nothing";
    EXPECT_EQ(m.tSample, 0.001);

    // The share of the record with excitation, where it was computed.
    std::optional<float> share;
    // 1024 samples of 2 ms last 2.048 s, of which 0.2 s is end zero: the share is 90.234375 %.
    EXPECT_TRUE(m.Timing().SampleTimeAccepted(0.002, &share));
    ASSERT_TRUE(share.has_value());
    EXPECT_EQ(*share, static_cast<float>((1 - 0.2 / (1024 * 0.002)) * 100));
    // Emptied first, so that a value left from the call above cannot pass for one computed by the
    // next.
    share.reset();
    EXPECT_TRUE(m.Timing().SampleTimeAccepted(0.001, &share));
    EXPECT_FALSE(share.has_value()) << "the present sample time is not checked";
    sink.Clear();
    // Without an end zero time the whole record is excited. The share of 100 % is still returned,
    // and the box is only a warning.
    EXPECT_EQ(XferMeasurement::CheckActiveTime(0.001, 10, 0), std::optional<float>(100.0f));
    ASSERT_EQ(sink.Boxes.size(), 1u);
    EXPECT_EQ(sink.Boxes[0].Title, "Warning");
    EXPECT_EQ(sink.Boxes[0].Text, "End Zero Time = 0.  Most systems require some End Zero Time.");
}

// Pair 1 is pressed when the model first defines it; redefining any pair leaves the selection.
TEST_F(XferMeasurementTest, FirstPairSelectsItsChannelsOnlyWhenFirstDefined) {
    CountHooks();
    m.SetPair(1, "Closed", "u", "z", ZvLoopKind::Closed);
    const XferPair& first = m.Pair(1);
    EXPECT_TRUE(first.Visible);
    EXPECT_EQ(first.Caption, "Closed");
    // A pair holds its channels as positions in the bench's order, here 0 for u and 2 for z.
    EXPECT_EQ(first.Input, 0);
    EXPECT_EQ(first.Output, 2);
    EXPECT_EQ(first.Loop, ZvLoopKind::Closed);
    EXPECT_EQ(m.InputChannel, m.FindChannel("u"));
    EXPECT_EQ(m.OutputChannel, m.FindChannel("z"));
    EXPECT_EQ(m.SelectedPair(), 1);
    // Both channels are reported in one call, so a window never hears of a half-made selection.
    EXPECT_EQ(selections, (std::vector<std::pair<bool, bool>>{{true, true}}));
    EXPECT_EQ(pairChanges, 1);

    m.SetPair(2, "Open", "y", "z", ZvLoopKind::Open);
    EXPECT_TRUE(m.Pair(2).Visible);
    EXPECT_EQ(m.InputChannel, m.FindChannel("u"));
    EXPECT_EQ(m.SelectedPair(), 1);

    m.SetPair(1, "Other", "s", "c", ZvLoopKind::None);
    EXPECT_EQ(m.InputChannel, m.FindChannel("u")) << "redefining does not reselect";
    // The selected pair is found by comparing channels: u and z are still selected, but pair 1 now
    // stands for s and c and pair 2 for y and z, so none matches.
    EXPECT_EQ(m.SelectedPair(), 0);
    EXPECT_EQ(selections.size(), 1u);
    EXPECT_EQ(pairChanges, 3);

    // Choosing pair 2's channels makes it the selected pair.
    m.SetInputChannel(m.FindChannel("y"));
    EXPECT_EQ(m.SelectedPair(), 2);
    // The flags tell which side was set: here the input alone.
    EXPECT_EQ(selections.back(), std::make_pair(true, false));

    EXPECT_TRUE(m.SelectPair(1));
    EXPECT_EQ(m.InputChannel, m.FindChannel("s"));
    EXPECT_EQ(m.OutputChannel, m.FindChannel("c"));
    EXPECT_EQ(m.SelectedPair(), 1);
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(XferMeasurementTest, BadPairDefinitionsAreReported) {
    CountHooks();
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // A name may exist on the bench and still be refused: "hidden" has no channel. Pair numbers
    // are refused on both sides of the range 1 to 10.
    const Case cases[] = {
        {[&] { m.SetPair(1, "A", "u", "vF", ZvLoopKind::None); },
         "Call to Set Xfer Channel with unknown output channel: vF"},
        {[&] { m.SetPair(1, "A", "hidden", "y", ZvLoopKind::None); },
         "Call to Set Xfer Channel with with unknown input channel: hidden"},
        {[&] { m.SetPair(11, "A", "u", "y", ZvLoopKind::None); },
         "Call to Set Xfer Channel Button with Button out of range"},
        {[&] { m.SetPair(0, "A", "u", "y", ZvLoopKind::None); },
         "Call to Set Xfer Channel Button with Button out of range"},
        {[&] { m.ShowPair(0, true); }, "Call to Enable Xfer Channel Button with Illegal Value"},
        {[&] { m.ShowPair(11, false); }, "Call to Enable Xfer Channel Button with Illegal Value"},
    };
    for (const Case& c : cases) {
        sink.Clear();
        c.call();
        EXPECT_EQ(sink.Texts(), std::vector<std::string>{c.message});
    }
    EXPECT_FALSE(m.Pair(1).Visible);
    EXPECT_EQ(m.OutputChannel, m.FindChannel("y"));
    EXPECT_EQ(pairChanges, 0);
    // The last valid number. Showing works on a pair that was never defined and counts as a change
    // of the pairs.
    m.ShowPair(10, true);
    EXPECT_TRUE(m.Pair(10).Visible);
    EXPECT_EQ(pairChanges, 1);
}

TEST_F(XferMeasurementTest, SelectionByNameOrByPair) {
    EXPECT_FALSE(m.SelectPair(1));
    m.SetPair(1, "Closed", "u", "z", ZvLoopKind::Closed);
    // The second definition changes pair 1 but not the selection, so the selection still holds z
    // and SelectPair has something to change.
    m.SetPair(1, "Closed", "u", "y", ZvLoopKind::Closed);
    ASSERT_EQ(m.OutputChannel, m.FindChannel("z"));
    EXPECT_TRUE(m.SelectPair(1));
    EXPECT_EQ(m.OutputChannel, m.FindChannel("y"));
    EXPECT_EQ(m.SelectedPair(), 1);
    EXPECT_EQ(m.FindPair("Closed"), 1);
    EXPECT_EQ(m.FindPair("Open"), 0);

    EXPECT_TRUE(m.SelectPair("z", "s"));
    EXPECT_EQ(m.InputChannel, m.FindChannel("z"));
    EXPECT_EQ(m.OutputChannel, m.FindChannel("s"));
    EXPECT_EQ(m.SelectedPair(), 0);
    // The input name is valid but the output is not: the call fails as a whole and the former
    // selection stays.
    EXPECT_FALSE(m.SelectPair("z", "nope"));
    EXPECT_EQ(sink.Last(), "Cannot find channel nope");
    EXPECT_EQ(m.OutputChannel, m.FindChannel("s"));

    // A hidden pair can be neither found nor selected.
    m.ShowPair(1, false);
    EXPECT_EQ(m.FindPair("Closed"), 0);
    EXPECT_FALSE(m.SelectPair(1));
    EXPECT_EQ(m.InputChannel, m.FindChannel("z"));
}

// As the models define them: "Open" and "Closed" pairs measure loops, "Open+180" none.
TEST_F(XferMeasurementTest, SelectedLoopIsThatOfTheFirstShownLoopPairOfTheSelection) {
    m.SetPair(1, "Open+180", "u", "y", ZvLoopKind::None);
    m.SetPair(2, "Closed", "u", "y", ZvLoopKind::Closed);
    m.SetPair(3, "Open", "u", "y", ZvLoopKind::Open);
    m.SetPair(4, "Open", "z", "y", ZvLoopKind::Open);
    // Three shown pairs match the selection, and the lowest number is reported. The loop kind is
    // looked up separately and passes over pairs of kind None, so it comes from pair 2.
    ASSERT_EQ(m.SelectedPair(), 1);
    EXPECT_EQ(m.SelectedLoop(), ZvLoopKind::Closed);
    m.ShowPair(2, false);
    EXPECT_EQ(m.SelectedLoop(), ZvLoopKind::Open);
    // Pair 4 is still shown and measures a loop, but its input is z, not the selected u, so it
    // does not count.
    m.ShowPair(3, false);
    EXPECT_EQ(m.SelectedLoop(), ZvLoopKind::None);
    ASSERT_TRUE(m.SelectPair(4));
    EXPECT_EQ(m.SelectedLoop(), ZvLoopKind::Open);
}

TEST_F(XferMeasurementTest, SpectrumModeWindowsTheRecordsAndStopsTheExcitation) {
    CountHooks();
    // Setting the mode also arms a capture, without a call of Start.
    EXPECT_TRUE(m.SetSpectrum(true));
    EXPECT_EQ(m.MeasureState, XferMeasurement::Armed);
    EXPECT_EQ(spectrumChanges, 1);
    for (const auto& c : m.Channels)
        EXPECT_TRUE(c->Windowed);
    b.model.Advance();
    EXPECT_EQ(m.MeasureState, XferMeasurement::Collecting);
    EXPECT_FALSE(m.IsExciting());

    EXPECT_TRUE(m.SetSpectrum(true));
    EXPECT_EQ(m.MeasureState, XferMeasurement::Collecting) << "the mode in force changes nothing";
    EXPECT_EQ(spectrumChanges, 1);

    EXPECT_TRUE(m.SetSpectrum(false));
    for (const auto& c : m.Channels)
        EXPECT_FALSE(c->Windowed);
    // Leaving the mode arms a measurement too, so a record taken with the window is not carried on
    // without it.
    EXPECT_EQ(m.MeasureState, XferMeasurement::Armed);
    EXPECT_EQ(spectrumChanges, 2);
}

// The sample clock stands still while the analyzer is idle. A capture started from spectrum
// mode must still span Points sample times of simulated time, not be taken all at once.
TEST_F(XferMeasurementTest, SpectrumCaptureAfterACompletedMeasurementStartsNow) {
    m.SetOrder(5);
    m.Start();
    ASSERT_TRUE(b.RunMeasurement());
    // Half a second of idling leaves the old sample clock far in the past. Were it kept, all 32
    // samples would be overdue at once.
    b.RunFor(0.5);
    const double t0 = b.Now();
    m.SetSpectrum(true);
    EXPECT_EQ(m.NextSampleTime(), t0);
    ASSERT_TRUE(b.RunMeasurement());
    EXPECT_TRUE(m.MeasurementComplete());
    // 32 samples span 31 sample times, counted from t0 itself: the start zero time of 0.4 s does
    // not delay a spectrum capture.
    EXPECT_GE(b.Now(), t0 + 31 * 0.001 - 1e-9);
    EXPECT_LT(b.Now(), t0 + 31 * 0.001 + 1e-5 + 1e-9);
}

TEST_F(XferMeasurementTest, AutoFrequencyFitsTheAxisToSampleTimeAndOrder) {
    struct Case {
        double tSample, freqMax, freqMin;
    };
    // In turn: the second's maximum lies far below the first's minimum and must not be held
    // up by it; the third comes back.
    for (const Case& c : {Case{0.0005, 500, 2}, Case{1, 0.25, 0.001}, Case{0.0005, 500, 2}}) {
        // For 0.0005 s, a quarter of 2000 Hz is 500, and 1 / 0.512 s = 1.95 rounds up to 2. For 1
        // s, a quarter is 0.25 and 1 / 1024 s rounds up to 0.001.
        m.SetTSample(c.tSample);
        EXPECT_TRUE(m.AutoFrequency());
        EXPECT_EQ(m.FreqMax, c.freqMax) << c.tSample;
        EXPECT_DOUBLE_EQ(m.FreqMin, c.freqMin) << c.tSample;
    }
}

TEST_F(XferMeasurementTest, FrequencyAndScaleSetters) {
    m.SetFreqMin(2);
    m.SetFreqMax(250);
    // A minimum at or past the maximum is not refused but held 1 % below it: 0.99 * 250 = 247.5.
    // In the same way a maximum of 1 under a minimum of 2 becomes 1.01 * 2 = 2.02.
    m.SetFreqMin(300);
    EXPECT_DOUBLE_EQ(m.FreqMin, 247.5);
    m.SetFreqMin(2);
    m.SetFreqMax(1);
    EXPECT_DOUBLE_EQ(m.FreqMax, 2.02);
    EXPECT_TRUE(sink.Boxes.empty());

    // A window is told of every value taken, and whether it changed.
    CountHooks();
    m.SetGainOffset(-10);
    m.SetGainOffset(-10);
    // The value asked for is held at 2.02 again, which is what the axis already has, so it is
    // reported as unchanged.
    m.SetFreqMax(1);
    EXPECT_EQ(axesSet, (std::vector<std::pair<XferAxis, bool>>{{XferAxis::GainOffset, true},
                                                               {XferAxis::GainOffset, false},
                                                               {XferAxis::FreqMax, false}}));
    axesSet.clear();

    struct Case {
        std::function<bool()> set;
        const char* message;
    };
    const Case refused[] = {
        {[&] { return m.SetFreqMin(0); }, "Attempt to set Xfer FreqMin <= 0"},
        {[&] { return m.SetGainScale(0); }, "Attempt to set Xfer Gain Scale <= 0"},
        {[&] { return m.SetPhaseScale(-1); }, "Attempt to set Xfer Phase Scale <= 0"},
    };
    for (const Case& c : refused) {
        sink.Clear();
        EXPECT_FALSE(c.set());
        EXPECT_EQ(sink.Texts(), std::vector<std::string>{c.message});
    }
    EXPECT_TRUE(axesSet.empty()) << "a refused value tells nothing";
    EXPECT_EQ(m.FreqMin, 2);
    EXPECT_EQ(m.GainScale, 20);
    EXPECT_EQ(m.PhaseScale, 90);
}

TEST_F(XferMeasurementTest, StoreToMemoryCopiesEveryChannel) {
    m.SetOrder(5);
    m.Start();
    ASSERT_TRUE(b.RunMeasurement());
    m.StoreToMemory(3);
    for (const auto& c : m.Channels)
        EXPECT_TRUE(c->Re[3]);
    // 32 points give bins up to 16, half the sample rate. Memory 0 is the measurement itself, and
    // bin 0, the constant part, is left out.
    for (int k = 1; k <= 16; ++k) {
        EXPECT_EQ(m.BinGain(3, k), m.BinGain(0, k));
        EXPECT_EQ(m.BinPhase(3, k), m.BinPhase(0, k));
    }
}

// Spectra put straight into bins 4 and 5 of the input u and the output y.
TEST_F(XferMeasurementTest, FractionalBinInterpolatesAndWrapsThePhaseOnce) {
    ZvXferChannel& in = *m.FindChannel("u");
    ZvXferChannel& out = *m.FindChannel("y");
    // Marks the live spectrum as already transformed, so the bins written below are read as they
    // stand.
    for (ZvXferChannel* c : {&in, &out})
        c->Status[0] = ZvXferChannel::Transformed;
    // Bin 4: out 10 (0 deg), in -1 (-180 deg). Bin 5: out -1 + j (-225 deg), in j (90 deg).
    out.Re[0][4] = 10;
    out.Im[0][4] = 0;
    in.Re[0][4] = -1;
    in.Im[0][4] = 0;
    out.Re[0][5] = -1;
    out.Im[0][5] = 1;
    in.Re[0][5] = 0;
    in.Im[0][5] = 1;
    EXPECT_NEAR(m.BinGain(0, 4), 20, 1e-12);
    EXPECT_NEAR(m.BinPhase(0, 4), -180, 1e-12);
    // Bin 5 has an output of magnitude sqrt(2) over an input of 1, about 3.01 dB. Its phase is
    // -225 - 90 = -315 degrees before the wrap.
    EXPECT_NEAR(m.BinGain(0, 5), 10 * std::log10(2.0), 1e-12);
    // Degrees come from 360 / 6.2831852, a little off 180 / pi.
    EXPECT_NEAR(m.BinPhase(0, 5), 45, 1e-6) << "-315 wraps to 45";
    EXPECT_NEAR(m.GetGainAt(0, 4), 20, 1e-12);
    // Gains are interpolated in dB, not as magnitudes: a quarter of the way from 20 to 3.01 gives
    // about 15.75.
    EXPECT_NEAR(m.GetGainAt(0, 4.25), 0.75 * 20 + 0.25 * 10 * std::log10(2.0), 1e-12);
    // Interpolation runs straight between the two wrapped phases, -180 and 45, and gives -67.5; it
    // does not take the shorter way round the circle.
    EXPECT_NEAR(m.GetPhaseAt(0, 4.5), 0.5 * -180 + 0.5 * 45, 1e-6);
    m.SetSpectrum(true);
    EXPECT_EQ(m.GetGainAt(0, 4.5), 0) << "a new capture is armed";
    // Halting ends the armed capture, and the bins written above can be read again, now as a
    // spectrum of the output alone.
    m.Halt();
    // The gains equal those of the ratio only because both input bins have magnitude 1. The phase
    // shows the difference: it is the output's -225, neither reduced by the input's 90 nor
    // wrapped.
    EXPECT_NEAR(m.GetGainAt(0, 4.5), 0.5 * 20 + 0.5 * 10 * std::log10(2.0), 1e-12);
    EXPECT_NEAR(m.GetPhaseAt(0, 5), -225, 1e-6) << "the output's own phase";
}

} // namespace
