// The analyzer window on its measurement: what it shows when it is attached, Run and the
// measurement's completion, the measurement buttons and selectors mirroring the pairs and the
// selection, spectrum mode, the axis edits and the memories, whoever changes the measurement.

#include "support/XferTestBench.h"

#include "core/ZvUtils.h"
#include "support/RecordingSink.h"
#include "windows/xfer/TZvXferF.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Members are built in the order they stand and destroyed in reverse: the sink exists before the
// bench and outlives it, and the window, declared last, is destroyed while the measurement it is
// attached to still exists. Moving x above b would break that.
class XferWindowTest : public ::testing::Test {
protected:
    // Runs until one sample of the record is left to take.
    void RunToTheLastSample() {
        // The loop ends at SampleIndex == Points - 1, so the next Advance takes the sample that
        // completes the record. It relies on a measurement under way: with nothing armed the index
        // would not grow and the loop would not end.
        while (m.SampleIndex < m.Points - 1)
            b.model.Advance();
    }

    RecordingSink sink;
    XferTestBench b;
    XferMeasurement& m = *b.Measurement;
    // Goes before the bench and its measurement.
    TZvXferF x{m, nullptr};
};

TEST_F(XferWindowTest, ShowsAFreshMeasurement) {
    EXPECT_EQ(m.AttachedWindow(), &x);
    EXPECT_EQ(x.Name, "MainXFer");
    EXPECT_EQ(x.Window.Caption, "Dynamic Signal Analyzer");
    EXPECT_EQ(x.Window.Width, 302);
    EXPECT_EQ(x.Window.Height, 410);
    // Bare names until a pair is chosen; the lists hold the labels, sorted.
    EXPECT_EQ(x.CmBInput.Text, "u");
    EXPECT_EQ(x.CmBOutput.Text, "y");
    // Channel c has no unit, so its label is the bare name; the others carry theirs in brackets,
    // and a selector's text is compared with the same form.
    const std::vector<std::string> labels{"c", "s (RPM)", "u (V)", "y (V)", "z (V)"};
    EXPECT_EQ(x.CmBInput.Items, labels);
    EXPECT_EQ(x.CmBOutput.Items, labels);
    EXPECT_FALSE(x.IsRunning());
    EXPECT_EQ(x.EFreqMax.Text, FormatNumber(250));
    EXPECT_EQ(x.EFreqMin.Text, FormatNumber(1));
    EXPECT_EQ(x.EGainScale.Text, FormatNumber(20));
    EXPECT_EQ(x.EPhaseOffset.Text, FormatNumber(0));
    // Buttons are numbered from 1 like the pairs, trace slots from 0, which is why the two loops
    // have different bounds.
    for (int n = 1; n <= TZvXferF::ButtonCount; ++n)
        EXPECT_FALSE(x.ChannelButton(n).Visible);
    for (int slot = 0; slot < TZvXferF::SlotCount; ++slot) {
        EXPECT_FALSE(x.TraceBox(slot).Enabled);
        EXPECT_FALSE(x.TraceBox(slot).Checked);
    }
    EXPECT_FALSE(x.CBSpectrum.Checked);
    EXPECT_FALSE(x.CBCoherence.Visible);
    EXPECT_TRUE(sink.Boxes.empty());
}

// The desktop attaches its window once the model has set the measurement up.
TEST(XferWindowAttached, ShowsTheSetUpMadeBeforeIt) {
    RecordingSink sink;
    XferTestBench b;
    XferMeasurement& m = *b.Measurement;
    // Everything is set before the window exists, so no change can have been passed on to it: the
    // constructor alone has to read the pairs, the axes, the averages and the placement. The first
    // pair defined becomes the selection, and defining the second does not move it.
    m.SetPair(1, "Closed", "u", "z", ZvLoopKind::Closed);
    m.SetPair(2, "Open", "y", "z", ZvLoopKind::Open);
    m.SetFreqMax(300);
    m.SetFreqMin(3);
    m.SetGainScale(10);
    m.SetPhaseOffset(-45);
    m.SetAverages(4);
    m.Placement = {platform::WindowState::Normal, 563, 0, 460, 629};

    TZvXferF x(m, nullptr);
    EXPECT_TRUE(x.SBButton1.Visible);
    EXPECT_EQ(x.SBButton1.Caption, "Closed");
    EXPECT_TRUE(x.SBButton1.Down);
    EXPECT_TRUE(x.SBButton2.Visible);
    EXPECT_EQ(x.SBButton2.Caption, "Open");
    EXPECT_FALSE(x.SBButton2.Down);
    EXPECT_FALSE(x.SBButton3.Visible);
    EXPECT_EQ(x.CmBInput.Text, "u (V)");
    EXPECT_EQ(x.CmBOutput.Text, "z (V)");
    EXPECT_EQ(x.EFreqMin.Text, FormatNumber(3));
    EXPECT_EQ(x.EFreqMax.Text, FormatNumber(300));
    EXPECT_EQ(x.EGainScale.Text, FormatNumber(10));
    EXPECT_EQ(x.EPhaseOffset.Text, FormatNumber(-45));
    EXPECT_TRUE(x.CBCoherence.Visible);
    EXPECT_EQ(x.CmBFindType.Items.back(), "Coherence Min");
    EXPECT_EQ(x.Window.Left, 563);
    EXPECT_EQ(x.Window.Width, 460);
    EXPECT_EQ(x.Window.Height, 629);
    EXPECT_EQ(x.PairLoop(), ZvLoopKind::Closed);
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST(XferWindowAttached, ShowsSpectrumModeWithRunUp) {
    RecordingSink sink;
    XferTestBench b;
    XferMeasurement& m = *b.Measurement;
    m.SetPair(1, "Closed", "u", "z", ZvLoopKind::Closed);
    ASSERT_TRUE(m.SetSpectrum(true));
    TZvXferF x(m, nullptr);
    EXPECT_TRUE(x.CBSpectrum.Checked);
    EXPECT_FALSE(x.CmBInput.Enabled);
    EXPECT_FALSE(x.SBButton1.Enabled);
    // IsRunning tells whether Run is pressed, not whether a capture is armed, so the two can
    // differ here.
    EXPECT_FALSE(x.IsRunning()) << "a capture armed by spectrum mode leaves Run up";
}

TEST_F(XferWindowTest, RunIsReleasedAtTheSampleThatCompletesTheMeasurement) {
    m.SetOrder(6);
    x.PressRun();
    EXPECT_TRUE(x.IsRunning());
    EXPECT_EQ(m.MeasureState, XferMeasurement::Armed);
    // Stopping one sample short separates the two states: Run is still down and the current trace
    // is still unavailable until the last sample is in.
    RunToTheLastSample();
    EXPECT_TRUE(x.SBRun.Down);
    EXPECT_FALSE(x.CBColorCurrent.Enabled);
    // The flag is cleared just before the last sample, so finding it set afterwards proves that
    // completion asked for the redraw and not an earlier step.
    x.Redraw = false;
    b.model.Advance();

    ASSERT_TRUE(m.MeasurementComplete());
    EXPECT_FALSE(x.IsRunning());
    EXPECT_TRUE(x.Redraw);
    EXPECT_TRUE(x.CBColorCurrent.Enabled);
    EXPECT_TRUE(x.CBColorCurrent.Checked);
    EXPECT_TRUE(sink.Boxes.empty());
}

// Batch code starts the measurement itself; the window shows the curve all the same.
TEST_F(XferWindowTest, AMeasurementStartedWithoutRunShowsItsCurve) {
    // Start is called on the measurement and Run is never pressed, so completion has to show the
    // curve without relying on the button's state.
    m.SetOrder(5);
    ASSERT_TRUE(m.Start());
    EXPECT_FALSE(x.IsRunning());
    ASSERT_TRUE(b.RunMeasurement());
    EXPECT_TRUE(x.CBColorCurrent.Checked);
    EXPECT_FALSE(x.IsRunning());
}

TEST_F(XferWindowTest, ReleasingRunHaltsTheMeasurement) {
    x.PressRun();
    // Ten samples put the measurement well inside its record, so the release interrupts a capture
    // and does not follow a finished one.
    for (int i = 0; i < 10; ++i)
        b.model.Advance();
    x.Redraw = false;
    x.ReleaseRun();
    EXPECT_EQ(m.MeasureState, XferMeasurement::Halted);
    // A next sample time of -1 means that no sample is due any more.
    EXPECT_EQ(m.NextSampleTime(), -1.0);
    EXPECT_FALSE(m.IsExciting());
    EXPECT_TRUE(x.Redraw);
}

// Whoever changes them (the set-up dialog, a file, a model), a new order or sample time
// releases Run and empties the memories; a refused one releases Run alone.
TEST_F(XferWindowTest, OrderOrSampleTimeChangesReleaseRunAndClearTheMemories) {
    // Puts the window in the state each change is tested from: Run down, a measurement under way
    // and memory 2 showing. The memory's box is switched on directly, with no curve stored,
    // because only the box is looked at.
    auto runWithMemory = [&] {
        x.PressRun();
        b.model.Advance();
        x.CBColor2.SetEnabled(true);
        x.CBColor2.SetChecked(true);
        x.Redraw = false;
    };
    runWithMemory();
    // Order 10 and sample time 0.001 are what the measurement already has, so both calls must
    // leave Run, the memory and the redraw flag alone.
    m.SetOrder(10);
    m.SetTSample(0.001);
    EXPECT_TRUE(x.IsRunning()) << "same values change nothing";
    EXPECT_FALSE(x.Redraw);

    m.SetOrder(12);
    EXPECT_FALSE(x.IsRunning()) << "a refused order still halts";
    EXPECT_TRUE(x.Redraw);
    EXPECT_TRUE(x.CBColor2.Enabled) << "a refused order keeps the memories";

    // Run was already released by the refused order, so an accepted one is judged by the memory
    // box alone: it must be both disabled and unchecked.
    m.SetOrder(9);
    EXPECT_FALSE(x.CBColor2.Enabled);
    EXPECT_FALSE(x.CBColor2.Checked);

    // Set up afresh, because the order changes have released Run and emptied the memory that the
    // sample time change is to act on.
    runWithMemory();
    m.SetTSample(0.002);
    EXPECT_FALSE(x.IsRunning());
    EXPECT_FALSE(x.CBColor2.Enabled);
}

TEST_F(XferWindowTest, ARefusedStartReleasesRun) {
    // A sample time of zero is accepted when it is set and only stops what needs it later:
    // automatic frequency leaves the edit as it was, and Run and spectrum mode report it.
    m.SetTSample(0);
    const std::string fMin = x.EFreqMin.Text;
    x.BFreqAuto.UserClick();
    EXPECT_EQ(x.EFreqMin.Text, fMin);
    x.PressRun();
    EXPECT_EQ(sink.Last(), "Sample Time must be > 0");
    EXPECT_FALSE(x.IsRunning());
    // Cleared so that the second message has to come from spectrum mode and cannot be the one Run
    // left.
    sink.Clear();
    x.CBSpectrum.UserClick();
    EXPECT_EQ(sink.Last(), "Sample Time must be > 0");
    EXPECT_FALSE(x.IsRunning());
}

TEST_F(XferWindowTest, ButtonsMirrorThePairsAndTheSelection) {
    m.SetPair(1, "Closed", "u", "z", ZvLoopKind::Closed);
    EXPECT_TRUE(x.SBButton1.Visible);
    EXPECT_EQ(x.SBButton1.Caption, "Closed");
    EXPECT_TRUE(x.SBButton1.Down);
    EXPECT_EQ(x.CmBOutput.Text, "z (V)");
    EXPECT_EQ(x.CmBInput.Text, "u (V)");

    m.SetPair(2, "Open", "y", "z", ZvLoopKind::Open);
    EXPECT_TRUE(x.SBButton2.Visible);
    EXPECT_FALSE(x.SBButton2.Down);

    // The selection stays u to z while pair 1 becomes s to c. Neither pair 1 nor pair 2, y to z,
    // matches it now, so no button is down.
    m.SetPair(1, "Other", "s", "c", ZvLoopKind::None);
    EXPECT_EQ(x.SBButton1.Caption, "Other");
    EXPECT_FALSE(x.SBButton1.Down) << "its pair is no longer the selection";

    // Choosing button 2's pair in the selectors presses button 2.
    x.CmBInput.SetText("y (V)");
    // The handler is called here after the text is set. With the input now y and the output still
    // z, the selection equals pair 2.
    x.CmBInputChange();
    EXPECT_TRUE(x.SBButton2.Down);
    EXPECT_FALSE(x.SBButton1.Down);
    EXPECT_EQ(x.CmBInput.Text, "y (V)");

    x.Redraw = false;
    x.SBButton1.UserClick();
    EXPECT_EQ(m.InputChannel, m.FindChannel("s"));
    EXPECT_EQ(m.OutputChannel, m.FindChannel("c"));
    EXPECT_EQ(x.CmBOutput.Text, "c");
    EXPECT_TRUE(x.SBButton1.Down);
    EXPECT_FALSE(x.SBButton2.Down);
    EXPECT_TRUE(x.Redraw);
    // Pressed again it stays down: its pair is still the selection.
    x.SBButton1.UserClick();
    EXPECT_TRUE(x.SBButton1.Down);

    m.ShowPair(2, false);
    EXPECT_FALSE(x.SBButton2.Visible);
    EXPECT_TRUE(sink.Boxes.empty());
}

// As a model redefines its pairs from its equations: the pair that was selected is selected
// again, and the window follows while it is shown.
TEST_F(XferWindowTest, PairsRedefinedWhileShownKeepTheirButtonDown) {
    m.SetPair(1, "Closed", "u", "y", ZvLoopKind::Closed);
    m.SetPair(2, "Open", "z", "y", ZvLoopKind::Open);
    x.SBButton2.UserClick();
    ASSERT_EQ(m.SelectedPair(), 2);

    // The number is kept before the pairs are redefined: the selection still holds the old
    // channels z and y afterwards, which match neither new pair, so it could not be found again by
    // asking then.
    const int down = m.SelectedPair();
    m.SetPair(1, "Closed", "s", "y", ZvLoopKind::Closed);
    m.SetPair(2, "Open+180", "c", "y", ZvLoopKind::None);
    ASSERT_TRUE(m.SelectPair(down));
    EXPECT_EQ(x.SBButton2.Caption, "Open+180");
    EXPECT_TRUE(x.SBButton2.Down);
    EXPECT_FALSE(x.SBButton1.Down);
    EXPECT_EQ(x.CmBInput.Text, "c");
    EXPECT_EQ(x.PairLoop(), ZvLoopKind::None);
}

TEST_F(XferWindowTest, SelectionByNameReleasesTheButton) {
    m.SetPair(1, "Closed", "u", "z", ZvLoopKind::Closed);
    // SelectPair takes channel names, input first, or a pair number. The named pair z to s has no
    // button, so the selectors follow and button 1 comes up.
    ASSERT_TRUE(m.SelectPair("z", "s"));
    EXPECT_FALSE(x.SBButton1.Down);
    EXPECT_EQ(x.CmBInput.Text, "z (V)");
    EXPECT_EQ(x.CmBOutput.Text, "s (RPM)");
    ASSERT_TRUE(m.SelectPair(1));
    EXPECT_TRUE(x.SBButton1.Down);
    EXPECT_EQ(x.CmBOutput.Text, "z (V)");
}

TEST_F(XferWindowTest, SelectorTextNamingNoChannelIsReported) {
    // The unit in brackets is cut off before the search, so the message names vF alone. The output
    // stays y, and the selector goes back to that channel's full label.
    x.CmBOutput.SetText("vF (RPM)");
    x.CmBOutputChange();
    EXPECT_EQ(sink.Last(), "Cannot find channel vF");
    EXPECT_EQ(m.OutputChannel, m.FindChannel("y"));
    EXPECT_EQ(x.CmBOutput.Text, "y (V)");
}

TEST_F(XferWindowTest, SpectrumModeDisablesTheInputAndTheButtons) {
    m.SetPair(1, "Closed", "u", "z", ZvLoopKind::Closed);
    x.Redraw = false;
    x.CBSpectrum.UserClick();
    EXPECT_TRUE(m.Spectrum);
    EXPECT_EQ(m.MeasureState, XferMeasurement::Armed);
    EXPECT_TRUE(x.Redraw);
    EXPECT_FALSE(x.CmBInput.Enabled);
    EXPECT_TRUE(x.CmBOutput.Enabled);
    // The buttons without a pair are disabled as well, not just the visible one.
    for (int n = 1; n <= TZvXferF::ButtonCount; ++n)
        EXPECT_FALSE(x.ChannelButton(n).Enabled);

    x.Redraw = false;
    m.SetSpectrum(true);
    EXPECT_FALSE(x.Redraw) << "no change, nothing happens";

    // Turned off from elsewhere, as a file does.
    m.SetSpectrum(false);
    EXPECT_FALSE(x.CBSpectrum.Checked);
    EXPECT_TRUE(x.CmBInput.Enabled);
    EXPECT_TRUE(x.SBButton1.Enabled);
}

TEST_F(XferWindowTest, AxisEditsFollowTheMeasurement) {
    // Halving the sample time from 0.001 doubles both ends of the automatic range, from 1 and 250
    // to 2 and 500.
    m.SetTSample(0.0005);
    m.AutoFrequency();
    EXPECT_EQ(x.EFreqMin.Text, FormatNumber(2));
    EXPECT_EQ(x.EFreqMax.Text, FormatNumber(500));
    // A maximum of 1 lies below the minimum of 2, so the measurement takes 2.02, one percent above
    // the minimum, and the edit has to show that instead of the 1 asked for.
    m.SetFreqMax(1);
    EXPECT_EQ(x.EFreqMax.Text, FormatNumber(2.02)) << "the value the measurement took";

    x.Redraw = false;
    m.SetGainOffset(-10);
    EXPECT_TRUE(x.Redraw);
    EXPECT_EQ(x.EGainOffset.Text, FormatNumber(-10));
    x.Redraw = false;
    // Text that is no number stands in the edit when the unchanged offset is set again. The
    // measurement must report even an equal value, or the edit would keep showing abc.
    x.EGainOffset.UserType("abc");
    m.SetGainOffset(-10);
    EXPECT_FALSE(x.Redraw) << "the same offset draws nothing new";
    EXPECT_EQ(x.EGainOffset.Text, FormatNumber(-10)) << "but the edit shows it again";
    EXPECT_EQ(x.EPhaseScale.Text, FormatNumber(90));
}

TEST_F(XferWindowTest, StoreToMemoryShowsTheTrace) {
    m.SetOrder(5);
    x.PressRun();
    // Storing copies the finished curve, so the measurement is run to its end first.
    ASSERT_TRUE(b.RunMeasurement());
    x.Redraw = false;
    x.StoreToMemory(3);
    EXPECT_TRUE(x.CBColor3.Enabled);
    EXPECT_TRUE(x.CBColor3.Checked);
    EXPECT_TRUE(x.Cursors.RBColor3.Enabled);
    EXPECT_TRUE(x.Redraw);
    // Slot 0 is the current measurement. One bin compared exactly shows that memory 3 holds its
    // values and not just an enabled box.
    EXPECT_EQ(m.BinGain(3, 5), m.BinGain(0, 5));
}

// The measurement goes on without the window, which tells it nothing more.
TEST(XferWindowDetached, LeavesTheMeasurementWithoutHooks) {
    RecordingSink sink;
    XferTestBench b;
    XferMeasurement& m = *b.Measurement;
    // Held by pointer so that the window can be destroyed while the measurement lives on.
    auto x = std::make_unique<TZvXferF>(m, nullptr);
    x.reset();
    EXPECT_EQ(m.AttachedWindow(), nullptr);
    // A single hook left set would call into the destroyed window at the next change, so all seven
    // have to be empty.
    EXPECT_FALSE(m.OnHalt || m.OnMemoriesCleared || m.OnComplete || m.OnPairsChanged ||
                 m.OnSelection || m.OnSpectrumChanged || m.OnAxisSet);
    // The steps that follow raise changes of pairs, selection, order and completion, which would
    // reach any hook left behind.
    m.SetPair(1, "Closed", "u", "z", ZvLoopKind::Closed);
    m.SetOrder(5);
    m.Start();
    EXPECT_TRUE(b.RunMeasurement());
    EXPECT_TRUE(m.MeasurementComplete());
    EXPECT_TRUE(sink.Boxes.empty());
}

} // namespace
