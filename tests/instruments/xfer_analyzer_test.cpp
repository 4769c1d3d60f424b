// The analyzer's measurement alone (excitation, sampling life cycle, set-up limits, spectrum
// mode, bins) and its window's share: construction, Run, measurement buttons and selection,
// the frequency axis and memories.

#include "XferTestBench.h"

#include "core/ZvUtils.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The measurement alone on the test bench.
class XferMeasurementTest : public ::testing::Test {
protected:
    // Takes sample instants by hand, without the solver.
    void StepAt(double t) {
        // The bench clock is set together with the argument because GetExcitation() goes by the
        // bench's time and not by the instant last passed to Step().
        b.model.Bench->Time = t;
        m.Step(t);
    }

    // Members are built in this order and destroyed in reverse, so the sink is in place before the
    // bench is constructed, when message boxes can already appear, and m can bind to a bench that
    // exists.
    RecordingSink sink;
    XferTestBench b;
    XferMeasurement& m = *b.Measurement;
};

// The analyzer window with its measurement.
class XferAnalyzerTest : public ::testing::Test {
protected:
    std::vector<std::string> ChannelNames() const {
        std::vector<std::string> names;
        for (const auto& c : m.Channels)
            names.push_back(c->GetName());
        return names;
    }

    RecordingSink sink;
    // Order 10 gives records of 2^10 = 1024 points, and 1e-5 s is the solver step. In this mode
    // the measurement is a member of the window, so m below refers to the same object that x
    // drives.
    XferTestBench b{10, 1e-5, XferTestBench::InWindow};
    TZvXferF& x = *b.Xfer;
    XferMeasurement& m = x.Measurement;
};

TEST_F(XferAnalyzerTest, RecordsEveryListedVariableInBenchOrder) {
    EXPECT_EQ(ChannelNames(), (std::vector<std::string>{"u", "y", "z", "s", "c"}));
    EXPECT_EQ(m.ChannelCount, 5);
    EXPECT_EQ(m.InputChannel, x.FindChannel("u"));
    EXPECT_EQ(m.OutputChannel, x.FindChannel("y"));
    EXPECT_EQ(x.FindChannel("hidden"), nullptr);
    EXPECT_EQ(x.FindChannel("U"), nullptr);
    // After construction the selectors hold bare names. Once a pair is selected they show the
    // labelled form with the unit, as in "u (V)".
    EXPECT_EQ(x.CmBInput.Text, "u");
    EXPECT_EQ(x.CmBOutput.Text, "y");
    // The selector lists are sorted by name, while the channels keep bench order. The unit follows
    // in parentheses and is left out where there is none, as for c.
    const std::vector<std::string> labels{"c", "s (RPM)", "u (V)", "y (V)", "z (V)"};
    EXPECT_EQ(x.CmBInput.Items, labels);
    EXPECT_EQ(x.CmBOutput.Items, labels);
    EXPECT_EQ(x.Name, "MainXFer");
    EXPECT_EQ(x.Window.Caption, "Dynamic Signal Analyzer");
    ASSERT_EQ(b.model.Bench->Xfers.size(), 1u);
    EXPECT_EQ(b.model.Bench->Xfers[0], &x);
    for (const auto& c : m.Channels)
        EXPECT_EQ(c->MaxOrder, 10);
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(XferAnalyzerTest, StartsHaltedWithTheDefaultSetUp) {
    EXPECT_EQ(m.MaxOrder, 10);
    EXPECT_EQ(m.Order, 10);
    EXPECT_EQ(m.Points, 1024);
    EXPECT_EQ(m.MinOrder, 3);
    EXPECT_EQ(m.tSample, 0.001);
    EXPECT_EQ(m.tStartDelay, 0.4);
    EXPECT_EQ(m.tEndDelay, 0.2);
    EXPECT_EQ(m.ExAmplitude, 1.0);
    EXPECT_EQ(m.ExOffset, 0.0);
    EXPECT_EQ(m.MeasureState, XferMeasurement::Halted);
    // -1 means that no sample is wanted. The same value is expected after Run is released, after
    // completion and after a refused start.
    EXPECT_EQ(x.NextSampleTime(), -1.0);
    EXPECT_FALSE(x.IsRunning());
    EXPECT_FALSE(x.IsExciting());
    // A quarter of the sample rate, and the 1-2-5 value above 1 / 1.024 s.
    EXPECT_EQ(x.FreqMax, 250);
    EXPECT_EQ(x.FreqMin, 1);
    EXPECT_EQ(x.EFreqMax.Text, FormatNumber(250));
    EXPECT_EQ(x.GainScale, 20);
    EXPECT_EQ(x.PhaseScale, 90);
    EXPECT_EQ(x.EGainScale.Text, FormatNumber(20));
    EXPECT_EQ(x.EPhaseOffset.Text, FormatNumber(0));
    for (int n = 1; n <= TZvXferF::ButtonCount; ++n)
        EXPECT_FALSE(x.ChannelButton(n).Visible);
    // No trace can be shown until a measurement completes or a memory is filled, so all five boxes
    // start disabled and unticked.
    for (int slot = 0; slot < 5; ++slot) {
        EXPECT_FALSE(x.TraceBox(slot).Enabled);
        EXPECT_FALSE(x.TraceBox(slot).Checked);
    }
}

TEST(XferConstruction, FewerThanTwoListedVariablesIsFatal) {
    RecordingSink sink;
    TestModel model;
    // Two variables exist, but their last two flags differ and just the first becomes a channel.
    // That leaves one channel where an input and an output are needed.
    new ZvVar(model.Bench, "only", "", 1, 0, 1, true, false);
    new ZvVar(model.Bench, "inner", "", 1, 0, 1, false, true);
    XferMeasurement m(*model.Bench, 8);
    EXPECT_EQ(m.ChannelCount, 1);
    ASSERT_EQ(sink.Boxes.size(), 1u);
    EXPECT_EQ(sink.Boxes[0].Title, "Fatal Error");
    EXPECT_EQ(sink.Boxes[0].Text, "Xfer initialized with fewer than 2 variables");
    // The sink counts the request to terminate and lets the process go on, so the constructor
    // returns and the object can still be called.
    EXPECT_EQ(sink.Terminations, 1);
    // What is left must not crash before the application ends.
    EXPECT_EQ(m.BinGain(0, 1), 0);
}

// Reference gains from tests/data/xfer_reference.py (about 6.5, 25 and 50 dB down).
TEST_F(XferMeasurementTest, FilterCascadePassesAConstantAndAttenuatesTowardsNyquist) {
    // Each section's output is the next one's input. The sections keep their state between calls,
    // so successive calls filter one continuous signal.
    auto cascade = [&](double in) {
        for (ExcitationSection& f : m.Filters)
            in = f.Filter(in);
        return in;
    };
    // After 400 samples of a constant the transient has died away and the output must equal the
    // input, which means a gain of one at zero frequency. The excitation's offset relies on this
    // to come through unchanged.
    double out = 0;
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
        // Clearing the stored outputs keeps the previous frequency's signal from ringing on into
        // this case.
        for (ExcitationSection& f : m.Filters)
            f.Y1 = f.Y2 = 0;
        const double w = 2 * std::numbers::pi * c.cyclesPerSample;
        // Correlating the output with a rotating phasor picks out this one frequency. The first
        // 1000 samples let the transient decay and are not summed. The other 1000 span whole
        // periods, 100 of them at 0.1 cycles per sample, so the cosine's mirror image at -w
        // cancels.
        std::complex<double> sum = 0;
        for (int n = 0; n < 2000; ++n) {
            double y = cascade(std::cos(w * n));
            if (n >= 1000) sum += y * std::polar(1.0, -w * n);
        }
        // A cosine is half a phasor at w and half at -w, so the sum over 1000 samples is about
        // 1000 H / 2, and 2 |sum| / 1000 gives |H|. At 0.5 cycles per sample the two halves
        // coincide and the sum is 1000 H, hence the 6.02 dB taken off below.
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
    const Case cases[] = {{54743, -0.01094014331251666},
                          {100906, -0.036225494223808545},
                          {48489, -0.07615673635270473},
                          {23492, -0.1320449722266854}};
    // Without a start zero time the first Step() already draws noise and takes a sample. With the
    // default 0.4 s these four steps would all see just the offset.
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
    // A first value of zero could not be told from the zero that holds before it, and the checks
    // below would prove nothing.
    ASSERT_NE(first, 0);
    struct Case {
        double now;
        double expected;
    };
    // A value is held from half a sample time after its own instant until half a sample time after
    // the next: the first from 0.0005 to 0.0015 s. The sample at 0.001 s thus falls in the middle
    // of the hold, away from the command's jumps. Both the old and the new value must be kept for
    // this, as the checks after the second step show.
    const Case before[] = {{0, 0}, {0.00049, 0}, {0.0005, first}, {0.0009, first}};
    for (const Case& c : before) {
        b.model.Bench->Time = c.now;
        EXPECT_EQ(m.GetExcitation(), c.expected) << c.now;
    }
    StepAt(0.001);
    const double second = m.Excitation;
    b.model.Bench->Time = 0.00149;
    EXPECT_EQ(m.GetExcitation(), first);
    b.model.Bench->Time = 0.0015;
    EXPECT_EQ(m.GetExcitation(), second);
}

TEST_F(XferMeasurementTest, StartZeroTimeHoldsTheOffsetAndRestartsTheNoise) {
    m.SetExOffset(0.3);
    // Any nonzero seed will do here: it makes the reset to 0 during the start zero time visible.
    m.Seed = 1234;
    m.Start();
    EXPECT_EQ(m.StartZeroEnd, 0.4);
    // The record lasts 1024 * 0.001 = 1.024 s after the start zero time of 0.4 s, and the end zero
    // time takes its last 0.2 s, so the noise stops at 1.224 s.
    EXPECT_DOUBLE_EQ(m.EndZeroStart, 1.024 + 0.4 - 0.2);
    for (double t : {0.0, 0.2, 0.399}) {
        StepAt(t);
        EXPECT_EQ(m.MeasureState, XferMeasurement::Collecting);
        EXPECT_EQ(m.SampleIndex, 0);
        EXPECT_EQ(m.Excitation, 0.3);
        EXPECT_EQ(m.Seed, 0);
        EXPECT_TRUE(m.IsExciting());
    }
    // The end of the start zero time is exclusive: a step at exactly 0.4 s takes the first sample
    // and advances the generator once from 0.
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
    // Order 6 gives 64 samples, or 0.064 s. Less the end zero time of 0.04 s, noise is drawn up to
    // sample 23 at 0.023 s, and from sample 24 on the seed must stand still.
    ASSERT_DOUBLE_EQ(m.EndZeroStart, 0.024);
    int seedAtEnd = 0;
    for (int i = 0; i < 64; ++i) {
        // The extra nanosecond puts each step just past its sample instant, so rounding cannot
        // make a step come too early and miss its sample.
        StepAt(i * 0.001 + 1e-9);
        if (i == 23) seedAtEnd = m.Seed;
        if (i > 23) {
            EXPECT_EQ(m.Seed, seedAtEnd) << "sample " << i;
        }
    }
    EXPECT_NE(seedAtEnd, 0);
    EXPECT_EQ(m.MeasureState, XferMeasurement::Complete);
    // Forty samples of the offset through the filters: settled on it.
    EXPECT_NEAR(m.Excitation, 0.5, 1e-3);
}

TEST_F(XferAnalyzerTest, RunCollectsOneRecordAndReleasesRunWhenComplete) {
    x.SetOrder(6);
    // Moving the clock off zero first shows that Run starts sampling from the present time and not
    // from time 0.
    b.RunFor(0.05);
    const double t0 = b.Now();
    x.PressRun();
    EXPECT_TRUE(x.IsRunning());
    EXPECT_EQ(m.MeasureState, XferMeasurement::Armed);
    EXPECT_EQ(x.NextSampleTime(), t0);
    EXPECT_TRUE(b.model.Bench->AnyAnalyzerRunning());
    EXPECT_EQ(m.ProgressPercent(), 0);

    b.model.Advance();
    EXPECT_EQ(m.MeasureState, XferMeasurement::Collecting);
    while (m.SampleIndex < m.Points - 1)
        b.model.Advance();
    // One sample to go: the progress bar stops just short of full.
    EXPECT_EQ(m.ProgressPercent(), 99);
    // The flag is cleared just before the 64th and last sample, so finding it set afterwards
    // proves that completion itself asked for the redraw.
    x.Redraw = false;
    b.model.Advance();

    EXPECT_EQ(m.MeasureState, XferMeasurement::Complete);
    EXPECT_TRUE(m.MeasurementComplete());
    EXPECT_FALSE(x.IsMeasuring());
    EXPECT_FALSE(x.IsRunning());
    EXPECT_FALSE(x.SBRun.Down);
    EXPECT_TRUE(x.Redraw);
    EXPECT_EQ(x.NextSampleTime(), -1.0);
    EXPECT_TRUE(x.CBColorCurrent.Enabled);
    EXPECT_TRUE(x.CBColorCurrent.Checked);
    EXPECT_EQ(m.SampleIndex, 64);
    // Samples are taken at the first solver step at or after their nominal instants; whether
    // the instant that meets the end of the start zero time falls inside it depends on the
    // rounding of two running sums, so the last sample is one of two instants.
    const double lastInstant = t0 + 0.4 + 63 * 0.001;
    // With t0 near 0.05 s the last sample falls near 0.513 s or one sample time later, near 0.514
    // s. The upper bound allows one more solver step of 1e-5 s.
    EXPECT_GE(b.Now(), lastInstant - 1e-9);
    EXPECT_LT(b.Now(), lastInstant + 0.001 + 1e-5 + 1e-9);

    // A step after completion must change neither the sample count nor the sample clock, even a
    // full second later. Otherwise samples would be written past the end of the 64-point record.
    const double next = m.NextSampleInstant;
    x.Step(b.Now() + 1);
    EXPECT_EQ(m.SampleIndex, 64);
    EXPECT_EQ(m.NextSampleInstant, next);
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(XferAnalyzerTest, ReleasingRunHaltsTheMeasurement) {
    x.PressRun();
    // Ten advances leave the measurement unfinished, so the halt below interrupts a run and must
    // end in Halted, not in Complete.
    for (int i = 0; i < 10; ++i)
        b.model.Advance();
    x.Redraw = false;
    x.ReleaseRun();
    EXPECT_EQ(m.MeasureState, XferMeasurement::Halted);
    EXPECT_EQ(x.NextSampleTime(), -1.0);
    EXPECT_FALSE(x.IsExciting());
    EXPECT_TRUE(x.Redraw);
}

TEST_F(XferMeasurementTest, SetUpValuesOutsideTheirLimitsAreRefused) {
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<double()> value;
        const char* message;
    };
    // The order cases lie one step outside the range 3 to 10, and 1024 * 0.001 is the length of
    // the whole record, which the end zero time must stay below. Each case reads its own field
    // before and after the call to show that a refusal leaves it alone.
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
        sink.Clear();
        double before = c.value();
        c.set();
        EXPECT_EQ(c.value(), before) << c.what;
        ASSERT_EQ(sink.Boxes.size(), 1u) << c.what;
        EXPECT_EQ(sink.Boxes[0].Title, "Error") << c.what;
        EXPECT_EQ(sink.Boxes[0].Text, c.message) << c.what;
    }
    // Points is derived from the order, so it must not have followed either of the refused orders.
    EXPECT_EQ(m.Points, 1024);
}

TEST_F(XferMeasurementTest, SetUpValuesAtTheirLimitsAreAccepted) {
    m.SetOrder(3);
    EXPECT_EQ(m.Points, 8);
    for (const auto& c : m.Channels)
        EXPECT_EQ(c->Points, 8);
    // The order goes back to 10 first because the limit of the end zero time is the record length:
    // 1.024 s here, but 0.008 s with 8 points. The next double below 1.024 is the largest value
    // allowed.
    m.SetOrder(10);
    m.SetTEndDelay(std::nextafter(1.024, 0.0));
    EXPECT_EQ(m.tEndDelay, std::nextafter(1.024, 0.0));
    m.SetTStartDelay(0);
    EXPECT_EQ(m.tStartDelay, 0);
    m.SetExAmplitude(0);
    EXPECT_EQ(m.ExAmplitude, 0);
    m.SetExOffset(-5);
    EXPECT_EQ(m.ExOffset, -5);
    // The setter accepts a sample time of zero. It is the start of a measurement that refuses it.
    m.SetTSample(0);
    EXPECT_EQ(m.tSample, 0);
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(XferAnalyzerTest, ChangingOrderOrSampleTimeHaltsAndClearsTheMemories) {
    // Puts the window in a state where each effect of a setter shows: a run in progress, memory 2
    // enabled and ticked, and no redraw pending.
    auto runWithMemory = [&] {
        x.PressRun();
        b.model.Advance();
        x.CBColor2.SetEnabled(true);
        x.CBColor2.SetChecked(true);
        x.Redraw = false;
    };
    runWithMemory();
    x.SetOrder(10);
    x.SetTSample(0.001);
    EXPECT_EQ(m.MeasureState, XferMeasurement::Collecting) << "same values change nothing";
    EXPECT_TRUE(x.IsRunning());

    // Order 12 is above the maximum of 10. The halt comes even though the order is refused, but
    // the memories stay because the record length has not changed.
    x.SetOrder(12);
    EXPECT_EQ(m.MeasureState, XferMeasurement::Halted) << "a refused order still halts";
    EXPECT_FALSE(x.IsRunning());
    EXPECT_TRUE(x.Redraw);
    EXPECT_TRUE(x.CBColor2.Enabled) << "a refused order keeps the memories";

    // A real change from 1024 to 512 points gives the bins other frequencies, so a stored trace
    // would no longer match the axis and its box is disabled.
    x.SetOrder(9);
    EXPECT_FALSE(x.CBColor2.Enabled);
    EXPECT_FALSE(x.CBColor2.Checked);

    runWithMemory();
    // Simulated time moves on here so that the last check can tell a sample clock reset to the
    // present from one left at an older instant.
    b.RunFor(0.01);
    x.SetTSample(0.002);
    EXPECT_EQ(m.MeasureState, XferMeasurement::Halted);
    EXPECT_FALSE(x.CBColor2.Enabled);
    EXPECT_EQ(m.NextSampleInstant, b.Now());
}

TEST_F(XferMeasurementTest, AmplitudeAndOffsetClampTheCurrentExcitation) {
    m.SetExAmplitude(2);
    m.Excitation = 0.8;
    // The excitation must stay within half the amplitude of the offset. With amplitude 2 and
    // offset 0 the value 0.8 fits in -1 to 1; amplitude 1 narrows that to -0.5 to 0.5 and pulls it
    // down to 0.5.
    m.SetExAmplitude(1);
    EXPECT_EQ(m.Excitation, 0.5);
    m.Excitation = 0;
    // Offset 3 with amplitude 1 allows 2.5 to 3.5, so 0 is raised to 2.5.
    m.SetExOffset(3);
    EXPECT_EQ(m.Excitation, 2.5);
    m.Excitation = 9;
    // Setting the same offset again still clamps, here from 9 down to 3.5.
    m.SetExOffset(3);
    EXPECT_EQ(m.Excitation, 3.5);
}

TEST_F(XferAnalyzerTest, ZeroSampleTimeCannotStartAMeasurement) {
    x.SetTSample(0);
    // Both axis limits follow from the reciprocal of the sample time, so with a sample time of
    // zero AutoFrequency() must leave them as they are.
    const double fMin = x.FreqMin, fMax = x.FreqMax;
    x.AutoFrequency();
    EXPECT_EQ(x.FreqMin, fMin);
    EXPECT_EQ(x.FreqMax, fMax);
    x.PressRun();
    EXPECT_EQ(sink.Last(), "Sample Time must be > 0");
    EXPECT_EQ(m.MeasureState, XferMeasurement::Halted);
    EXPECT_FALSE(x.IsRunning());
    EXPECT_EQ(x.NextSampleTime(), -1.0);
    sink.Clear();
    // Switching to spectrum mode arms a capture without Run, so it needs the same check of the
    // sample time.
    x.SetSpectrum(true);
    EXPECT_EQ(sink.Last(), "Sample Time must be > 0");
    EXPECT_EQ(x.NextSampleTime(), -1.0);
}

TEST_F(XferAnalyzerTest, FirstButtonSelectsItsPairOnlyWhenFirstDefined) {
    x.SetChannelButton(1, "Closed", "u", "z");
    EXPECT_TRUE(x.SBButton1.Visible);
    EXPECT_EQ(x.SBButton1.Caption, "Closed");
    EXPECT_TRUE(x.SBButton1.Down);
    EXPECT_EQ(m.InputChannel, x.FindChannel("u"));
    EXPECT_EQ(m.OutputChannel, x.FindChannel("z"));
    EXPECT_EQ(x.CmBOutput.Text, "z (V)");
    EXPECT_EQ(x.CmBInput.Text, "u (V)");
    // Buttons are numbered from 1 but their pairs are stored from 0. The pair holds channel
    // indices in bench order, where u is 0 and z is 2, not positions in the sorted selector list.
    EXPECT_EQ(x.ButtonPairs[0].Input, 0);
    EXPECT_EQ(x.ButtonPairs[0].Output, 2);

    x.SetChannelButton(2, "Open", "y", "z");
    EXPECT_TRUE(x.SBButton2.Visible);
    EXPECT_FALSE(x.SBButton2.Down);
    EXPECT_EQ(m.InputChannel, x.FindChannel("u"));

    // The new pair s and c no longer matches the selected u and z, so button 1 comes up while the
    // selection stays.
    x.SetChannelButton(1, "Other", "s", "c");
    EXPECT_EQ(m.InputChannel, x.FindChannel("u")) << "redefining does not reselect";
    EXPECT_FALSE(x.SBButton1.Down);

    // Choosing button 2's pair in the selectors presses button 2.
    x.CmBInput.SetText("y (V)");
    // The test calls the handler itself after setting the text. The output is still z, so the new
    // input y completes button 2's pair.
    x.CmBInputChange();
    EXPECT_TRUE(x.SBButton2.Down);
    EXPECT_FALSE(x.SBButton1.Down);
    EXPECT_EQ(x.CmBInput.Text, "y (V)");

    x.SBButton1.SetDown(true);
    x.SBButtonClick(1);
    EXPECT_EQ(m.InputChannel, x.FindChannel("s"));
    EXPECT_EQ(m.OutputChannel, x.FindChannel("c"));
    EXPECT_EQ(x.CmBOutput.Text, "c");
    EXPECT_FALSE(x.SBButton2.Down);
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(XferAnalyzerTest, BadButtonDefinitionsAreReported) {
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { x.SetChannelButton(1, "A", "u", "vF"); },
         "Call to Set Xfer Channel with unknown output channel: vF"},
        {[&] { x.SetChannelButton(1, "A", "hidden", "y"); },
         "Call to Set Xfer Channel with with unknown input channel: hidden"},
        {[&] { x.SetChannelButton(11, "A", "u", "y"); },
         "Call to Set Xfer Channel Button with Button out of range"},
        {[&] { x.SetChannelButton(0, "A", "u", "y"); },
         "Call to Set Xfer Channel Button with Button out of range"},
        {[&] { x.EnableChannelButton(0, true); },
         "Call to Enable Xfer Channel Button with Illegal Value"},
        {[&] { x.EnableChannelButton(11, false); },
         "Call to Enable Xfer Channel Button with Illegal Value"},
    };
    for (const Case& c : cases) {
        sink.Clear();
        c.call();
        EXPECT_EQ(sink.Texts(), std::vector<std::string>{c.message});
    }
    // A refused definition must leave the button hidden and the selected pair untouched.
    EXPECT_FALSE(x.SBButton1.Visible);
    EXPECT_EQ(m.OutputChannel, x.FindChannel("y"));
    x.EnableChannelButton(10, true);
    EXPECT_TRUE(x.SBButton10.Visible);
}

TEST_F(XferAnalyzerTest, SelectorTextNamingNoChannelIsReported) {
    // The unit is cut off before the channel is looked up, so the message names just vF. The
    // selector then goes back to the channel still in use.
    x.CmBOutput.SetText("vF (RPM)");
    x.CmBOutputChange();
    EXPECT_EQ(sink.Last(), "Cannot find channel vF");
    EXPECT_EQ(m.OutputChannel, x.FindChannel("y"));
    EXPECT_EQ(x.CmBOutput.Text, "y (V)");
}

TEST_F(XferAnalyzerTest, BatchSelectionByNameOrByButton) {
    EXPECT_FALSE(x.SelectButtonPair(1));
    // The first definition selects u and z, and the second changes the pair without selecting it.
    // SelectButtonPair(1) below therefore has a visible change to make, from z to y.
    x.SetChannelButton(1, "Closed", "u", "z");
    x.SetChannelButton(1, "Closed", "u", "y");
    ASSERT_EQ(m.OutputChannel, x.FindChannel("z"));
    EXPECT_TRUE(x.SelectButtonPair(1));
    EXPECT_EQ(m.OutputChannel, x.FindChannel("y"));
    EXPECT_TRUE(x.SBButton1.Down);

    EXPECT_TRUE(x.SelectPair("z", "s"));
    EXPECT_EQ(m.InputChannel, x.FindChannel("z"));
    EXPECT_EQ(m.OutputChannel, x.FindChannel("s"));
    EXPECT_FALSE(x.SBButton1.Down);
    // The input name is valid and the output name is not. The pair is refused as a whole, and the
    // earlier selection stays.
    EXPECT_FALSE(x.SelectPair("z", "nope"));
    EXPECT_EQ(sink.Last(), "Cannot find channel nope");
    EXPECT_EQ(m.OutputChannel, x.FindChannel("s"));
}

TEST_F(XferAnalyzerTest, SpectrumModeWindowsTheRecordsAndStopsTheExcitation) {
    x.SetChannelButton(1, "Closed", "u", "z");
    x.Redraw = false;
    x.SetSpectrum(true);
    EXPECT_TRUE(x.CBSpectrum.Checked);
    // Changing the mode arms a capture by itself; Run is not pressed in this test.
    EXPECT_EQ(m.MeasureState, XferMeasurement::Armed);
    EXPECT_TRUE(x.Redraw);
    // A spectrum is taken from the output alone, so the input selector and the pair buttons have
    // nothing to choose.
    EXPECT_FALSE(x.CmBInput.Enabled);
    EXPECT_TRUE(x.CmBOutput.Enabled);
    for (int n = 1; n <= TZvXferF::ButtonCount; ++n)
        EXPECT_FALSE(x.ChannelButton(n).Enabled);
    for (const auto& c : m.Channels)
        EXPECT_TRUE(c->Windowed);
    b.model.Advance();
    EXPECT_EQ(m.MeasureState, XferMeasurement::Collecting);
    EXPECT_FALSE(x.IsExciting());

    x.Redraw = false;
    x.SetSpectrum(true);
    EXPECT_FALSE(x.Redraw) << "no change, nothing happens";

    x.CBSpectrum.UserClick();
    x.CBSpectrumClick();
    EXPECT_FALSE(x.CBSpectrum.Checked);
    EXPECT_TRUE(x.CmBInput.Enabled);
    EXPECT_TRUE(x.SBButton1.Enabled);
    for (const auto& c : m.Channels)
        EXPECT_FALSE(c->Windowed);
    // Leaving spectrum mode arms a new capture too, just as entering it does.
    EXPECT_EQ(m.MeasureState, XferMeasurement::Armed);
}

// The sample clock stands still while the analyzer is idle. A capture started from spectrum
// mode must still span Points sample times of simulated time, not be taken all at once.
TEST_F(XferMeasurementTest, SpectrumCaptureAfterACompletedMeasurementStartsNow) {
    // Order 5 gives 32 samples, which span 31 sample times from first to last.
    m.SetOrder(5);
    m.Start();
    ASSERT_TRUE(b.RunMeasurement());
    b.RunFor(0.5);
    const double t0 = b.Now();
    m.SetSpectrum(true);
    EXPECT_EQ(m.NextSampleTime(), t0);
    ASSERT_TRUE(b.RunMeasurement());
    EXPECT_TRUE(m.MeasurementComplete());
    // The first sample is due at t0 itself and the last 0.031 s later. The upper bound of one
    // solver step also shows that the start zero time of 0.4 s is not applied in spectrum mode.
    EXPECT_GE(b.Now(), t0 + 31 * 0.001 - 1e-9);
    EXPECT_LT(b.Now(), t0 + 31 * 0.001 + 1e-5 + 1e-9);
}

TEST_F(XferAnalyzerTest, AutoFrequencyFitsTheAxisToSampleTimeAndOrder) {
    // At 0.0005 s the rate is 2000 Hz, a quarter of which is 500. The record lasts 0.512 s, and 1
    // / 0.512 = 1.95 rounds up to 2. At 1 s the maximum is 0.25, and 1 / 1024 = 0.00098 rounds up
    // to 0.001.
    struct Case {
        double tSample, freqMax, freqMin;
    };
    // In turn: the second's maximum lies far below the first's minimum and must not be held
    // up by it; the third comes back.
    for (const Case& c : {Case{0.0005, 500, 2}, Case{1, 0.25, 0.001}, Case{0.0005, 500, 2}}) {
        x.SetTSample(c.tSample);
        x.AutoFrequency();
        EXPECT_EQ(x.FreqMax, c.freqMax) << c.tSample;
        EXPECT_DOUBLE_EQ(x.FreqMin, c.freqMin) << c.tSample;
        EXPECT_EQ(x.EFreqMin.Text, FormatNumber(c.freqMin)) << c.tSample;
    }
}

TEST_F(XferAnalyzerTest, FrequencyAndScaleSetters) {
    x.SetFreqMin(2);
    x.SetFreqMax(250);
    // A minimum above the maximum is brought down to 99 % of it without a message: 0.99 * 250 =
    // 247.5.
    x.SetFreqMin(300);
    EXPECT_DOUBLE_EQ(x.FreqMin, 247.5);
    x.SetFreqMin(2);
    // A maximum below the minimum is likewise raised to 101 % of it: 1.01 * 2 = 2.02. Values of
    // zero or less are refused with a message instead, as the cases below show for the minimum.
    x.SetFreqMax(1);
    EXPECT_DOUBLE_EQ(x.FreqMax, 2.02);
    EXPECT_EQ(x.EFreqMax.Text, FormatNumber(2.02));
    EXPECT_TRUE(sink.Boxes.empty());

    x.Redraw = false;
    x.SetGainOffset(-10);
    EXPECT_TRUE(x.Redraw);
    EXPECT_EQ(x.EGainOffset.Text, FormatNumber(-10));
    x.Redraw = false;
    x.SetGainOffset(-10);
    EXPECT_FALSE(x.Redraw);

    struct Case {
        std::function<void()> set;
        const char* message;
    };
    const Case refused[] = {
        {[&] { x.SetFreqMin(0); }, "Attempt to set Xfer FreqMin <= 0"},
        {[&] { x.SetGainScale(0); }, "Attempt to set Xfer Gain Scale <= 0"},
        {[&] { x.SetPhaseScale(-1); }, "Attempt to set Xfer Phase Scale <= 0"},
    };
    for (const Case& c : refused) {
        sink.Clear();
        c.set();
        EXPECT_EQ(sink.Texts(), std::vector<std::string>{c.message});
    }
    EXPECT_EQ(x.FreqMin, 2);
    EXPECT_EQ(x.GainScale, 20);
    EXPECT_EQ(x.PhaseScale, 90);
    EXPECT_EQ(x.EGainScale.Text, FormatNumber(20));
}

TEST_F(XferAnalyzerTest, StoreToMemoryCopiesEveryChannelAndShowsTheTrace) {
    x.SetOrder(5);
    x.PressRun();
    ASSERT_TRUE(b.RunMeasurement());
    x.Redraw = false;
    x.StoreToMemory(3);
    EXPECT_TRUE(x.CBColor3.Enabled);
    EXPECT_TRUE(x.CBColor3.Checked);
    EXPECT_TRUE(x.Redraw);
    // Every channel is copied, not just the selected pair, so a pair chosen later also finds its
    // stored data in this memory.
    for (const auto& c : m.Channels)
        EXPECT_TRUE(c->Re[3]);
    for (int k = 1; k <= 16; ++k) {
        EXPECT_EQ(m.BinGain(3, k), m.BinGain(0, k));
        EXPECT_EQ(m.BinPhase(3, k), m.BinPhase(0, k));
    }
}

// Spectra put straight into bins 4 and 5 of the input u and the output y.
TEST_F(XferMeasurementTest, FractionalBinInterpolatesAndWrapsThePhaseOnce) {
    ZvXferChannel& in = *m.FindChannel("u");
    ZvXferChannel& out = *m.FindChannel("y");
    // Marking the records as transformed makes the bin readings take the numbers below as spectra.
    // Raw records would first be put through the transform.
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
    // The output's 0 less the input's -180 is 180 degrees, which is reported as the same angle,
    // -180.
    EXPECT_NEAR(m.BinPhase(0, 4), -180, 1e-12);
    EXPECT_NEAR(m.BinGain(0, 5), 10 * std::log10(2.0), 1e-12);
    // Degrees come from 360 / 6.2831852, a little off 180 / pi.
    EXPECT_NEAR(m.BinPhase(0, 5), 45, 1e-6) << "-315 wraps to 45";
    EXPECT_NEAR(m.GetGainAt(0, 4), 20, 1e-12);
    EXPECT_NEAR(m.GetGainAt(0, 4.25), 0.75 * 20 + 0.25 * 10 * std::log10(2.0), 1e-12);
    // Each bin's phase is wrapped first and the two results are then interpolated in a straight
    // line: halfway between -180 and 45 is -67.5. Nothing is unwrapped between neighbouring bins.
    EXPECT_NEAR(m.GetPhaseAt(0, 4.5), 0.5 * -180 + 0.5 * 45, 1e-6);
    m.SetSpectrum(true);
    EXPECT_EQ(m.GetGainAt(0, 4.5), 0) << "a new capture is armed";
    m.Halt();
    // Halting makes the spectra readable again, and they are still in place. The input has
    // magnitude 1 in both bins, so the output's own gain equals the earlier ratio: halfway between
    // 20 and 3.01 dB, about 11.5 dB.
    EXPECT_NEAR(m.GetGainAt(0, 4.5), 0.5 * 20 + 0.5 * 10 * std::log10(2.0), 1e-12);
    EXPECT_NEAR(m.GetPhaseAt(0, 5), -225, 1e-6) << "the output's own phase";
}

} // namespace
