// The meter's reading leaving the window as the command line's CSV: one header, one row.

#include "windows/meter/TZvMeterF.h"

#include "core/ZvVar.h"
#include "windows/PlotExport.h"

#include <ostream>

namespace {

const char* TypeName(ZvMeterType type) {
    switch (type) {
    case ZvMeterType::Rms:
        return "RMS";
    case ZvMeterType::Average:
        return "Average";
    case ZvMeterType::Harmonic:
        return "Harmonic";
    case ZvMeterType::Correlation:
        return "Correlation";
    }
    // Reached only by a value that is none of the enumerators above.
    return "";
}

} // namespace

void TZvMeterF::SetUpExportItems() {
    MIExportData.Caption = "Export Data...";
    MIExportData.OnClick = [this] { MIExportDataClick(); };
}

// Builds the header from the same choices as the row, so the columns match. A harmonic has two,
// reading and phase; other types have one.
void TZvMeterF::WriteReading(std::ostream& csv) const {
    const ZvVar* v = Measurement.Variable;
    const ZvMeterType type = Type();
    // A transfer or a correlation reads a ratio of two variables; everything else one
    // variable in its own units.
    const ZvVar* other = type == ZvMeterType::Correlation ? Measurement.CorrVariable
                         : Transfer()                     ? Measurement.XferVariable
                                                          : nullptr;
    // Without a variable both texts stay empty, and the prefix below then drops its blank too.
    std::string name = v ? v->Name : std::string();
    std::string units = v ? v->Units : std::string();
    if (other) {
        name += "/" + other->Name;
        // Equal units cancel and leave none; V over A becomes "V/A". For a transfer shown in dB
        // the line below replaces either result.
        units = units == other->Units ? std::string() : units + "/" + other->Units;
        if (Transfer() && UseDB()) units = "dB";
    }
    const std::string prefix = name.empty() ? std::string() : name + " ";
    csv << Label(prefix + TypeName(type), units);
    const bool harmonic = type == ZvMeterType::Harmonic;
    if (harmonic) csv << ',' << Label(prefix + "Phase", "deg");
    csv << '\n';
    WriteCsvNumber(csv, Measurement.Reading());
    // Tests the same flag as the header's second column; changing one without the other would
    // shift the row against its header.
    if (harmonic) {
        csv << ',';
        WriteCsvNumber(csv, Measurement.PhaseDegrees());
    }
    csv << '\n';
}

void TZvMeterF::MIExportDataClick() {
    SDExport.FileName = "*.csv";
    const std::string path = ChooseExportFile(SDExport);
    // An empty path means no file was chosen, and nothing is written.
    if (!path.empty()) WriteExportFile(path, [this](std::ostream& out) { WriteReading(out); });
}
