// The set-up dialog: its limits, the active-sample-time check and its warnings, the step
// buttons, and the analyzer taking the values over on OK.

#include "support/XferWinRig.h"

#include "windows/xfer/TZvXferSetupF.h"

#include "core/ZvUtils.h"
#include "platform/Host.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Works the set-up dialog as a user would, typing into its edits, leaving them and clicking its
// buttons, and then compares its fields, edit texts, read-out and messages. The XferSetupTest
// cases use a dialog on its own: SetUp fills the fields and FormShow brings them into the
// controls. Most tests run a table of inputs, some resetting the dialog for each row and some
// carrying its state on. The last test opens the dialog from the analyzer, with ModalScript acting
// while it is open, and checks what OK and Cancel leave in the measurement.
const std::string NoActiveTime =
    "Active Sample Time < 0%.  Raise Order or SampleTime, or Reduce End Zero Time.";
// This text and the next accompany a value that is kept; NoActiveTime accompanies one that is
// refused.
const std::string LowActiveTime = "Active Sample Time < 25%.  You may want to raise Order or "
                                  "SampleTime, or Reduce End Zero Time.";
const std::string NoEndZero = "End Zero Time = 0.  Most systems require some End Zero Time.";

// Order 10 and 1 ms: a record of 1.024 s.
class XferSetupTest : public ::testing::Test {
protected:
    // The tables call this again to start a row from the same values. It does not set Averages, so
    // a changed number of averages would survive the call.
    void SetUp() override {
        d.MinOrder = 3;
        d.MaxOrder = 14;
        d.Order = 10;
        d.tSample = 0.001;
        d.tEndDelay = 0.2;
        d.tStartDelay = 0.4;
        d.ExAmplitude = 1;
        d.ExOffset = 0;
        // Has to come after the assignments, since the edits and the read-out are filled from the
        // fields here.
        d.FormShow();
    }

    RecordingSink sink;
    TZvXferSetupF d;
};

// The active share is the part of the record left after the end zero time. With 0.78 s it is
// (1.024 - 0.78) / 1.024 = 23.8%, just under the 25% limit; with 1.1 s it would be negative, so
// the value is refused.
TEST_F(XferSetupTest, ActiveSampleTimeCheck) {
    struct Case {
        const char* typed;
        bool accepted;
        std::vector<std::string> boxes;
        const char* readout;
    };
    // Order 10 at 1 ms with 0.4 s of start zero time: 1.424 s a record.
    const Case cases[] = {
        {"0.78", true, {LowActiveTime}, "(Active Sample Time = 23.8%, 1 record, 1.424 s)"},
        {"0", true, {NoEndZero}, "(Active Sample Time = 100.0%, 1 record, 1.424 s)"},
        {"1.1", false, {NoActiveTime}, "(Active Sample Time = 100.0%, 1 record, 1.424 s)"},
        {"0.2", true, {}, "(Active Sample Time = 80.5%, 1 record, 1.424 s)"},
    };
    // The dialog opens showing its values' share, as every change then shows it.
    EXPECT_EQ(d.LActiveSampleTime.Caption, "(Active Sample Time = 80.5%, 1 record, 1.424 s)");
    // The rows build on each other: the refused 1.1 leaves the 0 of the row before in force, which
    // is why its read-out still says 100.0%.
    for (const Case& c : cases) {
        sink.Clear();
        d.EtEndDelay.UserType(c.typed);
        d.EtEndDelay.UserExit();
        EXPECT_EQ(d.tEndDelay == std::stod(c.typed), c.accepted) << c.typed;
        EXPECT_EQ(sink.Texts(), c.boxes) << c.typed;
        EXPECT_EQ(d.LActiveSampleTime.Caption, c.readout) << c.typed;
    }
    // Every averaged record takes its start zero time and its record again.
    sink.Clear();
    d.EAverages.UserType("16");
    d.EAverages.UserExit();
    // 16 times (1.024 + 0.4) s is 22.784 s, shown with four digits. Without the start zero time it
    // is 16 times 1.024 s, or 16.384 s. The share stays the same, as neither the averages nor the
    // start zero time enter into it.
    EXPECT_EQ(d.LActiveSampleTime.Caption, "(Active Sample Time = 80.5%, 16 records, 22.78 s)");
    d.EtStartDelay.UserType("0");
    d.EtStartDelay.UserExit();
    EXPECT_EQ(d.LActiveSampleTime.Caption, "(Active Sample Time = 80.5%, 16 records, 16.38 s)");
    EXPECT_TRUE(sink.Texts().empty());
    sink.Clear();
    // Called directly, with sample time, order and end zero time, to see the box titles: a low
    // share is a warning, a negative one an error.
    d.CheckActiveTime(0.001, 10, 0.78);
    ASSERT_EQ(sink.Boxes.size(), 1u);
    EXPECT_EQ(sink.Boxes[0].Title, "Warning");
    sink.Clear();
    d.CheckActiveTime(0.001, 10, 1.1);
    EXPECT_EQ(sink.Boxes[0].Title, "Error");
}

TEST_F(XferSetupTest, EachEditChecksItsValue) {
    struct Case {
        const char* what;
        // A pointer to member, so that the table can name an edit without a dialog; the loop
        // applies it to the fixture's.
        platform::Edit TZvXferSetupF::*edit;
        const char* text;
        std::vector<std::string> boxes;
        std::function<double(const TZvXferSetupF&)> field;
        double expected;
    };
    auto tSample = [](const TZvXferSetupF& s) { return s.tSample; };
    // Converted to double so that the order fits the same field signature as the other values.
    auto order = [](const TZvXferSetupF& s) { return double(s.Order); };
    auto start = [](const TZvXferSetupF& s) { return s.tStartDelay; };
    auto end = [](const TZvXferSetupF& s) { return s.tEndDelay; };
    auto amplitude = [](const TZvXferSetupF& s) { return s.ExAmplitude; };
    auto offset = [](const TZvXferSetupF& s) { return s.ExOffset; };
    // Out of range values fare differently: an order of 20 is cut to the maximum of 14 and kept,
    // while a refused value brings back the old one. The refusals for lack of active time follow
    // from the 0.2 s end zero time: 1024 samples of 0.1 ms last 0.1024 s, and order 7 at 1 ms
    // lasts 0.128 s.
    const Case cases[] = {
        {"sample time", &TZvXferSetupF::EtSample, "0.002", {}, tSample, 0.002},
        {"zero sample time",
         &TZvXferSetupF::EtSample,
         "0",
         {"Sample Time must be > 0"},
         tSample,
         0.001},
        {"sample time too short for the end zero time",
         &TZvXferSetupF::EtSample,
         "0.0001",
         {NoActiveTime},
         tSample,
         0.001},
        {"bad text",
         &TZvXferSetupF::EtSample,
         "x",
         {"Cannot convert \"x\" to a Number"},
         tSample,
         0.001},
        {"order", &TZvXferSetupF::EOrder, "12", {}, order, 12},
        {"order truncated", &TZvXferSetupF::EOrder, "11.7", {}, order, 11},
        {"order above the maximum",
         &TZvXferSetupF::EOrder,
         "20",
         {"Maximum Order = 14"},
         order,
         14},
        // Order 3 is 8 ms, shorter than the end zero time: the minimum is refused in turn.
        {"order below the minimum",
         &TZvXferSetupF::EOrder,
         "2",
         {"Minimum Order = 3", NoActiveTime},
         order,
         10},
        {"lower order, record shorter than the end zero time",
         &TZvXferSetupF::EOrder,
         "7",
         {NoActiveTime},
         order,
         10},
        {"start zero time", &TZvXferSetupF::EtStartDelay, "0", {}, start, 0},
        {"negative start zero time",
         &TZvXferSetupF::EtStartDelay,
         "-0.1",
         {"Start Zero Time must be >= 0"},
         start,
         0.4},
        {"end zero time", &TZvXferSetupF::EtEndDelay, "0.3", {}, end, 0.3},
        {"no end zero time", &TZvXferSetupF::EtEndDelay, "0", {NoEndZero}, end, 0},
        {"negative end zero time",
         &TZvXferSetupF::EtEndDelay,
         "-1",
         {"End Zero Time must be >= 0"},
         end,
         0.2},
        {"end zero time over the record",
         &TZvXferSetupF::EtEndDelay,
         "1.1",
         {NoActiveTime},
         end,
         0.2},
        {"amplitude", &TZvXferSetupF::EAmplitude, "2.5", {}, amplitude, 2.5},
        {"zero amplitude",
         &TZvXferSetupF::EAmplitude,
         "0",
         {"Amplitude must be > 0"},
         amplitude,
         1},
        {"offset", &TZvXferSetupF::EOffset, "-3", {}, offset, -3},
    };
    for (const Case& c : cases) {
        // Resets the dialog so that no row depends on the one before. The sink is cleared
        // afterwards, so only messages from the edit itself are counted.
        SetUp();
        sink.Clear();
        platform::Edit& e = d.*c.edit;
        e.UserType(c.text);
        e.UserExit();
        EXPECT_EQ(sink.Texts(), c.boxes) << c.what;
        EXPECT_DOUBLE_EQ(c.field(d), c.expected) << c.what;
        // The edit must show the value in force, not the text typed: after a refused 0 the sample
        // time reads 0.001 again.
        EXPECT_EQ(e.Text, FormatNumber(c.expected)) << c.what;
    }
}

TEST_F(XferSetupTest, MinimumOrderIsSetWhenTheRecordAllowsIt) {
    // Written straight to the field, past the edit's checks. Order 3 gives 8 ms, which now exceeds
    // the end zero time, so the raised order is kept: (8 - 1) / 8 = 87.5% active, and 0.4 + 0.008
    // = 0.408 s in all.
    d.tEndDelay = 0.001;
    d.EOrder.UserType("2");
    // Enter applies the typed text just as leaving the edit does in the other tests.
    d.EOrder.UserEnter();
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Minimum Order = 3"});
    EXPECT_EQ(d.Order, 3);
    EXPECT_EQ(d.LActiveSampleTime.Caption, "(Active Sample Time = 87.5%, 1 record, 0.408 s)");
}

TEST_F(XferSetupTest, StepButtonsStartFromTheTypedNumber) {
    struct Case {
        const char* what;
        platform::Edit TZvXferSetupF::*edit;
        // Null leaves the edit as FormShow filled it, so the step starts from the current value.
        const char* typed;
        platform::Button TZvXferSetupF::*button;
        std::function<double(const TZvXferSetupF&)> field;
        double expected;
    };
    auto tSample = [](const TZvXferSetupF& s) { return s.tSample; };
    auto order = [](const TZvXferSetupF& s) { return double(s.Order); };
    auto start = [](const TZvXferSetupF& s) { return s.tStartDelay; };
    auto end = [](const TZvXferSetupF& s) { return s.tEndDelay; };
    // Sample times step through 1, 2 and 5 per decade, orders by one up to the maximum. Stepping
    // 0.05 s down by 0.1024 s would go below zero: the start zero time then becomes 0, while the
    // end zero time stays at the 0.2 s it had before the typing.
    const Case cases[] = {
        {"sample time down", &TZvXferSetupF::EtSample, nullptr, &TZvXferSetupF::BSampleTimeDown,
         tSample, 0.0005},
        {"sample time up", &TZvXferSetupF::EtSample, nullptr, &TZvXferSetupF::BSampleTimeUp,
         tSample, 0.002},
        {"sample time up from typed", &TZvXferSetupF::EtSample, "0.002",
         &TZvXferSetupF::BSampleTimeUp, tSample, 0.005},
        {"order down", &TZvXferSetupF::EOrder, nullptr, &TZvXferSetupF::BOrderDown, order, 9},
        {"order up from typed", &TZvXferSetupF::EOrder, "12", &TZvXferSetupF::BOrderUp, order, 13},
        {"order up at the maximum", &TZvXferSetupF::EOrder, "14", &TZvXferSetupF::BOrderUp, order,
         14},
        // A tenth of the record, 0.1024 s.
        {"start zero up", &TZvXferSetupF::EtStartDelay, "0.3", &TZvXferSetupF::BStartZeroUp, start,
         0.4024},
        {"start zero down", &TZvXferSetupF::EtStartDelay, nullptr, &TZvXferSetupF::BStartZeroDown,
         start, 0.4 - 0.1024},
        {"start zero down to nothing", &TZvXferSetupF::EtStartDelay, "0.05",
         &TZvXferSetupF::BStartZeroDown, start, 0},
        {"end zero up", &TZvXferSetupF::EtEndDelay, nullptr, &TZvXferSetupF::BEndZeroUp, end,
         0.3024},
        {"end zero down below zero", &TZvXferSetupF::EtEndDelay, "0.05",
         &TZvXferSetupF::BEndZeroDown, end, 0.2},
    };
    for (const Case& c : cases) {
        SetUp();
        sink.Clear();
        // The edit is not left before the click, so the button itself has to pick up the typed
        // number.
        if (c.typed) (d.*c.edit).UserType(c.typed);
        (d.*c.button).UserClick();
        // The tolerance allows for rounding in sums such as 0.4 - 0.1024; the edit's text is then
        // compared with the value actually reached.
        EXPECT_NEAR(c.field(d), c.expected, 1e-12) << c.what;
        EXPECT_EQ((d.*c.edit).Text, FormatNumber(c.field(d))) << c.what;
    }
}

// Plays the user: the test's script runs while the dialog is open.
class ModalScript : public platform::Host {
public:
    // Takes the place of the current host for its own lifetime and puts that one back at the end,
    // so instances must be destroyed in the reverse order of their creation.
    ModalScript() { previous = platform::SetHost(this); }
    ~ModalScript() override { platform::SetHost(previous); }
    void ShowModal(platform::Form& form) override {
        Captions.push_back(form.Caption);
        // Runs before ShowModal returns, so the code that opened the dialog carries on only when
        // the script is through. Without a script the dialog closes with no button pressed.
        if (Script) Script();
    }
    std::function<void()> Script;
    std::vector<std::string> Captions;

private:
    // Only borrowed: it is handed back to the platform, not deleted here.
    platform::Host* previous;
};

TEST_F(XferSetupTest, AveragesStepByPowersOfTwoWithinOneToSixtyFour) {
    // The handlers are called directly instead of through clicks. An up step from 40 ends at the
    // limit of 64, and a down step from 1 stays at 1.
    struct Step {
        const char* typed;
        std::function<void()> act;
        int shown;
        std::vector<std::string> messages;
    } steps[] = {
        {"8", [&] { d.BAveragesUpClick(); }, 16, {}},
        {"40", [&] { d.BAveragesUpClick(); }, 64, {}},
        {"3", [&] { d.BAveragesDownClick(); }, 1, {}},
        {"1", [&] { d.BAveragesDownClick(); }, 1, {}},
        {"12", [&] { d.EAveragesExit(); }, 12, {}},
        {"0", [&] { d.EAveragesExit(); }, 12, {"Averages must be from 1 to 64"}},
        {"65", [&] { d.EAveragesExit(); }, 12, {"Averages must be from 1 to 64"}},
    };
    // There is no reset between the steps: the refused 0 and 65 fall back to the 12 accepted just
    // before them, which is also the value left at the end.
    for (const Step& s : steps) {
        sink.Clear();
        d.EAverages.UserType(s.typed);
        s.act();
        EXPECT_EQ(d.EAverages.Text, FormatNumber(s.shown)) << s.typed;
        EXPECT_EQ(sink.Texts(), s.messages) << s.typed;
    }
    EXPECT_EQ(d.Averages, 12);
}

TEST(XferSetupDialog, OkHandsTheValuesToTheAnalyzerOrderFirst) {
    RecordingSink sink;
    ModalScript host;
    // The 12 is the highest order this analyzer allows, and it must turn up as the dialog's
    // MaxOrder.
    XferWinRig r(12);
    TZvXferF& x = *r.X;
    TZvXferSetupF* opened = nullptr;
    // An end zero time of 1.5 s fits only the longer record the new order makes.
    host.Script = [&] {
        // Kept for the second opening, which must show this same dialog object again.
        opened = x.SetupDialog.get();
        TZvXferSetupF& d = *opened;
        EXPECT_EQ(d.Order, 10);
        EXPECT_EQ(d.MaxOrder, 12);
        EXPECT_EQ(d.EtSample.Text, FormatNumber(1.0 / 1024));
        EXPECT_EQ(d.EtStartDelay.Text, FormatNumber(0.4));
        // The order has to be applied before the end zero time. At 1/1024 s a sample, order 10
        // gives a 1 s record, too short for 1.5 s; order 12 gives 4 s, of which 2.5 s stay active.
        d.EOrder.UserType("12");
        d.EOrder.UserExit();
        d.EtEndDelay.UserType("1.5");
        d.EtEndDelay.UserExit();
        d.EtStartDelay.UserType("0.1");
        d.EtStartDelay.UserExit();
        d.EAmplitude.UserType("2");
        d.EAmplitude.UserExit();
        d.EOffset.UserType("0.5");
        d.EOffset.UserExit();
        EXPECT_EQ(d.EAverages.Text, FormatNumber(1));
        d.EAverages.UserType("8");
        d.EAverages.UserExit();
        d.BOK.UserClick();
    };
    // The click returns after the script has pressed OK, so the measurement can be checked right
    // away.
    x.SBSetup.UserClick();
    EXPECT_EQ(host.Captions, std::vector<std::string>{"Setup Transfer Function"});
    EXPECT_TRUE(sink.Boxes.empty());
    EXPECT_EQ(x.Measurement.Order, 12);
    EXPECT_EQ(x.Measurement.tEndDelay, 1.5);
    EXPECT_EQ(x.Measurement.tStartDelay, 0.1);
    EXPECT_EQ(x.Measurement.ExAmplitude, 2);
    EXPECT_EQ(x.Measurement.ExOffset, 0.5);
    EXPECT_EQ(x.Measurement.Averages, 8);

    // Cancel keeps everything; the same dialog opens with the analyzer's values again.
    host.Script = [&] {
        TZvXferSetupF& d = *x.SetupDialog;
        EXPECT_EQ(&d, opened);
        EXPECT_EQ(d.EOrder.Text, FormatNumber(12));
        // Leaving the edit applies 0.9 to the dialog only. After Cancel the analyzer must still
        // have the 0.1 from the first round.
        d.EtStartDelay.UserType("0.9");
        d.EtStartDelay.UserExit();
        d.BCancel.UserClick();
    };
    x.SBSetup.UserClick();
    EXPECT_EQ(x.Measurement.tStartDelay, 0.1);
}

} // namespace
