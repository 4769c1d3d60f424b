/*
 * Edits the settings of a WaveSource's wave through a window of text boxes, nudge buttons and a
 * waveform list. Handlers work out a new value from the box text or from the wave's present value
 * and hand it to a setter. The setter stores it in the wave, reads it back and shows what the wave
 * now holds, so the wave stays the one authority and the controls only mirror it. Records loaded
 * elsewhere reach the controls through EngineRecordLoaded and ShowValues, which read the wave
 * without changing it.
 */
#include "windows/wavegen/TZvWaveGenF.h"

#include "core/ZvUtils.h"
#include "platform/MessageBoxes.h"
#include "platform/Wiring.h"

#include <cmath>

namespace {

// The position in this table is the waveform number handed to and from the wave, so the order must
// follow the wave's numbering. A count raised without a name added here would leave a null entry.
const char* const WaveformNames[ZvWave::WaveformCount] = {
    "Sine",          "Square",    "Triangle", "Sawtooth",  "Pulse",
    "Bipolar Pulse", "Trapezoid", "S-Curve",  "DC (None)",
};

// Steps to the neighbouring entry of the shared NudgeSteps table rather than by a fixed amount.
double NudgeUp(double v) {
    return NextHighestThisArray(v, NudgeSteps, NudgeStepCount);
}
double NudgeDown(double v) {
    return NextLowestThisArray(v, NudgeSteps, NudgeStepCount);
}

} // namespace

TZvWaveGenF::TZvWaveGenF(WaveSource& source, platform::Form* owner)
    : ZvInstrumentWindow(source), Source(source), Wave(&source.Wave()), Owner(owner) {
    Window.Caption =
        source.Named() ? "Waveform Generator--" + source.Name : std::string("Waveform Generator");
    // The controls are set up before the values are shown, because the waveform list needs its
    // items before one can be selected.
    SetUpControls();
    ShowValues();
}

void TZvWaveGenF::SetUpControls() {
    LWaveform.Caption = "Waveform";
    CmBWaveform.Items.assign(WaveformNames, WaveformNames + ZvWave::WaveformCount);
    CmBWaveform.Hint = "Select waveform type";
    LFreqHz.Caption = "Frequency (Hz)";
    LAmplitude.Caption = "Amplitude";
    LOffset.Caption = "Offset";
    LPhaseDeg.Caption = "Phase (Deg)";
    LDutyCycle.Caption = "Duty Cycle (%)";
    for (platform::Button* b :
         {&SBFreqDown, &SBAmplitudeDown, &SBOffsetDown, &SBPhaseDown, &SBDutyCycleDown})
        b->SetCaption("<");
    for (platform::Button* b : {&SBFreqUp, &SBAmplitudeUp, &SBOffsetUp, &SBPhaseUp, &SBDutyCycleUp})
        b->SetCaption(">");
    for (platform::Button* b : {&BAmpSign, &BOffsetSign, &BPhase})
        b->SetCaption("+/-");

    CmBWaveform.OnChange = [this] { CmBWaveformChange(); };
    CmBWaveform.OnDoubleClick = [this] { CmBWaveformDblClick(); };
    Window.OnCloseQuery = [this] { return FormCloseQuery(); };
    // The text boxes share one wiring: leaving a box or pressing Enter in it runs the same
    // handler, so typed text is applied either way.
    platform::OnExitOrEnter(this, {{EFreqHz, &TZvWaveGenF::EFreqHzExit},
                                   {EAmplitude, &TZvWaveGenF::EAmplitudeExit},
                                   {EOffset, &TZvWaveGenF::EOffsetExit},
                                   {EPhaseDeg, &TZvWaveGenF::EPhaseDegExit},
                                   {EDutyCycle, &TZvWaveGenF::EDutyCycleExit}});
    platform::OnClicks<platform::Button>(this,
                                         {{SBFreqDown, &TZvWaveGenF::SBFreqDownClick},
                                          {SBFreqUp, &TZvWaveGenF::SBFreqUpClick},
                                          {SBAmplitudeDown, &TZvWaveGenF::SBAmplitudeDownClick},
                                          {SBAmplitudeUp, &TZvWaveGenF::SBAmplitudeUpClick},
                                          {SBOffsetDown, &TZvWaveGenF::SBOffsetDownClick},
                                          {SBOffsetUp, &TZvWaveGenF::SBOffsetUpClick},
                                          {SBPhaseDown, &TZvWaveGenF::SBPhaseDownClick},
                                          {SBPhaseUp, &TZvWaveGenF::SBPhaseUpClick},
                                          {SBDutyCycleDown, &TZvWaveGenF::SBDutyCycleDownClick},
                                          {SBDutyCycleUp, &TZvWaveGenF::SBDutyCycleUpClick},
                                          {BAmpSign, &TZvWaveGenF::BAmpSignClick},
                                          {BOffsetSign, &TZvWaveGenF::BOffsetSignClick},
                                          {BPhase, &TZvWaveGenF::BPhaseClick}});
}

// Refreshes the control whose record key matches, or all of them when key is empty. An unknown key
// changes nothing.
void TZvWaveGenF::ShowValues(const std::string& key) {
    const bool all = key.empty();
    if (all || key == "Waveform") CmBWaveform.SetItemIndex(Wave->GetWaveform());
    const struct {
        const char* Key;
        platform::Edit* Box;
        double Value;
    } edits[] = {{"FreqHz", &EFreqHz, Wave->GetFreqHz()},
                 {"Amplitude", &EAmplitude, Wave->GetAmplitude()},
                 {"Offset", &EOffset, Wave->GetOffset()},
                 {"PhaseDeg", &EPhaseDeg, Wave->GetPhaseDeg()},
                 {"DutyCycle", &EDutyCycle, Wave->GetDutyCycle()}};
    // One record leaves the other boxes alone: one may hold text still being typed.
    for (const auto& e : edits)
        if (all || key == e.Key) e.Box->SetText(FormatNumber(e.Value));
}

void TZvWaveGenF::EngineRecordLoaded(const ZvFields& fields) {
    // The third field names the setting that changed; a record too short to have one refreshes
    // every control.
    ShowValues(fields.size() > 2 ? fields[2] : std::string());
}

// This and the setters below show the value read back from the wave, not the argument, so any
// adjustment the wave makes is visible at once.
void TZvWaveGenF::SetAmplitude(double v) {
    Wave->SetAmplitude(v);
    EAmplitude.SetText(FormatNumber(Wave->GetAmplitude()));
}

void TZvWaveGenF::SetFreqHz(double v) {
    Wave->SetFreqHz(v);
    EFreqHz.SetText(FormatNumber(Wave->GetFreqHz()));
}

void TZvWaveGenF::SetOffset(double v) {
    Wave->SetOffset(v);
    EOffset.SetText(FormatNumber(Wave->GetOffset()));
}

void TZvWaveGenF::SetPhaseDeg(double v) {
    Wave->SetPhaseDeg(v);
    EPhaseDeg.SetText(FormatNumber(Wave->GetPhaseDeg()));
}

void TZvWaveGenF::SetDutyCycle(double v) {
    Wave->SetDutyCycle(v);
    EDutyCycle.SetText(FormatNumber(Wave->GetDutyCycle()));
}

void TZvWaveGenF::SetWaveform(int i) {
    // The block keeps i within its waveforms, the ones the list shows.
    Wave->SetWaveform(i);
    CmBWaveform.SetItemIndex(Wave->GetWaveform());
}

void TZvWaveGenF::CmBWaveformChange() {
    SetWaveform(CmBWaveform.ItemIndex);
}

void TZvWaveGenF::CmBWaveformDblClick() {
    // Steps to the next waveform and wraps after the last: with nine items, index 8 gives 9, which
    // becomes 0.
    int next = Wave->GetWaveform() + 1;
    SetWaveform(next >= static_cast<int>(CmBWaveform.Items.size()) ? 0 : next);
}

void TZvWaveGenF::EFreqHzExit() {
    // Text that is not a number falls back to the present frequency, and the setter then writes
    // that over the bad text. The other exit handlers do the same with their own values.
    SetFreqHz(StrToNumberOr(EFreqHz.Text, Wave->GetFreqHz()));
}

void TZvWaveGenF::EAmplitudeExit() {
    SetAmplitude(StrToNumberOr(EAmplitude.Text, Wave->GetAmplitude()));
}

void TZvWaveGenF::EOffsetExit() {
    SetOffset(StrToNumberOr(EOffset.Text, Wave->GetOffset()));
}

void TZvWaveGenF::EPhaseDegExit() {
    SetPhaseDeg(StrToNumberOr(EPhaseDeg.Text, Wave->GetPhaseDeg()));
}

void TZvWaveGenF::EDutyCycleExit() {
    SetDutyCycle(StrToNumberOr(EDutyCycle.Text, Wave->GetDutyCycle()));
}

void TZvWaveGenF::SBFreqDownClick() {
    // Nudges start from the wave's value, not from the box, so text not yet applied plays no part
    // in the step.
    SetFreqHz(NudgeDown(Wave->GetFreqHz()));
}
void TZvWaveGenF::SBFreqUpClick() {
    SetFreqHz(NudgeUp(Wave->GetFreqHz()));
}
void TZvWaveGenF::SBAmplitudeDownClick() {
    SetAmplitude(NudgeDown(Wave->GetAmplitude()));
}
void TZvWaveGenF::SBAmplitudeUpClick() {
    SetAmplitude(NudgeUp(Wave->GetAmplitude()));
}

void TZvWaveGenF::SBOffsetDownClick() {
    // The offset moves by the size of the amplitude: amplitude -2 and offset 1 go down to -1 or up
    // to 3. The absolute value keeps the buttons' directions when the amplitude is negative, and a
    // zero amplitude gives no step.
    SetOffset(Wave->GetOffset() - std::fabs(Wave->GetAmplitude()));
}

void TZvWaveGenF::SBOffsetUpClick() {
    SetOffset(Wave->GetOffset() + std::fabs(Wave->GetAmplitude()));
}

void TZvWaveGenF::SBPhaseDownClick() {
    // Phase moves in steps of 45 degrees. No wrapping is done here; the box shows whatever phase
    // the wave reports afterwards.
    SetPhaseDeg(Wave->GetPhaseDeg() - 45);
}
void TZvWaveGenF::SBPhaseUpClick() {
    SetPhaseDeg(Wave->GetPhaseDeg() + 45);
}
void TZvWaveGenF::SBDutyCycleDownClick() {
    // Duty cycle moves by 10 percentage points, so 50 becomes 40. No range is checked here, so any
    // limit has to come from the wave.
    SetDutyCycle(Wave->GetDutyCycle() - 10);
}
void TZvWaveGenF::SBDutyCycleUpClick() {
    SetDutyCycle(Wave->GetDutyCycle() + 10);
}
void TZvWaveGenF::BAmpSignClick() {
    // The sign buttons negate the stored value and go through the setter, so the box follows; a
    // second click restores the value if the wave keeps both signs unchanged.
    SetAmplitude(-Wave->GetAmplitude());
}
void TZvWaveGenF::BOffsetSignClick() {
    SetOffset(-Wave->GetOffset());
}
void TZvWaveGenF::BPhaseClick() {
    SetPhaseDeg(-Wave->GetPhaseDeg());
}

bool TZvWaveGenF::FormCloseQuery() {
    ShowNote("Waveform Generator cannot be closed.");
    // Returning false refuses the close, so the user gets the note and the window stays.
    return false;
}
