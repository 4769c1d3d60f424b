/*
 * Lets the user and the workbench records set the values of one waveform block, and shows what the
 * block holds. Button clicks, edited text and loaded records all end in the same six setters, each
 * of which writes to the block and then refreshes its control from the block. The block is
 * therefore the single store of the values, and the controls are only a view of it. The
 * constructor creates the block first, because filling the controls reads from it.
 */
#include "instruments/wavegen/TZvWaveGenF.h"

#include "core/WindowArrangement.h"
#include "core/ZvBenchTop.h"
#include "core/ZvUtils.h"
#include "platform/MessageBoxes.h"
#include "platform/Wiring.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <ostream>

namespace {

// The position in this table is the waveform number: the combo box index goes straight to the
// block, and the same number is written to the records. Reordering the names would mislabel
// waveforms, and a missing name would leave a null pointer at the end of the array.
const char* const WaveformNames[ZvWave::WaveformCount] = {
    "Sine",          "Square",    "Triangle", "Sawtooth",  "Pulse",
    "Bipolar Pulse", "Trapezoid", "S-Curve",  "DC (None)",
};

double NudgeUp(double v) {
    return NextHighestThisArray(v, NudgeSteps, NudgeStepCount);
}
double NudgeDown(double v) {
    return NextLowestThisArray(v, NudgeSteps, NudgeStepCount);
}

} // namespace

TZvWaveGenF::TZvWaveGenF(platform::Form* owner, double dutyCycle, double phaseDeg, double offset,
                         double amplitude, double freqHz, int waveform, const char* name,
                         ZvBenchTop* bench)
    : ZvInstrument(name ? name : "MainWaveGen"), Owner(owner) {
    try {
        // ZvWave takes these values in the reverse of this constructor's order. Five of them are
        // doubles, so a swapped pair would still compile.
        Wave = new ZvWave(bench, waveform, freqHz, amplitude, offset, phaseDeg, dutyCycle);
        // The generator is announced to the bench only once its block exists, so a throw from the
        // block's constructor leaves no entry behind.
        bench->AddWaveGen(this);
    } catch (const std::exception&) {
        ShowFatal("Fault in TZvWaveGenF :: TZvWaveGenF");
        // Leaving here skips ShowValues, which would read through Wave.
        return;
    }
    Window.Caption = name ? std::string("Waveform Generator--") + name : "Waveform Generator";
    Window.Width = WaveGenDesignWidth;
    Window.Height = WaveGenDesignHeight;
    // The waveform names must be in the combo box before ShowValues selects one of them by index.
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

// Reads back from the block, not from the constructor's arguments, so the window starts with the
// values the block really took.
void TZvWaveGenF::ShowValues() {
    CmBWaveform.SetItemIndex(Wave->GetWaveform());
    EFreqHz.SetText(FormatNumber(Wave->GetFreqHz()));
    EAmplitude.SetText(FormatNumber(Wave->GetAmplitude()));
    EOffset.SetText(FormatNumber(Wave->GetOffset()));
    EPhaseDeg.SetText(FormatNumber(Wave->GetPhaseDeg()));
    EDutyCycle.SetText(FormatNumber(Wave->GetDutyCycle()));
}

// The edit is filled from the getter and not from v, so if the block adjusts a value the user sees
// the adjusted one. The other numeric setters keep to the same pattern.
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

// Holds the index to the list: with nine items, -1 becomes 0 and 12 becomes 8.
void TZvWaveGenF::SetWaveform(int i) {
    const int count = static_cast<int>(CmBWaveform.Items.size());
    if (i < 0) i = 0;
    if (i >= count) i = count - 1;
    Wave->SetWaveform(i);
    CmBWaveform.SetItemIndex(Wave->GetWaveform());
}

void TZvWaveGenF::CmBWaveformChange() {
    SetWaveform(CmBWaveform.ItemIndex);
}

void TZvWaveGenF::CmBWaveformDblClick() {
    int next = Wave->GetWaveform() + 1;
    // Wraps from the last waveform to the first; SetWaveform by itself would stay at the last.
    SetWaveform(next >= static_cast<int>(CmBWaveform.Items.size()) ? 0 : next);
}

// Text that can't be read as a number falls back to the current frequency, and the setter then
// rewrites the edit, so the bad entry disappears. The other exit handlers work the same way.
void TZvWaveGenF::EFreqHzExit() {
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

// Frequency and amplitude move through the entries of the NudgeSteps table, so the size of a step
// depends on the present value; offset, phase and duty cycle add or subtract an amount instead.
void TZvWaveGenF::SBFreqDownClick() {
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

// The step is the size of the amplitude, so one click shifts the wave by its own amplitude. The
// absolute value keeps the buttons' directions when the amplitude is negative: at amplitude -2 and
// offset 1, down gives -1 and up gives 3. At zero amplitude the offset stays put.
void TZvWaveGenF::SBOffsetDownClick() {
    SetOffset(Wave->GetOffset() - std::fabs(Wave->GetAmplitude()));
}

void TZvWaveGenF::SBOffsetUpClick() {
    SetOffset(Wave->GetOffset() + std::fabs(Wave->GetAmplitude()));
}

// Eight clicks add up to a full turn. No range is applied here; the edit shows whatever the block
// keeps.
void TZvWaveGenF::SBPhaseDownClick() {
    SetPhaseDeg(Wave->GetPhaseDeg() - 45);
}
void TZvWaveGenF::SBPhaseUpClick() {
    SetPhaseDeg(Wave->GetPhaseDeg() + 45);
}
void TZvWaveGenF::SBDutyCycleDownClick() {
    SetDutyCycle(Wave->GetDutyCycle() - 10);
}
void TZvWaveGenF::SBDutyCycleUpClick() {
    SetDutyCycle(Wave->GetDutyCycle() + 10);
}
void TZvWaveGenF::BAmpSignClick() {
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
    return false;
}

// Each value line has four fields, such as WaveGen,MainWaveGen,Amplitude,2, and LoadRecord takes
// the key from the third and the value from the fourth. A key changed here must be changed there
// too.
void TZvWaveGenF::SaveRecords(std::ostream& file) {
    const std::string head = "WaveGen," + Name + ",";
    file << AppendLineEnd(head + "Display," + DisplayFields());
    file << AppendLineEnd(head + "Waveform," + FormatRecordNumber(Wave->GetWaveform()));
    file << AppendLineEnd(head + "Amplitude," + FormatRecordNumber(Wave->GetAmplitude()));
    file << AppendLineEnd(head + "FreqHz," + FormatRecordNumber(Wave->GetFreqHz()));
    file << AppendLineEnd(head + "Offset," + FormatRecordNumber(Wave->GetOffset()));
    file << AppendLineEnd(head + "PhaseDeg," + FormatRecordNumber(Wave->GetPhaseDeg()));
    file << AppendLineEnd(head + "DutyCycle," + FormatRecordNumber(Wave->GetDutyCycle()));
}

// The record type and the generator name in the first two fields are not compared here, so the
// caller must already have chosen the right instrument.
void TZvWaveGenF::LoadRecord(const ZvFields& fields, const std::string& line, bool loadSizes) {
    // Display records are handled before the field count is checked, since the rule of exactly
    // four fields is meant for single values.
    if (fields.size() > 2 && fields[2] == "Display") {
        if (!loadSizes) return;
        LoadDisplayFields(fields, line);
        return;
    }
    if (fields.size() != 4) {
        ShowError("Wrong number of entries in " + line);
        return;
    }
    const std::string& key = fields[2];
    const std::string& text = fields[3];
    // An unknown key is passed over without a message, and an unreadable number keeps the present
    // value.
    if (key == "Waveform") {
        // The upper limit is the count, one past the last index; SetWaveform brings that down to
        // the last waveform.
        SetWaveform(
            TruncateToInt(StrToNumberOr(text, Wave->GetWaveform()), 0, ZvWave::WaveformCount, 0));
    } else if (key == "Amplitude") {
        SetAmplitude(StrToNumberOr(text, Wave->GetAmplitude()));
    } else if (key == "FreqHz") {
        SetFreqHz(StrToNumberOr(text, Wave->GetFreqHz()));
    } else if (key == "Offset") {
        SetOffset(StrToNumberOr(text, Wave->GetOffset()));
    } else if (key == "PhaseDeg") {
        SetPhaseDeg(StrToNumberOr(text, Wave->GetPhaseDeg()));
    } else if (key == "DutyCycle") {
        SetDutyCycle(StrToNumberOr(text, Wave->GetDutyCycle()));
    }
}
