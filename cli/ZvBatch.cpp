#include "cli/ZvBatch.h"

#include "cli/ZvShortestText.h"
#include "core/ZvConst.h"
#include "core/ZvModel.h"
#include "core/ZvUtils.h"
#include "instruments/xfer/XferMeasurement.h"
#include "platform/MessageBoxes.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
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

bool SetConstant(ZvModel& model, const std::string& assignment, Limits limits) {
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
    const std::string text = assignment.substr(eq + 1);
    double given = 0;
    const bool outside =
        c->IsNumeric && ParseNumber(text, given) && (given > c->Max || given < c->Min);
    const double used = outside ? (given > c->Max ? c->Max : c->Min) : given;
    if (outside && limits == Limits::Refused) {
        ShowError(LimitSentence(*c, given, used) +
                  " A sweep takes only values within the limits, since each point is labelled "
                  "with the value it runs.");
        return false;
    }
    {
        platform::CountingSink sink;
        model.Bench->SetConstantFromText(*c, text);
        if (sink.Count != 0) return false;
    }
    if (outside) ShowWarning(LimitSentence(*c, given, used));
    return true;
}

std::string LimitSentence(const ZvConst& c, double given, double used) {
    return "Constant " + c.Name + ": " + FormatValue(given) + " is outside its limits " +
           FormatValue(c.Min) + " to " + FormatValue(c.Max) + ", which hold it at " +
           FormatValue(used) + ".";
}

char* FormatValue(double v, char* out) {
    return WriteShortestText(v, out);
}

std::string FormatValue(double v) {
    char buffer[MaxValueChars];
    return std::string(buffer, FormatValue(v, buffer));
}

namespace {
void WriteHeader(const std::vector<ZvVar*>& vars, std::ostream& csv) {
    csv << "Time";
    for (ZvVar* v : vars)
        csv << ',' << Label(*v);
    csv << '\n';
}

// Rows gather in one buffer sized once for a block and one more row, and reach the stream a
// block at a time. Whatever way the run ends, the rows written so far are in the stream.
class RowWriter : public RowSink {
public:
    RowWriter(const std::vector<ZvVar*>& vars, std::ostream& csv)
        : columns(vars.begin(), vars.end()), csv(csv),
          buffer(std::make_unique_for_overwrite<char[]>(BlockSize +
                                                        (vars.size() + 1) * (MaxValueChars + 1))),
          end(buffer.get()) {}
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;
    ~RowWriter() override { Flush(); }

    // False once the stream has failed (a full disk, a closed pipe): nothing more can reach it.
    bool Row(double time) override {
        char* p = FormatValue(time, end);
        for (Column& c : columns) {
            *p++ = ',';
            p = c.Write(ShownValue(*c.Var), p);
        }
        *p++ = '\n';
        end = p;
        if (end - buffer.get() < static_cast<std::ptrdiff_t>(BlockSize)) return true;
        Flush();
        return static_cast<bool>(csv);
    }
    void Flush() {
        csv.write(buffer.get(), end - buffer.get());
        end = buffer.get();
    }

private:
    // Held signals (sampled outputs, commands, a stopped motor) repeat the same double row after
    // row; their text is copied rather than converted again. Equal bits give equal text.
    struct Column {
        explicit Column(const ZvVar* var) : Var(var) {}
        char* Write(double v, char* out) {
            const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
            if (Length == 0 || bits != Bits) {
                Bits = bits;
                Length = static_cast<unsigned char>(FormatValue(v, Text) - Text);
            }
            // A whole-array copy compiles to a few moves; the buffer has the room.
            std::memcpy(out, Text, sizeof Text);
            return out + Length;
        }
        const ZvVar* Var;
        std::uint64_t Bits = 0;
        unsigned char Length = 0;
        char Text[MaxValueChars];
    };

    static constexpr std::size_t BlockSize = 64 * 1024;
    std::vector<Column> columns;
    std::ostream& csv;
    std::unique_ptr<char[]> buffer;
    char* end;
};
} // namespace

namespace {
// The last instant may sit a rounding error above Until when it is a multiple of Every.
double LastInstant(const RunOptions& options) {
    return options.Until * (1 + 1e-12);
}
} // namespace

std::size_t RowCount(const RunOptions& options) {
    if (!(options.Every > 0)) return 1;
    const double last = LastInstant(options);
    // The quotient is only a guess; the loop's own test decides each row.
    long k = static_cast<long>(last / options.Every);
    while (k > 0 && k * options.Every > last)
        --k;
    while ((k + 1) * options.Every <= last)
        ++k;
    return static_cast<std::size_t>(k) + 1;
}

Status Run(ZvModel& model, const RunOptions& options, std::ostream& csv) {
    WriteHeader(options.Vars, csv);
    RowWriter rows(options.Vars, csv);
    return RunRows(model, options, rows);
}

Status RunRows(ZvModel& model, const RunOptions& options, RowSink& rows) {
    ZvBenchTop& bench = *model.Bench;
    const double last = LastInstant(options);
    const double start = bench.Time;
    // The first row is read before any event: a state already non-finite is caught here.
    if (model.Overflowed()) {
        ShowError(OverflowMessage);
        return Overflow;
    }
    for (long k = 0;; ++k) {
        const double instant = start + k * options.Every;
        if (k * options.Every > last) break;
        while (bench.Time < instant) {
            if (options.Stop && options.Stop->load(std::memory_order_relaxed)) return Stopped;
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
                bench.ReleaseSweeps();
            }
        }
        // The caller reports why the output failed; computing on would only waste the time.
        if (!rows.Row(bench.Time)) break;
        if (options.Progress && (k & 1023) == 0)
            options.Progress(bench.Time - start, options.Until);
        if (options.Every <= 0) break;
    }
    return Ok;
}

Status Measure(ZvModel& model, XferMeasurement& m, void (*progress)(int percent),
               const std::atomic<bool>* stop) {
    ZvBenchTop& bench = *model.Bench;
    m.Start();
    int shown = -1;
    while (!m.MeasurementComplete()) {
        if (stop && stop->load(std::memory_order_relaxed)) return Stopped;
        if (!m.IsMeasuring()) {
            ShowError("The analyzer stopped before the measurement was complete.");
            return Failed;
        }
        model.Advance();
        if (model.Overflowed()) {
            ShowError(OverflowMessage);
            return Overflow;
        }
        bench.ReleaseSweeps();
        if (progress && m.ProgressPercent() != shown) progress(shown = m.ProgressPercent());
    }
    return Ok;
}

} // namespace batch
