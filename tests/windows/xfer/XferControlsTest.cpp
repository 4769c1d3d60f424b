// The analyzer window's controls: scale and frequency edits and their buttons, Run, the
// trace boxes and the pop-up menu, screens, showing and hiding, and closing.

#include "support/XferWinRig.h"

#include "core/ZvUtils.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace {

// Drives the analyzer window through simulated typing, clicks and menu openings, then compares the
// measurement's fields, the control states and the recorded message boxes with fixed expectations.
// A user event enters through a control, its handler changes the measurement or the window, and
// the test reads the result back from both sides. Tests clear Redraw before an action so that
// finding it set proves the action asked for a repaint. They likewise clear the sink when an
// earlier message would spoil a comparison of the whole list. Menu marks are read after the menu's
// opening handler has run, since that handler brings them up to date.
class XferControlsTest : public ::testing::Test {
protected:
    // The value 5 at whatever bin is asked for; the tests using it need a curve that holds data,
    // not a particular shape.
    std::complex<double> static Flat(int) { return {5, 0}; }

    // Members are built in this order and destroyed in reverse, so the sink exists before the rig
    // and outlives it. The reference x must stay below r, because it is bound to the window that r
    // owns.
    RecordingSink sink;
    XferWinRig r;
    TZvXferF& x = *r.X;
};

// The rows share one window, so their order matters. The last row types a minimum of 500 while the
// maximum is still the 400 set by the row before it, and gets 396, which is 99 % of 400. Moved
// above that row, it would meet a different maximum.
TEST_F(XferControlsTest, EditsApplyOnExitOrEnter) {
    // Pointers to members let one loop drive any edit and read the measurement field behind it.
    struct Case {
        platform::Edit TZvXferF::*edit;
        double XferMeasurement::*field;
        const char* text;
        bool enter;
        double expected;
    };
    const Case cases[] = {
        {&TZvXferF::EGainScale, &XferMeasurement::GainScale, "50", false, 50},
        {&TZvXferF::EGainOffset, &XferMeasurement::GainOffset, " -7.5 ", true, -7.5},
        {&TZvXferF::EPhaseScale, &XferMeasurement::PhaseScale, "45", true, 45},
        {&TZvXferF::EPhaseOffset, &XferMeasurement::PhaseOffset, "30", false, 30},
        {&TZvXferF::EFreqMin, &XferMeasurement::FreqMin, "5", false, 5},
        {&TZvXferF::EFreqMax, &XferMeasurement::FreqMax, "4e2", true, 400},
        // A minimum above the maximum is pulled below it.
        {&TZvXferF::EFreqMin, &XferMeasurement::FreqMin, "500", false, 396},
    };
    for (const Case& c : cases) {
        platform::Edit& e = x.*c.edit;
        x.Redraw = false;
        e.UserType(c.text);
        // Leaving the edit and pressing Enter are separate events, and both must apply the text.
        c.enter ? e.UserEnter() : e.UserExit();
        EXPECT_DOUBLE_EQ(x.Measurement.*c.field, c.expected) << c.text;
        // The edit is rewritten from the stored value and does not keep what was typed: the 500 of
        // the last row reads back as 396.
        EXPECT_EQ(e.Text, FormatNumber(c.expected)) << c.text;
        EXPECT_TRUE(x.Redraw) << c.text;
    }
    EXPECT_TRUE(sink.Boxes.empty());
}

// Two kinds of bad input end differently. Text that is no number is reported and the edit goes
// back to the stored value; a number the measurement refuses is reported by the measurement, and
// the edit keeps what was typed. In both cases the stored value is unchanged.
TEST_F(XferControlsTest, BadOrRefusedEditTextKeepsTheValue) {
    x.EGainScale.UserType("abc");
    x.EGainScale.UserExit();
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Cannot convert \"abc\" to a Number"});
    EXPECT_EQ(x.Measurement.GainScale, 20);
    EXPECT_EQ(x.EGainScale.Text, FormatNumber(20));

    sink.Clear();
    x.EGainScale.UserType("0");
    x.EGainScale.UserEnter();
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Attempt to set Xfer Gain Scale <= 0"});
    EXPECT_EQ(x.Measurement.GainScale, 20);
    EXPECT_EQ(x.EGainScale.Text, "0") << "a refused value leaves the text";

    sink.Clear();
    // The same refusal by way of the exit event, for a frequency that a logarithmic axis could not
    // show.
    x.EFreqMin.UserType("-1");
    x.EFreqMin.UserExit();
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Attempt to set Xfer FreqMin <= 0"});
    EXPECT_EQ(x.Measurement.FreqMin, 1);
}

// Scales and frequency limits step through 1-2-5 values: 20 goes down to 10 and up to 50. The
// phase scale starts at 90, which is not such a value, so it moves to the neighbours 50 and 100.
TEST_F(XferControlsTest, StepButtonsZeroAndAuto) {
    // The field must hold the before value when the button is clicked and the after value once it
    // has been handled. The edit is the one that displays that field.
    struct Case {
        platform::Button TZvXferF::*button;
        double XferMeasurement::*field;
        platform::Edit TZvXferF::*edit;
        double before;
        double after;
    };
    // The auto button appears twice because a row checks a single field and that button sets both
    // frequency limits.
    const Case cases[] = {
        {&TZvXferF::BGainScaleDown, &XferMeasurement::GainScale, &TZvXferF::EGainScale, 20, 10},
        {&TZvXferF::BGainScaleUp, &XferMeasurement::GainScale, &TZvXferF::EGainScale, 20, 50},
        // Offsets move by one division of the current scale.
        {&TZvXferF::BGainOffsetDown, &XferMeasurement::GainOffset, &TZvXferF::EGainOffset, 0, -20},
        {&TZvXferF::BGainOffsetUp, &XferMeasurement::GainOffset, &TZvXferF::EGainOffset, 0, 20},
        {&TZvXferF::BGainZero, &XferMeasurement::GainOffset, &TZvXferF::EGainOffset, 40, 0},
        {&TZvXferF::BPhaseScaleDown, &XferMeasurement::PhaseScale, &TZvXferF::EPhaseScale, 90, 50},
        {&TZvXferF::BPhaseScaleUp, &XferMeasurement::PhaseScale, &TZvXferF::EPhaseScale, 90, 100},
        {&TZvXferF::BPhaseOffsetDown, &XferMeasurement::PhaseOffset, &TZvXferF::EPhaseOffset, 0,
         -90},
        {&TZvXferF::BPhaseOffsetUp, &XferMeasurement::PhaseOffset, &TZvXferF::EPhaseOffset, 0, 90},
        {&TZvXferF::BPhaseZero, &XferMeasurement::PhaseOffset, &TZvXferF::EPhaseOffset, -45, 0},
        {&TZvXferF::BFreqMinDown, &XferMeasurement::FreqMin, &TZvXferF::EFreqMin, 1, 0.5},
        {&TZvXferF::BFreqMinUp, &XferMeasurement::FreqMin, &TZvXferF::EFreqMin, 1, 2},
        {&TZvXferF::BFreqMaxDown, &XferMeasurement::FreqMax, &TZvXferF::EFreqMax, 1000, 500},
        {&TZvXferF::BFreqMaxUp, &XferMeasurement::FreqMax, &TZvXferF::EFreqMax, 1000, 2000},
        // A quarter of 1024 Hz, and the 1-2-5 value above the 1 Hz resolution.
        {&TZvXferF::BFreqAuto, &XferMeasurement::FreqMax, &TZvXferF::EFreqMax, 1000, 256},
        {&TZvXferF::BFreqAuto, &XferMeasurement::FreqMin, &TZvXferF::EFreqMin, 1, 2},
    };
    for (const Case& c : cases) {
        // A new window per row keeps one click from changing the starting point of the next, so
        // the rows here can be reordered freely.
        XferWinRig fresh;
        TZvXferF& a = *fresh.X;
        // Only the offsets are put in place by hand. The before values of the scales and
        // frequencies are the defaults of a new window, and the assertion below stops the test if
        // those defaults change.
        a.Measurement.SetGainOffset(c.field == &XferMeasurement::GainOffset ? c.before : 0);
        a.Measurement.SetPhaseOffset(c.field == &XferMeasurement::PhaseOffset ? c.before : 0);
        ASSERT_EQ(a.Measurement.*c.field, c.before);
        (a.*c.button).UserClick();
        // The tolerance is relative, so it shrinks to nothing for the zero buttons, whose result
        // must be exactly 0.
        EXPECT_NEAR(a.Measurement.*c.field, c.after, 1e-12 * std::fabs(c.after))
            << (a.*c.button).Caption;
        // Compared with the field itself and not with the table, so a rounding difference allowed
        // above cannot fail the text.
        EXPECT_EQ((a.*c.edit).Text, FormatNumber(a.Measurement.*c.field)) << (a.*c.button).Caption;
    }
    EXPECT_EQ(x.BGainScaleDown.Caption, "<");
    EXPECT_EQ(x.BFreqMaxUp.Caption, ">");
    EXPECT_EQ(x.BGainZero.Hint, "Zero Vertical Offset");
    EXPECT_EQ(x.BFreqAuto.Hint, "Frequency Auto Scale");
    EXPECT_TRUE(sink.Boxes.empty());
}

// Nothing advances the model between the two clicks, so the measurement is still armed when the
// second one halts it.
TEST_F(XferControlsTest, RunToggleStartsAndStopsAMeasurement) {
    x.SBRun.UserClick();
    EXPECT_EQ(x.Measurement.MeasureState, XferMeasurement::Armed);
    EXPECT_TRUE(x.IsRunning());
    x.Redraw = false;
    x.SBRun.UserClick();
    EXPECT_EQ(x.Measurement.MeasureState, XferMeasurement::Halted);
    EXPECT_TRUE(x.Redraw);
}

TEST_F(XferControlsTest, SelectorsSpectrumAndMeasurementButtonsAreBound) {
    x.Measurement.SetPair(1, "Lag", "u", "y", ZvLoopKind::None);
    x.Measurement.SetPair(2, "Back", "y", "u", ZvLoopKind::None);
    // Choosing pair 2 makes y the input and u the output, the reverse of pair 1.
    x.SBButton2.UserClick();
    EXPECT_EQ(x.Measurement.InputChannel, x.FindChannel("y"));
    EXPECT_FALSE(x.SBButton1.Down);
    // After this selection both ends are u, which matches neither pair. The output selection
    // completes u to y, and button 1 goes down because the channels now equal pair 1, though
    // nobody pressed it.
    x.CmBInput.UserSelect(x.CmBInput.IndexOf("u (V)"));
    x.CmBOutput.UserSelect(x.CmBOutput.IndexOf("y (V)"));
    EXPECT_EQ(x.Measurement.InputChannel, x.FindChannel("u"));
    EXPECT_TRUE(x.SBButton1.Down);
    // A spectrum windows the input channel, and the input selector is locked while it is on.
    x.CBSpectrum.UserClick();
    EXPECT_TRUE(x.FindChannel("u")->Windowed);
    EXPECT_FALSE(x.CmBInput.Enabled);
    EXPECT_TRUE(sink.Boxes.empty());
}

// Follows memory 2 through storing, hiding and showing again. The plain items tell which memories
// hold data; the items ending in B tell which traces can be shown and which are showing.
TEST_F(XferControlsTest, SaveAsAndShowMenusWithTheirStates) {
    r.Fill(Flat);
    x.Redraw = false;
    x.MIMemory2.UserClick();
    EXPECT_TRUE(x.CBColor2.Enabled);
    EXPECT_TRUE(x.CBColor2.Checked);
    EXPECT_TRUE(x.Cursors.RBColor2.Enabled);
    EXPECT_TRUE(x.Redraw);

    // Opening the menu is what refreshes its marks, so this call comes before they are read, here
    // and after later changes.
    x.PMStoreShowPopup();
    EXPECT_TRUE(x.MIMemory2.Checked) << "memory 2 holds data";
    EXPECT_FALSE(x.MIMemory1.Checked);
    EXPECT_TRUE(x.MIMemory2B.Enabled);
    EXPECT_TRUE(x.MIMemory2B.Checked);
    EXPECT_FALSE(x.MIMemory1B.Enabled);
    // Filling the curve is not enough to offer the current trace; it becomes available with
    // ShowCurrent further down.
    EXPECT_FALSE(x.MICurrent.Enabled);
    EXPECT_FALSE(x.MICurrent.Checked);

    // The item works as a toggle: this call hides the trace, and the click further down shows it
    // again. Hiding keeps the data, so the item remains enabled and only loses its check mark.
    x.MIMemory2BClick();
    EXPECT_FALSE(x.CBColor2.Checked);
    EXPECT_FALSE(x.Cursors.RBColor2.Enabled);
    x.PMStoreShowPopup();
    EXPECT_TRUE(x.MIMemory2B.Enabled);
    EXPECT_FALSE(x.MIMemory2B.Checked);
    x.MIMemory2B.UserClick();
    EXPECT_TRUE(x.CBColor2.Checked);

    // Showing what holds nothing does nothing.
    x.MIMemory3B.UserClick();
    x.MICurrent.UserClick();
    EXPECT_FALSE(x.CBColor3.Checked);
    EXPECT_FALSE(x.CBColorCurrent.Checked);
    r.ShowCurrent();
    x.PMStoreShowPopup();
    EXPECT_TRUE(x.MICurrent.Enabled);
    EXPECT_TRUE(x.MICurrent.Checked);
    EXPECT_TRUE(sink.Boxes.empty());
}

// The message depends on which slot the cursors read, not on which box is cleared. Slot 0 is the
// current curve and slot 2 is memory 2.
TEST_F(XferControlsTest, HidingTheTraceTheCursorsReadIsNoted) {
    r.Fill(Flat);
    r.ShowCurrent();
    x.StoreToMemory(2);
    x.SetCursorMode(1);
    // Moves the cursors to memory 2, so that hiding the current trace below concerns a trace they
    // do not read.
    x.Cursors.RBColor2.UserClick();
    EXPECT_EQ(x.Cursors.SelectedSlot, 2);
    EXPECT_FALSE(x.Cursors.RBColorCurrent.Checked);
    ASSERT_TRUE(sink.Boxes.empty());

    x.CBColorCurrent.UserClick();
    EXPECT_TRUE(sink.Boxes.empty()) << "not the trace the cursors read";
    EXPECT_FALSE(x.Cursors.RBColorCurrent.Enabled);

    x.CBColor2.UserClick();
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Turning off cursor waveform"});
    EXPECT_FALSE(x.Cursors.RBColor2.Enabled);

    // A new record length unchecks the memories the same way.
    x.CBColor2.UserClick();
    sink.Clear();
    // The memory was shown again just before, so the cursors lose their trace a second time. Its
    // box ends up disabled as well as unchecked, unlike after a plain hide.
    x.Measurement.SetOrder(9);
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Turning off cursor waveform"});
    EXPECT_FALSE(x.CBColor2.Enabled);
}

// The marks are read only after the Screen menu's own handler has run, first by a direct call and
// then by a click, which shows that the event is bound to it.
TEST_F(XferControlsTest, ScreenMenuChecksTheCurrentMode) {
    x.MIScreenClick();
    EXPECT_TRUE(x.MISplit.Checked);
    EXPECT_FALSE(x.MISingle.Checked);
    x.MISingle.UserClick();
    EXPECT_FALSE(x.IsSplit());
    x.MIScreen.UserClick();
    EXPECT_FALSE(x.MISplit.Checked);
    EXPECT_TRUE(x.MISingle.Checked);
    x.Redraw = false;
    x.MISplit.UserClick();
    EXPECT_TRUE(x.IsSplit());
    EXPECT_TRUE(x.Redraw);
}

TEST_F(XferControlsTest, ShowAndHide) {
    x.ShowInstrument();
    EXPECT_TRUE(x.Window.Visible);
    EXPECT_FALSE(x.Cursors.Window.Visible) << "no cursors";

    r.Fill(Flat);
    r.ShowCurrent();
    x.StoreToMemory(1);
    x.SBNoCursors.SetDown(false);
    x.SBOneCursor.UserClick();
    EXPECT_TRUE(x.Cursors.Window.Visible);

    // Hiding takes the cursor window along and clears and disables the boxes and cursor buttons of
    // all slots, the current curve included.
    x.HideInstrument();
    EXPECT_FALSE(x.Window.Visible);
    EXPECT_FALSE(x.Cursors.Window.Visible);
    for (int slot = 0; slot < TZvXferF::SlotCount; ++slot) {
        EXPECT_FALSE(x.TraceBox(slot).Checked) << slot;
        EXPECT_FALSE(x.TraceBox(slot).Enabled) << slot;
        EXPECT_FALSE(x.Cursors.SlotButton(slot).Enabled) << slot;
    }
    // The cursor mode outlives hiding, so the cursor window comes back without a new click and
    // without a message.
    x.ShowInstrument();
    EXPECT_TRUE(x.Cursors.Window.Visible);
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(XferControlsTest, ControlsPanelUpperPlotAndClosing) {
    x.Redraw = false;
    x.SBControls.UserClick();
    EXPECT_FALSE(x.PControls.Visible);
    EXPECT_TRUE(x.Redraw);
    x.SBControls.UserClick();
    EXPECT_TRUE(x.PControls.Visible);

    x.Redraw = false;
    // The height is kept in two places, the window's own field and the splitter, and they must
    // agree.
    x.SetUpperPlotHeight(92);
    EXPECT_EQ(x.UpperPlotHeight, 92);
    EXPECT_EQ(x.Splitter.FirstSize, 92);
    EXPECT_TRUE(x.Redraw);

    // False refuses the close; the user is told why in a message box.
    EXPECT_FALSE(x.FormCloseQuery());
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"DSA cannot be closed."});
}

TEST_F(XferControlsTest, WindowCaptionsAndLayoutDefaults) {
    EXPECT_EQ(x.Window.Width, 302);
    EXPECT_EQ(x.Window.Height, 410);
    EXPECT_EQ(x.PCScales.Tabs, (std::vector<std::string>{"Gain", "Phase", "Freq"}));
    // Pages count from 0, so 2 is the third tab.
    EXPECT_EQ(x.PCScales.ActivePage, 2) << "the Freq tab first";
    EXPECT_EQ(x.PBTopScreen.Hint, "Gain Plot");
    EXPECT_EQ(x.PBBottomScreen.Hint, "Phase Plot");
    EXPECT_EQ(x.PBDataCollect.Hint, "Data Collection");
    EXPECT_TRUE(x.SBNoCursors.Down);
    EXPECT_EQ(x.CmBFindType.Text, "-3 dB");
    EXPECT_EQ(x.CmBFindType.Items, (std::vector<std::string>{"-3 dB", "-90 deg", "0 dB", "-180 deg",
                                                             "Gain Max", "Gain Min"}));
    // In slot order, the current curve first. Colours are written blue, green, red from the high
    // byte down, so 0xFF0000 is blue and 0x0000FF is red. A trace box and its cursor button must
    // share a colour, as that is what ties them together for the user.
    const platform::Colour colours[] = {0xFF0000, 0x0000FF, 0x000000, 0x00FF00, 0xFF00FF};
    for (int slot = 0; slot < TZvXferF::SlotCount; ++slot) {
        EXPECT_EQ(x.TraceBox(slot).Colour, colours[slot]);
        EXPECT_EQ(x.Cursors.SlotButton(slot).Colour, colours[slot]);
        // Before anything is stored, the cursors can be put on the current curve alone.
        EXPECT_EQ(x.Cursors.SlotButton(slot).Enabled, slot == 0);
    }
    EXPECT_EQ(x.Cursors.Window.Caption, "DSA Cursors");
    EXPECT_TRUE(x.Cursors.Window.StayOnTop);
    EXPECT_EQ(x.Cursors.SGDisplay.Cell(0, 2), "Phase (deg)");
}

} // namespace

// Raises the events themselves instead of calling the handlers, so a handler that works but is not
// connected fails here.
TEST_F(XferControlsTest, FindTypeAndCloseEventsReachTheirHandlers) {
    x.CmBFindType.SetText("-3 dB");
    x.CmBFindType.UserDoubleClick();
    EXPECT_NE(x.CmBFindType.Text, "-3 dB") << "a double click moves to the next find type";
    EXPECT_FALSE(x.Window.UserClose());
    EXPECT_EQ(sink.Last(), "DSA cannot be closed.");
}
