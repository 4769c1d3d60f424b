// The analyzer's curves leaving the window as data: what is plotted, in the command line's CSV
// conventions, through the one safe write.

#include "instruments/xfer/TZvXferF.h"

#include "core/ZvUtils.h"
#include "platform/MessageBoxes.h"
#include "platform/SafeWrite.h"

#include <filesystem>
#include <ostream>
#include <system_error>
#include <vector>

namespace {

// As the command line writes numbers.
void WriteNumber(std::ostream& out, double v) {
    char text[MaxShortestChars];
    out.write(text, WriteShortest(v, text) - text);
}

} // namespace

void TZvXferF::WriteShownCurves(std::ostream& csv) {
    std::vector<int> slots;
    for (int slot = 0; slot < SlotCount; ++slot)
        if (TraceBox(slot).Checked &&
            (slot != 0 || Measurement.MeasureState == XferMeasurement::Complete))
            slots.push_back(slot);
    csv << "Hz";
    for (int slot : slots) {
        // A memory is named with the constants it was taken with where they differ.
        const std::string label = CurveLabel(slot);
        const std::string name =
            label.empty() ? CurveName(slot) : std::string(CurveName(slot)) + " [" + label + "]";
        csv << ',' << name << " Gain (dB)," << name << " Phase (deg)";
        if (Measurement.Averaged(slot)) csv << ',' << name << " Coherence";
    }
    csv << '\n';
    for (int k = 1; k <= Measurement.BinCount(); ++k) {
        const double f = Measurement.BinFrequency(k);
        if (f < FreqMin) continue;
        if (f > FreqMax) break;
        WriteNumber(csv, f);
        for (int slot : slots) {
            csv << ',';
            WriteNumber(csv, Measurement.BinGain(slot, k));
            csv << ',';
            WriteNumber(csv, Measurement.BinPhase(slot, k));
            if (Measurement.Averaged(slot)) {
                csv << ',';
                WriteNumber(csv, Measurement.BinCoherence(slot, k));
            }
        }
        csv << '\n';
    }
}

void TZvXferF::MIExportDataClick() {
    SDExport.FileName = "*.csv";
    if (!platform::CurrentHost().RunSaveDialog(SDExport)) return;
    const std::string path = SDExport.FileName;
    std::error_code ec;
    if (std::filesystem::exists(path, ec) &&
        platform::CurrentMessageSink().Show("File Exsits", path + " already exists. Overwrite?",
                                            ZvButtons::OkCancel) != ZvAnswer::Ok)
        return;
    platform::SafeWriterStream file(path);
    std::string error = file.Writer().Error();
    if (error.empty()) {
        WriteShownCurves(file);
        if (!file.flush()) error = platform::StreamError(file);
    }
    if (error.empty()) error = file.Writer().Commit();
    if (!error.empty()) ShowError("Cannot write " + path + ": " + error);
}
