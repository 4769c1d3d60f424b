#pragma once
// The command-line tool's work, kept apart from argument parsing so tests can call it.

#include "platform/MessageBoxes.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

class TZvXferF;
class ZvModel;
class ZvVar;

namespace batch {

// Process exit status of the tool.
enum Status { Ok = 0, Failed = 1, Usage = 2, Overflow = 3 };

// Variables to record: the named ones (bare names, as the scope lists them without units), or
// every non-internal variable in order when names is empty. Reports an unknown name.
bool SelectVariables(const ZvModel& model, const std::vector<std::string>& names,
                     std::vector<ZvVar*>& vars);

// Applies NAME=TEXT to a constant as typing it into the constants grid does. False (after the
// system's message) when the constant is unknown or the text is refused.
bool SetConstant(ZvModel& model, const std::string& assignment);

// Room for one CSV number: the longest is 24 characters, "-2.2250738585072014e-308".
inline constexpr std::size_t MaxValueChars = 32;

// One CSV number: the shortest text that reads back as exactly v, C locale. Infinities and NaN
// are spelled inf, -inf, nan and -nan, as strtod reads them. The first form writes at out,
// which must have MaxValueChars of room, and returns the end of the text.
char* FormatValue(double v, char* out);
std::string FormatValue(double v);

struct RunOptions {
    double Until = 0;
    double Every = 0;
    std::vector<ZvVar*> Vars;
    // Called now and then with the simulated time reached, for a progress display.
    void (*Progress)(double time, double until) = nullptr;
};

// Runs the model from its present state and writes one row per instant k * Every (k = 0, 1, ...
// up to Until) at the first step boundary at or after it. Stops at the first event that leaves
// a state non-finite: the rows before it are complete, and the result is Overflow.
Status Run(ZvModel& model, const RunOptions& options, std::ostream& csv);

// Presses the analyzer's Run and advances the model until the measurement is complete.
Status Measure(ZvModel& model, TZvXferF& xfer, void (*progress)(int percent));

} // namespace batch
