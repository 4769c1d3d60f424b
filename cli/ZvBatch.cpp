#include "cli/ZvBatch.h"

#include "app/TZvControlPanelF.h"

#include "core/ZvModel.h"
#include "core/ZvUtils.h"
#include "instruments/xfer/TZvXferF.h"
#include "platform/MessageBoxes.h"

#include <charconv>
#include <ostream>

namespace batch {

bool SelectVariables(const ZvModel& model, const std::vector<std::string>& names,
                     std::vector<ZvVar*>& vars) {
    vars.clear();
    const ZvVarVector& all = model.Bench->Vars;
    if (names.empty()) {
        for (ZvVar* v : all)
            if (!v->Internal) vars.push_back(v);
        return true;
    }
    for (const std::string& name : names) {
        ZvVar* found = nullptr;
        for (ZvVar* v : all)
            if (!v->Internal && v->Name == name) {
                found = v;
                break;
            }
        if (!found) {
            ShowError("Variable " + name + " not found.");
            return false;
        }
        vars.push_back(found);
    }
    return true;
}

bool SetConstant(ZvModel& model, const std::string& assignment) {
    std::size_t eq = assignment.find('=');
    if (eq == std::string::npos) {
        ShowError("Cannot set \"" + assignment + "\": expected NAME=TEXT");
        return false;
    }
    std::string name = assignment.substr(0, eq);
    ZvConst* c = model.Bench->Consts.FindByName(name);
    if (!c) {
        ShowError("Constant " + name + " not found.");
        return false;
    }
    platform::CountingSink sink;
    model.Bench->SetConstantFromText(*c, assignment.substr(eq + 1));
    return sink.Count == 0;
}

std::string FormatValue(double v) {
    char buffer[40];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 17);
    return std::string(buffer, result.ptr);
}

namespace {
void WriteHeader(const std::vector<ZvVar*>& vars, std::ostream& csv) {
    csv << "Time";
    for (ZvVar* v : vars)
        csv << ',' << Label(*v);
    csv << '\n';
}

void WriteRow(double time, const std::vector<ZvVar*>& vars, std::ostream& csv) {
    csv << FormatValue(time);
    for (ZvVar* v : vars)
        csv << ',' << FormatValue(v->Value * v->DisplayFactor);
    csv << '\n';
}
} // namespace

Status Run(ZvModel& model, const RunOptions& options, std::ostream& csv) {
    ZvBenchTop& bench = *model.Bench;
    WriteHeader(options.Vars, csv);
    // The last instant may sit a rounding error above Until when it is a multiple of Every.
    const double last = options.Until * (1 + 1e-12);
    const double start = bench.Time;
    for (long k = 0;; ++k) {
        const double instant = start + k * options.Every;
        if (k * options.Every > last) break;
        while (bench.Time < instant) {
            const double event = bench.NextEventTime();
            model.Solver->RunUntil(event < instant ? event : instant);
            if (model.Overflowed()) {
                ShowError(OverflowMessage);
                return Overflow;
            }
            if (event <= bench.Time) {
                // The desktop loop pauses until a refresh draws a completed sweep; here nothing
                // is drawn, so the sweep is released at once and acquisition goes on.
                bench.SampleInstruments();
                if (bench.AnyScopeSweepPending()) bench.RefreshInstruments();
            }
        }
        WriteRow(bench.Time, options.Vars, csv);
        if (options.Progress && (k & 1023) == 0)
            options.Progress(bench.Time - start, options.Until);
        if (options.Every <= 0) break;
    }
    return Ok;
}

Status Measure(ZvModel& model, TZvXferF& xfer, void (*progress)(int percent)) {
    ZvBenchTop& bench = *model.Bench;
    xfer.PressRun();
    int shown = -1;
    while (!xfer.MeasurementComplete()) {
        if (!xfer.IsMeasuring()) {
            ShowError("The analyzer stopped before the measurement was complete.");
            return Failed;
        }
        model.Advance();
        if (model.Overflowed()) {
            ShowError(OverflowMessage);
            return Overflow;
        }
        if (bench.AnyScopeSweepPending()) bench.RefreshInstruments();
        if (progress && xfer.ProgressPercent() != shown) progress(shown = xfer.ProgressPercent());
    }
    return Ok;
}

} // namespace batch
