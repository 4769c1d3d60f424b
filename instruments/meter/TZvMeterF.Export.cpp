// The meter's reading leaving the window as the command line's CSV: one header, one row.

#include "instruments/meter/TZvMeterF.h"

#include "instruments/PlotExport.h"

#include <ostream>

namespace {

const char* TypeName(ZvMeterType type) {
    switch (type) {
    case ZvMeterType::Rms: return "RMS";
    case ZvMeterType::Average: return "Average";
    case ZvMeterType::Harmonic: return "Harmonic";
    case ZvMeterType::Correlation: return "Correlation";
    }
    return "";
}

std::string Header(const std::string& name, const std::string& units) {
    return units.empty() ? name : name + " (" + units + ")";
}

} // namespace

void TZvMeterF::SetUpExportItems() {
    MIExportData.Caption = "Export Data...";
    MIExportData.OnClick = [this] { MIExportDataClick(); };
}

void TZvMeterF::WriteReading(std::ostream& csv) const {
    const std::string name = Window.Caption.empty()
                                 ? std::string(TypeName(Type()))
                                 : Window.Caption + " " + TypeName(Type());
    // The window shows a ratio of equal units as "(Unitless)"; a transfer read in decibels is
    // in dB whatever the units of its ratio.
    std::string units = EUnits.Text == "(Unitless)" ? std::string() : EUnits.Text;
    if (Transfer() && UseDB()) units = "dB";
    csv << Header(name, units);
    const bool harmonic = Type() == ZvMeterType::Harmonic;
    if (harmonic)
        csv << ',' << Header(Window.Caption.empty() ? "Phase" : Window.Caption + " Phase", "deg");
    csv << '\n';
    WriteCsvNumber(csv, Measurement.Reading());
    if (harmonic) {
        csv << ',';
        WriteCsvNumber(csv, Measurement.PhaseDegrees());
    }
    csv << '\n';
}

void TZvMeterF::MIExportDataClick() {
    SDExport.FileName = "*.csv";
    const std::string path = ChooseExportFile(SDExport);
    if (!path.empty()) WriteExportFile(path, [this](std::ostream& out) { WriteReading(out); });
}
