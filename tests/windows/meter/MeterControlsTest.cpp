/*
 * Drives a meter's window the way a user or a calling program would, then checks that the
 * controls, the caption and layout, and the measurement behind them agree. User actions go through
 * the simulated controls, while setters and direct writes to the measurement cover the other
 * routes. Message boxes land in a recording sink, which is cleared before a step whose messages
 * matter. Several table tests build a new model and its windows per case, so no state carries over
 * from one row to the next. Non-zero values planted in running sums reveal whether an action
 * restarts the measurement.
 */
#include "windows/meter/MeterWinRig.h"

#include "core/ZvUtils.h"

#include <cmath>
#include <sstream>
#include <vector>

namespace {

using MeterControls = MeterWinTest;

// The first listed variable becomes the measured one and the second serves as both the correlation
// and the transfer partner.
TEST_F(MeterControls, NewMeterStartsWithItsDefaults) {
    TZvMeterF* m = NewMeter();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(Model.Bench->Meters.size(), 1u);
    // Addresses are compared, not contents: the window works on the very measurement the bench
    // lists, so a change through either is seen by both.
    EXPECT_EQ(Model.Bench->Meters[0], &m->Measurement);
    EXPECT_EQ(Model.Bench->Meters[0]->AttachedWindow(), m);
    EXPECT_TRUE(Sink.Boxes.empty());

    EXPECT_EQ(m->Measurement.Variable, Model.Cmd);
    EXPECT_EQ(m->Measurement.CorrVariable, Model.Vel);
    EXPECT_EQ(m->Measurement.XferVariable, Model.Vel);
    const std::vector<std::string> listed = {"Cmd", "Vel", "Cur"};
    EXPECT_EQ(m->CmBVariable.Items, listed);
    EXPECT_EQ(m->CmBCorrVar.Items, listed);
    EXPECT_EQ(m->CmBHarmonicXferVar.Items, listed);
    EXPECT_EQ(m->CmBVariable.Text, "Cmd");
    EXPECT_EQ(m->CmBCorrVar.Text, "Vel");
    EXPECT_EQ(m->CmBHarmonicXferVar.Text, "Vel");

    EXPECT_EQ(m->Type(), ZvMeterType::Rms);
    EXPECT_TRUE(m->RBRMS.Checked);
    EXPECT_TRUE(m->RBDC.Checked);
    EXPECT_FALSE(m->RBAC.Checked);
    EXPECT_FALSE(m->Transfer());
    EXPECT_FALSE(m->UseDB());
    EXPECT_FALSE(m->UseExcitation());
    EXPECT_FALSE(m->ShowSetup());
    EXPECT_EQ(m->PCSetup.ActivePage, 0);
    EXPECT_EQ(m->PCSetup.Tabs[0], "Type");

    // Numbers are padded on the left to eight characters, and the comparisons include those
    // blanks.
    EXPECT_EQ(m->EACHpf.Text, "      30");
    EXPECT_EQ(m->ELpf.Text, "       1");
    EXPECT_EQ(m->ETSample.Text, " 0.00025");
    EXPECT_EQ(m->EHarmonicFreq.Text, "       1");
    EXPECT_EQ(m->ETWindow.Text, "     0.1");
    EXPECT_EQ(m->EExcitationMag.Text, "       0");
    EXPECT_EQ(m->EExcitationOff.Text, "       0");
    EXPECT_EQ(m->EExcitationMult.Text, "       1");
    // Compared exactly, so the product must be formed from the same constant in the same order as
    // here. At 1 Hz and 0.00025 s the exponent is about -0.00157 and the coefficient about 0.9984.
    EXPECT_EQ(m->Measurement.LpfCoef, std::exp(-6.2831852 * 1.0 * 0.00025));
    EXPECT_EQ(m->Measurement.NextSampleTime(), 0);

    EXPECT_TRUE(m->Window.Visible);
    EXPECT_TRUE(m->Window.StayOnTop);
    EXPECT_EQ(m->Window.Width, TZvMeterF::ClientWidth);
    EXPECT_EQ(m->Window.Caption, "Cmd");
    EXPECT_EQ(m->EUnits.Text, "RPM");
}

TEST_F(MeterControls, WindowOpensWhereItsMeasurementIsPlaced) {
    // The count picks the default place before the measurement is created. The left edge moves 25
    // pixels per meter from 100, so a count of 6 gives 100 + 6 x 25 = 250.
    MeterMeasurement::MeterCount = 6;
    MeterMeasurement* m = NewMeasurement();
    // Changed between creation and attaching, which shows that the window takes its place from the
    // measurement when it opens and does not work it out again.
    m->Placement.Top = 333;
    TZvMeterF* w = Windows.Attach(*m);
    EXPECT_EQ(w->Window.Left, 250);
    EXPECT_EQ(w->Window.Top, 333);
    // One measurement adds one to the count; attaching a window to it adds nothing.
    EXPECT_EQ(MeterMeasurement::MeterCount, 7);
}

// Everything set on the measurement before a window exists (by a model, a file or the command
// line) shows in the window's controls.
TEST_F(MeterControls, WindowShowsTheSettingsItsMeasurementHad) {
    MeterMeasurement* m = NewMeasurement();
    m->SetType(ZvMeterType::Harmonic);
    m->SetVariableByName("Cur");
    m->SetXferVariableByName("Cmd");
    m->SetCorrVariableByName("Cur");
    m->SetTransfer(true);
    m->UseDB = true;
    m->SetCoupling(true);
    m->SetUseExcitation(true);
    m->SetHarmonicFreq(12.5);
    m->SetSampleTime(0.0005);
    m->SetExcitationMult(3);
    // Attached after the last setting, so the controls must be filled from the measurement's
    // state. No setter runs afterwards that could bring them up to date.
    TZvMeterF* w = Windows.Attach(*m);
    EXPECT_TRUE(w->RBHarmonic.Checked);
    EXPECT_FALSE(w->RBRMS.Checked);
    EXPECT_TRUE(w->RBAC.Checked);
    EXPECT_FALSE(w->RBDC.Checked);
    EXPECT_TRUE(w->CBHarmonicXfer.Checked);
    EXPECT_TRUE(w->CBUseDB.Checked);
    EXPECT_TRUE(w->CBUseExcitation.Checked);
    EXPECT_EQ(w->CmBVariable.Text, "Cur");
    EXPECT_EQ(w->CmBHarmonicXferVar.Text, "Cmd");
    EXPECT_EQ(w->CmBCorrVar.Text, "Cur");
    EXPECT_EQ(w->EHarmonicFreq.Text, "    12.5");
    EXPECT_EQ(w->ETSample.Text, "  0.0005");
    EXPECT_EQ(w->EExcitationMult.Text, "       3");
    // A harmonic meter is captioned with its variable over the transfer variable. The correlation
    // variable, though also set, plays no part here.
    EXPECT_EQ(w->Window.Caption, "Cur/Cmd");
    EXPECT_EQ(w->EUnits.Text, "A/RPM");
    EXPECT_TRUE(w->PHarmonic.Visible);
    EXPECT_TRUE(w->CmBHarmonicXferVar.Enabled);
    EXPECT_TRUE(w->EExcitationMag.Enabled);
    EXPECT_FALSE(w->ShowSetup());
}

// Each row configures a new meter and lists the whole visible outcome, so a control that wrongly
// stays enabled or visible after a change of type is caught as well as a missing one.
TEST_F(MeterControls, SetupFollowsTypeVariablesAndFlags) {
    struct Case {
        const char* name;
        void (*configure)(TZvMeterF&);
        const char* caption;
        const char* units;
        // Built from parts: 30 for the reading, 26 more for the harmonic's phase row and 259 more
        // for the set-up pages. A harmonic meter with set-up is therefore 30 + 26 + 259 = 315
        // high.
        int clientHeight;
        bool phaseVisible;
        // The transfer box needs both the harmonic type and transfer switched on; the harmonic row
        // without transfer leaves it disabled although the caption already shows the ratio.
        bool xferBoxEnabled;
        bool corrBoxEnabled;
        bool excitationEnabled;
    } cases[] = {
        {"rms", [](TZvMeterF&) {}, "Cmd", "RPM", 30, false, false, false, false},
        {"average of Cur",
         [](TZvMeterF& m) {
             m.SetVariableByName("Cur");
             m.SetAverage();
         },
         "Cur", "A", 30, false, false, false, false},
        {"harmonic without transfer", [](TZvMeterF& m) { m.SetHarmonic(); }, "Cmd/Vel",
         "(Unitless)", 56, true, false, false, false},
        {"harmonic transfer, mixed units",
         [](TZvMeterF& m) {
             m.SetHarmonic();
             m.SetVariableByName("Cur");
             m.SetTransfer(true);
         },
         "Cur/Vel", "A/RPM", 56, true, true, false, false},
        {"correlation",
         [](TZvMeterF& m) {
             m.SetCorrelation();
             m.SetCorrVariableByName("Cur");
         },
         "Cmd/Cur", "RPM/A", 30, false, false, true, false},
        {"set-up shown, excitation used",
         [](TZvMeterF& m) {
             m.SetShowSetup(true);
             m.SetUseExcitation(true);
         },
         "Cmd", "RPM", 30 + 259, false, false, false, true},
        {"harmonic with set-up",
         [](TZvMeterF& m) {
             m.SetHarmonic();
             // A press flips the toggle, then reports the click.
             m.SBShowSetup.UserClick();
         },
         "Cmd/Vel", "(Unitless)", 30 + 26 + 259, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeterTestModel model;
        MeterWindows windows(*model.Bench);
        TZvMeterF* m = windows.New("M");
        // A frame that is not zero keeps the window's outer and client heights apart, so sizing
        // the wrong one would show.
        m->Window.FrameHeight = 20;
        c.configure(*m);
        // The frame height was changed after the window opened, and the rms row calls no setter at
        // all, so the layout is redone here before it is measured.
        m->UpdateSetup();
        EXPECT_EQ(m->Window.Caption, c.caption);
        EXPECT_EQ(m->EUnits.Text, c.units);
        EXPECT_EQ(m->Window.ClientHeight(), c.clientHeight);
        EXPECT_EQ(m->PHarmonic.Visible, c.phaseVisible);
        // 100 lies between the heights without set-up pages, 30 and 56, and those with them, 289
        // and 315, so the height itself tells whether the pages must show.
        EXPECT_EQ(m->PSetup.Visible, c.clientHeight > 100);
        EXPECT_EQ(m->CmBHarmonicXferVar.Enabled, c.xferBoxEnabled);
        EXPECT_EQ(m->CmBCorrVar.Enabled, c.corrBoxEnabled);
        EXPECT_EQ(m->EExcitationMag.Enabled, c.excitationEnabled);
        EXPECT_EQ(m->EExcitationOff.Enabled, c.excitationEnabled);
        EXPECT_EQ(m->EExcitationMult.Enabled, c.excitationEnabled);
    }
}

// Four different non-zero values are planted, one for each type's result, so that choosing a type
// must clear its own. The checks on the buttons prove that the earlier choice is released.
TEST_F(MeterControls, TypeButtonsSelectOneTypeAndResetItsState) {
    TZvMeterF* m = NewMeter();
    m->Measurement.RmsValue = 5;
    m->Measurement.AvgValue = 6;
    m->Measurement.CorrRatio = 7;
    m->Measurement.SinSum = 8;

    m->RBHarmonic.UserClick();
    EXPECT_EQ(m->Type(), ZvMeterType::Harmonic);
    EXPECT_EQ(m->Measurement.SinSum, 0);
    EXPECT_FALSE(m->RBRMS.Checked);
    EXPECT_TRUE(m->PHarmonic.Visible);

    m->RBCorr.UserClick();
    EXPECT_EQ(m->Type(), ZvMeterType::Correlation);
    EXPECT_EQ(m->Measurement.CorrRatio, 0);
    EXPECT_FALSE(m->RBHarmonic.Checked);

    m->RBAverage.UserClick();
    EXPECT_EQ(m->Measurement.AvgValue, 0);
    m->RBRMS.UserClick();
    EXPECT_EQ(m->Measurement.RmsValue, 0);
    EXPECT_TRUE(m->RBRMS.Checked);
    EXPECT_FALSE(m->RBAverage.Checked);
    EXPECT_FALSE(m->RBCorr.Checked);
}

// The two routes to the coupling differ on purpose here: a click on the button keeps the sums
// gathered so far, while the setter throws them away. The planted sum of 1 tells them apart, and
// merging the two routes would break one half of this test.
TEST_F(MeterControls, CouplingClicksKeepTheWindowButTheSetterRestartsIt) {
    TZvMeterF* m = NewMeter();
    m->Measurement.SinSum = 1;
    m->RBAC.UserClick();
    EXPECT_TRUE(m->AcCoupled());
    EXPECT_FALSE(m->RBDC.Checked);
    EXPECT_EQ(m->Measurement.SinSum, 1);
    m->SetDc();
    EXPECT_FALSE(m->AcCoupled());
    EXPECT_TRUE(m->RBDC.Checked);
    EXPECT_EQ(m->Measurement.SinSum, 0);
}

TEST_F(MeterControls, TransferAndSetupToggles) {
    TZvMeterF* m = NewMeter();
    m->Measurement.SinSum = 1;
    // Switching transfer changes what the harmonic is compared with, so the sum gathered before
    // the click is dropped.
    m->CBHarmonicXfer.UserClick();
    EXPECT_TRUE(m->Transfer());
    EXPECT_TRUE(m->CmBHarmonicXferVar.Enabled);
    EXPECT_EQ(m->Measurement.SinSum, 0);

    m->SBShowSetup.UserClick();
    EXPECT_TRUE(m->ShowSetup());
    // The second click must return to the hidden state, which shows that the button toggles and
    // does not just open the pages.
    m->SBShowSetup.UserClick();
    EXPECT_FALSE(m->ShowSetup());
    EXPECT_FALSE(m->PSetup.Visible);
}

// Pointers to members let one test body run over the three variable boxes, which differ in the
// measurement's field, the setter and the wording of the messages.
struct BoxCase {
    const char* name;
    platform::ComboBox TZvMeterF::*box;
    ZvVar* MeterMeasurement::*ref;
    // Shown when the name comes from the box. It leaves out the rejected name, unlike the setter's
    // message below, so the two routes can't share one text.
    const char* typedMessage;
    void (TZvMeterF::*setByName)(const std::string&);
    const char* recordMessage;
    // Tells whether a successful change through the setter clears the harmonic sum. It is false
    // for the correlation variable, which leaves that sum alone.
    bool restartsWindow;
};

const BoxCase BoxCases[] = {
    {"variable", &TZvMeterF::CmBVariable, &MeterMeasurement::Variable,
     "Error in Meter:  Variable not found.", &TZvMeterF::SetVariableByName,
     "Error in Meter:  Variable Nope not found.", true},
    {"corr", &TZvMeterF::CmBCorrVar, &MeterMeasurement::CorrVariable,
     "Error in Meter:  CorrVar not found.", &TZvMeterF::SetCorrVariableByName,
     "Error in Meter:  Corr Variable Nope not found.", false},
    {"xfer", &TZvMeterF::CmBHarmonicXferVar, &MeterMeasurement::XferVariable,
     "Error in Meter:  Harm Xfer Var not found.", &TZvMeterF::SetXferVariableByName,
     "Error in Meter:  Harm. Xfer Variable Nope not found.", true},
};

// A rejected name must leave no trace: the measurement keeps its variable, the box returns to that
// variable's name, and the reading gathered so far survives.
TEST_F(MeterControls, UnknownVariableTypedIntoABoxKeepsThePreviousOne) {
    for (const BoxCase& c : BoxCases) {
        SCOPED_TRACE(c.name);
        MeterTestModel model;
        MeterWindows windows(*model.Bench);
        TZvMeterF* m = windows.New("M");
        platform::ComboBox& box = m->*c.box;
        ZvVar* before = m->Measurement.*c.ref;
        m->Measurement.RmsValue = 2;
        Sink.Clear();

        box.Text = "Nope";
        // Assigning the text stands for typing, so the change event is fired by hand to make the
        // window look at it.
        platform::Fire(box.OnChange);
        EXPECT_EQ(Sink.Texts(), std::vector<std::string>{c.typedMessage});
        EXPECT_EQ(Sink.Boxes[0].Title, "Error");
        EXPECT_EQ(m->Measurement.*c.ref, before);
        EXPECT_EQ(box.Text, before->Name);
        EXPECT_EQ(m->Measurement.RmsValue, 2);

        Sink.Clear();
        // The list holds Cmd, Vel and Cur in that order, so index 2 picks Cur.
        box.UserSelect(2);
        EXPECT_TRUE(Sink.Boxes.empty());
        EXPECT_EQ(m->Measurement.*c.ref, model.Cur);
        // The box looks among all variables, internal ones included.
        box.Text = "Hidden";
        platform::Fire(box.OnChange);
        EXPECT_EQ(m->Measurement.*c.ref, model.Hidden);
    }
}

TEST_F(MeterControls, UnknownVariableNamedByASetterKeepsTheCurrentOne) {
    for (const BoxCase& c : BoxCases) {
        SCOPED_TRACE(c.name);
        MeterTestModel model;
        MeterWindows windows(*model.Bench);
        TZvMeterF* m = windows.New("M");
        ZvVar* before = m->Measurement.*c.ref;
        Sink.Clear();
        (m->*c.setByName)("Nope");
        EXPECT_EQ(Sink.Texts(), std::vector<std::string>{c.recordMessage});
        EXPECT_EQ(m->Measurement.*c.ref, before);

        Sink.Clear();
        // Set again just before the valid name, so that a cleared sum can only come from this
        // setter call.
        m->Measurement.SinSum = 1;
        (m->*c.setByName)("Cur");
        EXPECT_EQ(m->Measurement.SinSum, c.restartsWindow ? 0 : 1);
        EXPECT_TRUE(Sink.Boxes.empty());
        EXPECT_EQ(m->Measurement.*c.ref, model.Cur);
        // The setter also has to bring the box along, or the window would show a variable that is
        // no longer measured.
        EXPECT_EQ((m->*c.box).Text, "Cur");
    }
}

// Typed text takes effect on leaving the edit or on Enter. The edit is then rewritten from the
// measurement, so accepted values appear formatted and refused ones are replaced by the value
// still in force.
TEST_F(MeterControls, NumberEditsApplyThroughTheirSetters) {
    TZvMeterF* m = NewMeter();

    m->ETSample.UserType("0.001");
    m->ETSample.UserExit();
    EXPECT_EQ(m->Measurement.SampleTime, 0.001);
    // The filter coefficient depends on the sample time, so setting the one must recompute the
    // other: the exponent is now -6.2831852 x 0.001.
    EXPECT_EQ(m->Measurement.LpfCoef, std::exp(-6.2831852 * 1.0 * 0.001));
    EXPECT_EQ(m->ETSample.Text, "   0.001");

    m->ETSample.UserType("0");
    m->ETSample.UserEnter();
    // Zero is refused as well as negative values, and the sample time of 0.001 stays.
    EXPECT_EQ(Sink.Texts(), std::vector<std::string>{"Attempt to set Meter Sample Time < 0"});
    EXPECT_EQ(m->Measurement.SampleTime, 0.001);
    EXPECT_EQ(m->ETSample.Text, "   0.001");

    Sink.Clear();
    m->ETWindow.UserType("-1");
    m->ETWindow.UserExit();
    // A negative window is dropped without a message, unlike a bad sample time, though the edit is
    // put back in the same way.
    EXPECT_TRUE(Sink.Boxes.empty());
    EXPECT_EQ(m->Measurement.TWindow, 0.1);
    EXPECT_EQ(m->ETWindow.Text, "     0.1");

    m->ELpf.UserType("abc");
    m->ELpf.UserExit();
    ASSERT_EQ(Sink.Boxes.size(), 1u);
    EXPECT_EQ(Sink.Boxes[0].Title, "Message Box");
    // Text that is no number fails in the conversion, which has its own box title and quotes the
    // input. The setter's value is never touched.
    EXPECT_EQ(Sink.Boxes[0].Text, "Cannot convert \"abc\" to a Number");
    EXPECT_EQ(m->Measurement.LpfFreq, 1);
    EXPECT_EQ(m->ELpf.Text, "       1");

    // Pairs an edit with the field it must change, so an edit wired to the wrong setter fails. The
    // sample time is left out because it is tested above.
    const struct {
        platform::Edit TZvMeterF::*edit;
        double MeterMeasurement::*value;
    } edits[] = {{&TZvMeterF::EACHpf, &MeterMeasurement::HpfFreq},
                 {&TZvMeterF::ELpf, &MeterMeasurement::LpfFreq},
                 {&TZvMeterF::EHarmonicFreq, &MeterMeasurement::HarmonicFreq},
                 {&TZvMeterF::ETWindow, &MeterMeasurement::TWindow},
                 {&TZvMeterF::EExcitationMag, &MeterMeasurement::ExcitationMag},
                 {&TZvMeterF::EExcitationOff, &MeterMeasurement::ExcitationOff},
                 {&TZvMeterF::EExcitationMult, &MeterMeasurement::ExcitationMult}};
    for (const auto& e : edits) {
        (m->*e.edit).UserType(" 2.5e-1 ");
        (m->*e.edit).UserEnter();
        // Surrounding blanks and an exponent are accepted. 0.25 has an exact binary form, so plain
        // equality is enough.
        EXPECT_EQ(m->Measurement.*e.value, 0.25);
        EXPECT_EQ((m->*e.edit).Text, "    0.25");
    }
}

// The highlight marks an edit in which a key was pressed and Enter has not yet followed. It is
// kept per edit, so marking one leaves the others alone.
TEST_F(MeterControls, TypingHighlightsAnEditUntilEnter) {
    TZvMeterF* m = NewMeter();
    EXPECT_FALSE(m->NumberEditHighlighted(m->ELpf));
    m->ELpf.UserType("2");
    // Called directly, since this handler and not the changed text sets the highlight.
    m->NumberEditKeyPress(m->ELpf);
    EXPECT_TRUE(m->NumberEditHighlighted(m->ELpf));
    EXPECT_FALSE(m->NumberEditHighlighted(m->ETSample));
    m->ELpf.UserExit();
    EXPECT_EQ(m->Measurement.LpfFreq, 2);
    // Leaving the edit has already applied the 2, yet the mark stays; pressing Enter is what
    // clears it.
    EXPECT_TRUE(m->NumberEditHighlighted(m->ELpf));
    m->ELpf.UserEnter();
    EXPECT_FALSE(m->NumberEditHighlighted(m->ELpf));
}

// Starting from the default of 1 Hz, the six buttons give three sizes of step each way. A new
// frequency makes the old sums meaningless, so the planted one must be gone.
TEST_F(MeterControls, HarmonicFrequencyButtonsStepAndRestartTheWindow) {
    struct Case {
        platform::Button TZvMeterF::*button;
        double expected;
    } cases[] = {{&TZvMeterF::BHarmDown, 0.5},
                 {&TZvMeterF::BHarmNudgeDown, 0.85},
                 {&TZvMeterF::BHarmDinkyNudgeDown, 0.97},
                 {&TZvMeterF::BHarmDinkyNudgeUp, 1.04},
                 {&TZvMeterF::BHarmNudgeUp, 1.2},
                 {&TZvMeterF::BHarmUp, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        MeterTestModel model;
        MeterWindows windows(*model.Bench);
        TZvMeterF* m = windows.New("M");
        m->Measurement.SinSum = 1;
        (m->*c.button).UserClick();
        // The step is computed in floating point, so the frequency gets a small tolerance. The
        // edit's text is then compared with the formatted actual value, not with the expected one.
        EXPECT_NEAR(m->Measurement.HarmonicFreq, c.expected, 1e-9);
        EXPECT_EQ(m->EHarmonicFreq.Text, FormatNumber(m->Measurement.HarmonicFreq));
        EXPECT_EQ(m->Measurement.SinSum, 0);
    }
    TZvMeterF* m = NewMeter();
    // Clicking this label does the same as the smallest downward button: 1 becomes 0.97.
    m->LTWindowClick();
    EXPECT_NEAR(m->Measurement.HarmonicFreq, 0.97, 1e-9);
}

// The requested length is rounded up to whole periods, with one period as the minimum. At 10 Hz,
// 0.35 s is 3.5 periods and becomes 4, or 0.4 s; 0.01 s becomes one period of 0.1 s; at 0.5 Hz one
// period already takes 2 s. A length that fits exactly is kept.
TEST_F(MeterControls, HarmonicWindowCoversWholePeriods) {
    struct Case {
        double freq;
        double tWindow;
        double length;
    } cases[] = {{10, 0.1, 0.1}, {10, 0.35, 0.4}, {10, 0.01, 0.1}, {3, 1, 1}, {0.5, 0.1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.freq << " Hz, " << c.tWindow << " s");
        TZvMeterF* m = NewMeter();
        m->SetHarmonicFreq(c.freq);
        m->SetTWindow(c.tWindow);
        // The window's end is an absolute time, so the bench's present time is taken off to get
        // its length.
        EXPECT_NEAR(m->Measurement.WindowEnd - Model.Bench->Time, c.length, 1e-12);
    }
}

// A frequency of zero would make the period infinite, so such input is dropped without a message
// and the edit shows 10 again.
TEST_F(MeterControls, NonPositiveHarmonicFrequencyIsIgnored) {
    TZvMeterF* m = NewMeter();
    m->SetHarmonicFreq(10);
    for (const char* text : {"0", "-5"}) {
        m->EHarmonicFreq.UserType(text);
        m->EHarmonicFreq.UserExit();
        EXPECT_EQ(m->Measurement.HarmonicFreq, 10);
        EXPECT_EQ(m->EHarmonicFreq.Text, "      10");
        // The window must not have been recomputed from the refused value: at 10 Hz the default
        // 0.1 s is exactly one period.
        EXPECT_NEAR(m->Measurement.WindowEnd, Model.Bench->Time + 0.1, 1e-12);
    }
    EXPECT_TRUE(Sink.Boxes.empty());
}

// With a single variable on the bench both partners are null, and drawing, measuring and saving
// all have to cope with that. It uses its own sink and model because the fixture's model already
// has several variables.
TEST(MeterWithFewVariables, MeasuresDisplaysAndSavesWithoutTheSecondVariable) {
    RecordingSink sink;
    TestModel model;
    ZvVar* only = new ZvVar(model.Bench, "Only", "V", 1, 0, 1, true, false);
    model.Equations = [only](double t) { only->Value = std::sin(6.2831852 * 10 * t); };
    MeterWindows windows(*model.Bench);
    TZvMeterF* m = windows.New("M");
    EXPECT_EQ(m->Measurement.Variable, only);
    EXPECT_EQ(m->Measurement.CorrVariable, nullptr);
    EXPECT_EQ(m->Measurement.XferVariable, nullptr);

    m->SetCorrelation();
    // The slash stays and the partner's name and units are simply blank.
    EXPECT_EQ(m->Window.Caption, "Only/");
    EXPECT_EQ(m->EUnits.Text, "V/");
    m->SetHarmonicFreq(10);
    m->SetHarmonic();
    m->SetTransfer(true);
    // Runs past two complete windows of 0.1 s, so a finished harmonic result would exist by now if
    // there were a partner to divide by.
    while (model.Bench->Time < 0.25)
        model.Advance();
    m->UpdateDisplay();
    // The variable itself is a live 10 Hz sine, so the zero comes from the missing partner and not
    // from a missing signal.
    EXPECT_EQ(m->Measurement.Magnitude, 0);
    EXPECT_EQ(m->EValue.Text, FormatNumber(0));

    std::ostringstream out;
    m->Measurement.SaveRecords(out);
    // A null partner is left out of the saved text altogether, not written with an empty name.
    EXPECT_EQ(out.str().find("CorrVar"), std::string::npos);
    EXPECT_EQ(out.str().find("HarmonicXferVar"), std::string::npos);
    EXPECT_NE(out.str().find("Meter,M,VariableVar,Only\r\n"), std::string::npos);
    EXPECT_TRUE(sink.Boxes.empty());
}

// The window shows its measurement's reading, whatever the coupling, and the harmonic's phase in
// degrees; the UseDB box reaches the measurement.
TEST_F(MeterControls, ShowsTheMeasurementsReadingAsTheControlsSetIt) {
    for (bool ac : {false, true}) {
        SCOPED_TRACE(ac);
        MeterTestModel model;
        // The sine swings around 1.5, which is the average expected below; the 3 s run gives the
        // reading time to settle within 0.02.
        model.CurSignal = Sine(2, 200, 0, 1.5);
        MeterWindows windows(*model.Bench);
        TZvMeterF* m = windows.New("M");
        m->SetVariableByName("Cur");
        m->RBAverage.UserClick();
        if (ac) m->RBAC.UserClick();
        model.RunUntil(3);
        m->UpdateDisplay();
        EXPECT_NEAR(std::stod(m->EValue.Text), 1.5, 0.02);
    }

    // The amplitudes have a ratio of 3 / 1.5 = 2, about 6.02 dB, and the phases differ by 0.2 -
    // (-0.3) = 0.5 rad, about 28.6 degrees.
    Model.CmdSignal = Sine(3, 10, 0.2);
    Model.VelSignal = Sine(1.5, 10, -0.3);
    TZvMeterF* m = NewMeter();
    m->SetHarmonicFreq(10);
    m->RBHarmonic.UserClick();
    m->CBHarmonicXfer.UserClick();
    m->CBUseDB.UserClick();
    EXPECT_TRUE(m->Measurement.UseDB);
    // Long enough for two full windows of one 10 Hz period, so the display has a completed result
    // to show.
    Model.RunUntil(0.25);
    m->UpdateDisplay();
    EXPECT_NEAR(std::stod(m->EValue.Text), 20 * std::log10(2.0), 0.05);
    EXPECT_NEAR(std::stod(m->EHarmonicAngle.Text), 0.5 * 180 / 3.14159265, 0.6);
}

} // namespace
