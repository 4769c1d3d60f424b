/*
 * Plays a user at the generator window and checks that the wave's values, the texts in the boxes
 * and the messages shown agree. Each window is built on a wave source that sits on the model's
 * bench, and it works directly on that source's wave, so a change from either side is visible
 * through the other. Messages land in a recording sink, which lets a test ask for one exact text
 * or for silence. The output itself moves only when the solver runs. Windows have to go before the
 * model that holds their source.
 */
#include "core/ZvUtils.h"
#include "support/RecordingSink.h"
#include "support/TestModel.h"
#include "windows/wavegen/TZvWaveGenF.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A generator as the models create it: duty 50 %, phase 0, offset 0, amplitude 1, 50 Hz,
// "Square", with its window.
class WaveGenControls : public ::testing::Test {
protected:
    // Declared first, so it is built before the model and destroyed after it.
    RecordingSink Sink;
    TestModel Model;
    // The bench owns the source, so it is never deleted here. The null name is what makes the
    // window call itself "MainWaveGen".
    WaveSource* Source = new WaveSource(Model.Bench, 50, 0, 0, 1, 50, 1, nullptr);
    // Goes before the model and its source.
    std::unique_ptr<TZvWaveGenF> Owned = std::make_unique<TZvWaveGenF>(*Source, nullptr);
    // A short way to the window; Owned keeps it alive for the whole test.
    TZvWaveGenF* Gen = Owned.get();
};

TEST_F(WaveGenControls, ConstructionShowsTheBlocksValues) {
    EXPECT_EQ(Gen->Name, "MainWaveGen");
    EXPECT_EQ(Gen->Window.Caption, "Waveform Generator");
    EXPECT_EQ(Gen->Window.Left, 0);
    EXPECT_EQ(Gen->Window.Top, 0);
    EXPECT_EQ(Gen->Window.Width, 636);
    EXPECT_EQ(Gen->Window.Height, 85);
    EXPECT_FALSE(Gen->Window.Visible);
    // The link runs both ways: the source knows its window, and the window points at the source's
    // own wave rather than at a copy.
    EXPECT_EQ(Source->AttachedWindow(), Gen);
    EXPECT_EQ(Gen->Wave, &Source->Wave());

    // The order of the list is part of the contract, because an entry's index is the waveform
    // number: Square is 1 and DC is 8.
    EXPECT_EQ(Gen->CmBWaveform.Items,
              (std::vector<std::string>{"Sine", "Square", "Triangle", "Sawtooth", "Pulse",
                                        "Bipolar Pulse", "Trapezoid", "S-Curve", "DC (None)"}));
    EXPECT_EQ(Gen->CmBWaveform.ItemIndex, 1);
    EXPECT_EQ(Gen->CmBWaveform.Hint, "Select waveform type");
    // Numbers are shown right-aligned in eight characters, so 50 has six spaces before it.
    EXPECT_EQ(Gen->EFreqHz.Text, "      50");
    EXPECT_EQ(Gen->EAmplitude.Text, "       1");
    EXPECT_EQ(Gen->EOffset.Text, "       0");
    EXPECT_EQ(Gen->EPhaseDeg.Text, "       0");
    EXPECT_EQ(Gen->EDutyCycle.Text, "      50");
    EXPECT_EQ(Gen->LFreqHz.Caption, "Frequency (Hz)");
    EXPECT_EQ(Gen->LDutyCycle.Caption, "Duty Cycle (%)");
    EXPECT_EQ(Gen->SBFreqUp.Caption, ">");
    EXPECT_EQ(Gen->SBFreqDown.Caption, "<");
    EXPECT_EQ(Gen->BPhase.Caption, "+/-");
    EXPECT_TRUE(Sink.Boxes.empty());
}

TEST_F(WaveGenControls, NamedGeneratorCarriesItsNameInTheCaption) {
    // This second source joins the one from the fixture on the same bench, which takes ownership
    // of it.
    auto* source = new WaveSource(Model.Bench, 50, 0, 0, 1, 50, 1, "Disturbance Source");
    TZvWaveGenF named(*source, nullptr);
    EXPECT_EQ(named.Name, "Disturbance Source");
    EXPECT_EQ(named.Window.Caption, "Waveform Generator--Disturbance Source");
}

// Models set their generators on the block, before any window exists; the window shows that,
// and where the source was placed.
TEST_F(WaveGenControls, WindowShowsWhatWasSetBeforeIt) {
    auto* source = new WaveSource(Model.Bench, 50, 0, 0, 1, 50, 1, "Command Source");
    ZvWave& w = source->Wave();
    // The values go straight into the wave while no window is attached, so the window can know
    // them only by reading them when it is built.
    w.SetWaveform(ZvWave::Trapezoid);
    w.SetFreqHz(10);
    w.SetAmplitude(-2.5);
    w.SetOffset(0.5);
    w.SetPhaseDeg(90);
    w.SetDutyCycle(30);
    // The order is state, left, top, width and height, unlike the saved Display record, which puts
    // the height first.
    source->Placement = {platform::WindowState::Normal, 12, 600, 640, 90};
    TZvWaveGenF gen(*source, nullptr);
    EXPECT_EQ(gen.CmBWaveform.ItemIndex, ZvWave::Trapezoid);
    EXPECT_EQ(gen.CmBWaveform.Text, "Trapezoid");
    EXPECT_EQ(gen.EFreqHz.Text, "      10");
    EXPECT_EQ(gen.EAmplitude.Text, "    -2.5");
    EXPECT_EQ(gen.EOffset.Text, "     0.5");
    EXPECT_EQ(gen.EPhaseDeg.Text, "      90");
    EXPECT_EQ(gen.EDutyCycle.Text, "      30");
    EXPECT_EQ(gen.Window.Left, 12);
    EXPECT_EQ(gen.Window.Top, 600);
    EXPECT_EQ(gen.Window.Width, 640);
    EXPECT_EQ(gen.Window.Height, 90);
}

TEST_F(WaveGenControls, ButtonsStepTheirValue) {
    struct Case {
        const char* Name;
        // Sets the starting values. The cases share one window, so it must set whatever the step
        // depends on.
        std::function<void(TZvWaveGenF&)> Prepare;
        // Member pointers let the table name a button and a box before the loop applies them to
        // the fixture's window.
        platform::Button TZvWaveGenF::*Button;
        std::function<double(const TZvWaveGenF&)> Value;
        platform::Edit TZvWaveGenF::*Box;
        double Expected;
    };
    auto amplitude = [](const TZvWaveGenF& g) { return g.GetAmplitude(); };
    auto freq = [](const TZvWaveGenF& g) { return g.GetFreqHz(); };
    auto offset = [](const TZvWaveGenF& g) { return g.GetOffset(); };
    auto phase = [](const TZvWaveGenF& g) { return g.GetPhaseDeg(); };
    auto duty = [](const TZvWaveGenF& g) { return g.GetDutyCycle(); };
    using G = TZvWaveGenF;
    // Amplitude and frequency step by a factor: 10 goes up to 12 and down to 8.5, a negative value
    // keeps its sign, and 0 stays 0. Phase moves by 45 degrees and duty by 10, but only duty is
    // clamped, to 0 and 100. The sign buttons negate their value.
    const Case cases[] = {
        {"amplitude -10 up", [](G& g) { g.SetAmplitude(-10); }, &G::SBAmplitudeUp, amplitude,
         &G::EAmplitude, -12},
        {"amplitude -10 down", [](G& g) { g.SetAmplitude(-10); }, &G::SBAmplitudeDown, amplitude,
         &G::EAmplitude, -8.5},
        {"amplitude 0 up", [](G& g) { g.SetAmplitude(0); }, &G::SBAmplitudeUp, amplitude,
         &G::EAmplitude, 0},
        {"amplitude 0 down", [](G& g) { g.SetAmplitude(0); }, &G::SBAmplitudeDown, amplitude,
         &G::EAmplitude, 0},
        {"frequency 10 up", [](G& g) { g.SetFreqHz(10); }, &G::SBFreqUp, freq, &G::EFreqHz, 12},
        {"frequency 10 down", [](G& g) { g.SetFreqHz(10); }, &G::SBFreqDown, freq, &G::EFreqHz,
         8.5},
        {"frequency 0 up", [](G& g) { g.SetFreqHz(0); }, &G::SBFreqUp, freq, &G::EFreqHz, 0},
        {"offset up by |amplitude|",
         [](G& g) {
             // The step is the size of the amplitude without its sign, so -2 still moves the
             // offset up, from 1 to 3.
             g.SetOffset(1);
             g.SetAmplitude(-2);
         },
         &G::SBOffsetUp, offset, &G::EOffset, 3},
        {"offset down by |amplitude|",
         [](G& g) {
             // Down with the same amplitude: 1 less 2 gives -1.
             g.SetOffset(1);
             g.SetAmplitude(-2);
         },
         &G::SBOffsetDown, offset, &G::EOffset, -1},
        {"offset with amplitude 0",
         [](G& g) {
             // An amplitude of 0 makes the step 0, so the button leaves the offset at 1.
             g.SetOffset(1);
             g.SetAmplitude(0);
         },
         &G::SBOffsetUp, offset, &G::EOffset, 1},
        {"phase up, not wrapped", [](G& g) { g.SetPhaseDeg(350); }, &G::SBPhaseUp, phase,
         &G::EPhaseDeg, 395},
        {"phase down", [](G& g) { g.SetPhaseDeg(0); }, &G::SBPhaseDown, phase, &G::EPhaseDeg, -45},
        {"duty up, clamped", [](G& g) { g.SetDutyCycle(95); }, &G::SBDutyCycleUp, duty,
         &G::EDutyCycle, 100},
        {"duty down, clamped", [](G& g) { g.SetDutyCycle(5); }, &G::SBDutyCycleDown, duty,
         &G::EDutyCycle, 0},
        {"duty down", [](G& g) { g.SetDutyCycle(50); }, &G::SBDutyCycleDown, duty, &G::EDutyCycle,
         40},
        {"amplitude sign", [](G& g) { g.SetAmplitude(3); }, &G::BAmpSign, amplitude, &G::EAmplitude,
         -3},
        {"offset sign", [](G& g) { g.SetOffset(-4); }, &G::BOffsetSign, offset, &G::EOffset, 4},
        {"phase sign", [](G& g) { g.SetPhaseDeg(30); }, &G::BPhase, phase, &G::EPhaseDeg, -30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Prepare(*Gen);
        (Gen->*c.Button).UserClick();
        // The tolerance allows for rounding in the multiplied steps; the box is compared as
        // formatted text.
        EXPECT_NEAR(c.Value(*Gen), c.Expected, 1e-12);
        EXPECT_EQ((Gen->*c.Box).Text, FormatNumber(c.Expected));
    }
    EXPECT_TRUE(Sink.Boxes.empty());
}

TEST_F(WaveGenControls, TypedValuesApplyOnExitOrEnter) {
    // The clamped value is written back, so the box shows 100 and not the 250 that was typed.
    Gen->EDutyCycle.UserType("250");
    Gen->EDutyCycle.UserExit();
    EXPECT_EQ(Gen->GetDutyCycle(), 100);
    EXPECT_EQ(Gen->EDutyCycle.Text, "     100");

    // A negative frequency loses its sign, in the value and in the box.
    Gen->EFreqHz.UserType("-7.5");
    Gen->EFreqHz.UserEnter();
    EXPECT_EQ(Gen->GetFreqHz(), 7.5);
    EXPECT_EQ(Gen->EFreqHz.Text, "     7.5");

    // Phase is neither wrapped nor limited, so -400 is kept as typed.
    Gen->EPhaseDeg.UserType("-400");
    Gen->EPhaseDeg.UserExit();
    EXPECT_EQ(Gen->GetPhaseDeg(), -400);

    // Blanks around a number do not make it unreadable.
    Gen->EOffset.UserType(" 0.25 ");
    Gen->EOffset.UserEnter();
    EXPECT_EQ(Gen->GetOffset(), 0.25);
    EXPECT_TRUE(Sink.Boxes.empty());
}

TEST_F(WaveGenControls, UnreadableTextKeepsTheValue) {
    // A value other than the initial 1, so that keeping it can be told from a reset.
    Gen->SetAmplitude(2.5);
    Gen->EAmplitude.UserType("abc");
    // Leaving the box starts the conversion. When it fails, the box goes back to the value still
    // in force.
    Gen->EAmplitude.UserExit();
    ASSERT_EQ(Sink.Boxes.size(), 1u);
    EXPECT_EQ(Sink.Boxes[0].Title, "Message Box");
    EXPECT_EQ(Sink.Boxes[0].Text, "Cannot convert \"abc\" to a Number");
    EXPECT_EQ(Gen->GetAmplitude(), 2.5);
    EXPECT_EQ(Gen->EAmplitude.Text, "     2.5");
}

TEST_F(WaveGenControls, WaveformList) {
    Gen->CmBWaveform.UserSelect(6);
    EXPECT_EQ(Gen->GetWaveform(), 6);

    // From the last entry a double click steps on to the first, 8 to 0, and the next one to 1.
    Gen->SetWaveform(8);
    // The handler is called directly here; that the list's event reaches it is tested separately
    // at the end.
    Gen->CmBWaveformDblClick();
    EXPECT_EQ(Gen->GetWaveform(), 0);
    EXPECT_EQ(Gen->CmBWaveform.Text, "Sine");
    Gen->CmBWaveformDblClick();
    EXPECT_EQ(Gen->GetWaveform(), 1);

    // Numbers outside the list are brought to its nearest end: -3 becomes 0 and 9 becomes 8.
    Gen->SetWaveform(-3);
    EXPECT_EQ(Gen->GetWaveform(), 0);
    Gen->SetWaveform(9);
    EXPECT_EQ(Gen->GetWaveform(), 8);
    EXPECT_EQ(Gen->CmBWaveform.ItemIndex, 8);
    EXPECT_EQ(Gen->CmBWaveform.Text, "DC (None)");
}

TEST_F(WaveGenControls, CannotBeClosed) {
    // The refusal is the returned false; the message only tells the user about it.
    EXPECT_FALSE(Gen->FormCloseQuery());
    ASSERT_EQ(Sink.Boxes.size(), 1u);
    EXPECT_EQ(Sink.Boxes[0].Title, "Note");
    EXPECT_EQ(Sink.Boxes[0].Text, "Waveform Generator cannot be closed.");
}

TEST_F(WaveGenControls, OutputFollowsTheBlockThroughTheSolver) {
    // With DC the output is the offset alone, so the expected 3 does not depend on time.
    Gen->SetWaveform(ZvWave::DC);
    Gen->SetOffset(3);
    // Setting a value does not touch the output, which waits for the solver's next run.
    EXPECT_EQ(Gen->Output(), 0.0);
    Model.Solver->RunUntil(1e-5);
    EXPECT_EQ(Gen->Output(), 3.0);

    Gen->SetWaveform(ZvWave::Square);
    Gen->SetOffset(0);
    Gen->SetAmplitude(10);
    // At 10 Hz a period lasts 0.1 s. With duty 50 and phase 0 the square wave is low from 0.05 s
    // on, so at 0.07 s it gives minus the amplitude.
    Gen->SetFreqHz(10);
    // Second half of the period.
    Model.Solver->RunUntil(0.07);
    EXPECT_EQ(Gen->Output(), -10.0);
}

TEST_F(WaveGenControls, ShownAndHiddenAsAnInstrumentWindow) {
    // Called through the base class, the way code that does not know the generator would do it.
    ZvInstrumentWindow& window = *Gen;
    window.ShowInstrument();
    EXPECT_TRUE(Gen->Window.Visible);
    window.HideInstrument();
    EXPECT_FALSE(Gen->Window.Visible);
}

} // namespace

TEST(WaveGenEvents, DoubleClickAndCloseRequestReachTheirHandlers) {
    // Events are raised on the controls here instead of calling the handlers, which proves that
    // the two are connected.
    RecordingSink sink;
    TestModel model;
    // The bench owns its generator.
    TZvWaveGenF gen(*new WaveSource(model.Bench, 50, 0, 0, 1, 50, 1, nullptr), nullptr);
    const int before = gen.GetWaveform();
    gen.CmBWaveform.UserDoubleClick();
    EXPECT_NE(gen.GetWaveform(), before);
    // The window is shown first, so that the request to close comes from an open window.
    gen.Window.Show();
    EXPECT_FALSE(gen.Window.UserClose());
    EXPECT_EQ(sink.Last(), "Waveform Generator cannot be closed.");
}
