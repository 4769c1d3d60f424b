#pragma once
// The command-line tool's work, kept apart from argument parsing so tests can call it.

#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "platform/MessageBoxes.h"

#include <atomic>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

class XferMeasurement;
class ZvConst;
class ZvModel;

namespace batch {

// Records the boxes shown on the calling thread while it lives, for a caller that reports them
// its own way; questions get the console's answer (Cancel).
class RecordingSink : public platform::MessageSink {
public:
    RecordingSink() : previous(platform::SetMessageSink(this)) {}
    ~RecordingSink() override { platform::SetMessageSink(previous); }
    RecordingSink(const RecordingSink&) = delete;
    RecordingSink& operator=(const RecordingSink&) = delete;
    ZvAnswer Show(const std::string&, const std::string& text, ZvButtons buttons) override {
        Texts.push_back(text);
        return buttons == ZvButtons::Ok ? ZvAnswer::Ok : ZvAnswer::Cancel;
    }
    // A fatal box ends the operation, not the process other benches run in.
    void Terminate() override { Fatal = true; }

    std::vector<std::string> Texts;
    bool Fatal = false;

private:
    platform::MessageSink* previous;
};

// Process exit status of the tool. Stopped: a caller's stop flag ended the work (the exit
// status of an interrupted process).
enum Status { Ok = 0, Failed = 1, Usage = 2, Overflow = 3, Stopped = 130 };

// Variables to record: the named ones (bare names, as the scope lists them without units), or
// every non-internal variable in order when names is empty. Reports an unknown name.
bool SelectVariables(const ZvModel& model, const std::vector<std::string>& names,
                     std::vector<ZvVar*>& vars);

// How a number outside a numeric constant's limits is taken. Held: at the nearer limit, as the
// grid holds it, with a warning that names the constant, the number given and the number used.
// Refused: a sweep labels each point with the values given, so it must run exactly those.
enum class Limits { Held, Refused };

// The warning's sentence for a number given to c that c holds at used.
std::string LimitSentence(const ZvConst& c, double given, double used);

// Applies NAME=TEXT to a constant as typing it into the constants grid does. False (after the
// system's message) when the constant is unknown, the text is refused, or limits refuse it.
bool SetConstant(ZvModel& model, const std::string& assignment, Limits limits = Limits::Held);

// Room for one CSV number.
inline constexpr std::size_t MaxValueChars = MaxShortestChars;

// One CSV number: WriteShortest's text, written faster. The first form writes at out, which must
// have MaxValueChars of room, and returns the end of the text.
char* FormatValue(double v, char* out);
std::string FormatValue(double v);

// The value a run records for v: what the scope shows.
inline double ShownValue(const ZvVar& v) {
    return v.Value * v.DisplayFactor;
}

struct RunOptions {
    double Until = 0;
    double Every = 0;
    std::vector<ZvVar*> Vars;
    // Called now and then with the simulated time reached, for a progress display.
    void (*Progress)(double time, double until) = nullptr;
    // Set by another thread to end the run between two solver events: the rows so far are
    // complete and the model usable at the time it reached; the result is Stopped.
    const std::atomic<bool>* Stop = nullptr;
};

// Takes the rows of a run as they come. Called once a row, never inside a solver step.
class RowSink {
public:
    virtual ~RowSink() = default;
    // The variables' values are those of the row at time; false ends the run (the output failed).
    virtual bool Row(double time) = 0;
};

// The number of rows a run of options writes when it runs to the end.
std::size_t RowCount(const RunOptions& options);

// Runs the model from its present state and gives rows one row per instant k * Every (k = 0,
// 1, ... up to Until) at the first step boundary at or after it. Stops at the first event that
// leaves a state non-finite: the rows before it are complete, and the result is Overflow.
Status RunRows(ZvModel& model, const RunOptions& options, RowSink& rows);

// RunRows written as CSV: the header, then each row as the shortest texts of its values.
Status Run(ZvModel& model, const RunOptions& options, std::ostream& csv);

// Starts the analyzer's measurement as its Run button does and advances the model until it is
// complete, or until stop is set (Stopped).
Status Measure(ZvModel& model, XferMeasurement& xfer, void (*progress)(int percent),
               const std::atomic<bool>* stop = nullptr);

} // namespace batch
