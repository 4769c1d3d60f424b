/*
 * Keeps a waveform block on the bench without needing a window, and saves and restores its
 * settings as records. The constructor makes the block and registers the generator; after that,
 * SaveRecords and LoadRecord work directly on the block, with the window's placement handled by
 * the base class.
 */
#include "instruments/wavegen/WaveSource.h"

#include "core/ZvBenchTop.h"
#include "core/ZvUtils.h"
#include "platform/MessageBoxes.h"

#include <exception>
#include <ostream>

namespace {

// A free function, because its result goes to the base class constructor, which runs before this
// object's own members are set up.
ZvPlacement DesignPlacement() {
    ZvPlacement p;
    p.Width = WaveSource::DesignWidth;
    p.Height = WaveSource::DesignHeight;
    return p;
}

} // namespace

WaveSource::WaveSource(ZvBenchTop* bench, double dutyCycle, double phaseDeg, double offset,
                       double amplitude, double freqHz, int waveform, const char* name)
    : ZvInstrument(name ? name : "MainWaveGen", "WaveGen", DesignPlacement()),
      NameGiven(name != nullptr) {
    try {
        // The values go to ZvWave in the reverse of this constructor's order.
        Block = new ZvWave(bench, waveform, freqHz, amplitude, offset, phaseDeg, dutyCycle);
        bench->AddWaveGen(this);
    } catch (const std::exception&) {
        ShowFatal("Fault in TZvWaveGenF :: TZvWaveGenF");
    }
}

void WaveSource::SaveRecords(std::ostream& file) {
    const ZvWave& w = Wave();
    WriteWindowRecords(file, "Display", DisplayFields(Placement));
    WriteRecord(file, "Waveform", FormatRecordNumber(w.GetWaveform()));
    WriteRecord(file, "Amplitude", FormatRecordNumber(w.GetAmplitude()));
    WriteRecord(file, "FreqHz", FormatRecordNumber(w.GetFreqHz()));
    WriteRecord(file, "Offset", FormatRecordNumber(w.GetOffset()));
    WriteRecord(file, "PhaseDeg", FormatRecordNumber(w.GetPhaseDeg()));
    WriteRecord(file, "DutyCycle", FormatRecordNumber(w.GetDutyCycle()));
}

void WaveSource::LoadRecord(const ZvFields& fields, const std::string& line, bool loadSizes) {
    // Placement records skip the four-field check below, and loadSizes is handed on for
    // LoadPlacement to apply.
    if (fields.size() > 2 && fields[2] == "Display") {
        LoadPlacement(fields, line, loadSizes);
        return;
    }
    if (fields.size() != 4) {
        ShowError("Wrong number of entries in " + line);
        return;
    }
    const std::string& key = fields[2];
    const std::string& text = fields[3];
    ZvWave& w = Wave();
    if (key == "Waveform")
        w.SetWaveform(
            TruncateToInt(StrToNumberOr(text, w.GetWaveform()), 0, ZvWave::WaveformCount, 0));
    else if (key == "Amplitude")
        w.SetAmplitude(StrToNumberOr(text, w.GetAmplitude()));
    else if (key == "FreqHz")
        w.SetFreqHz(StrToNumberOr(text, w.GetFreqHz()));
    else if (key == "Offset")
        w.SetOffset(StrToNumberOr(text, w.GetOffset()));
    else if (key == "PhaseDeg")
        w.SetPhaseDeg(StrToNumberOr(text, w.GetPhaseDeg()));
    else if (key == "DutyCycle")
        w.SetDutyCycle(StrToNumberOr(text, w.GetDutyCycle()));
    else
        return;
    // Reached only after a known key has been applied; unknown keys, wrong field counts and
    // Display records have returned by then.
    EngineRecordLoaded(fields);
}
