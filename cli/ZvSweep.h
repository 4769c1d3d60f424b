#pragma once
// zelvo-cli sweep: one run or analyzer measurement per combination of constant values, each on
// its own bench, several at once on separate threads, written as one CSV in grid order.

#include "cli/ZvBatch.h"
#include "cli/ZvCommandParts.h"

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class XferMeasurement;
class ZvModel;

namespace batch {

// One --vary: a constant and the texts typed into it, in order.
struct SweepAxis {
    std::string Name;
    std::vector<std::string> Values;
};

// Everything a point needs to build and run its bench, read once from the command line.
struct SweepPlan {
    ModelSource Model;
    // The --load and --set entries, in order.
    std::vector<std::pair<std::string, std::string>> Configure;
    std::vector<SweepAxis> Axes;
    bool Bode = false;
    double Until = 0;
    std::optional<std::string> Every;
    std::vector<std::string> Vars;
    std::optional<std::string> Input, Output, Order, TSample, Average;
    // --bode --sine and its options (SineOptionNames, in order).
    bool Sine = false;
    std::vector<std::optional<std::string>> SineValues;
};

// The number of combinations; 0 when there are too many to count.
std::size_t PointCount(const SweepPlan& plan);

// One combination of the grid, the last axis changing fastest: its values, one per axis.
std::vector<const std::string*> PointValues(const std::vector<SweepAxis>& axes, std::size_t index);

// Tries every value and option on a probe bench, so that a refusal stops the sweep before any
// point runs. False after the message.
bool CheckSweep(const SweepPlan& plan);

// A point's bench, configured and with its values typed in, ready to run (Xfer set for a bode).
struct SweepBench {
    std::unique_ptr<ZvModel> Model;
    RunOptions Run;
    XferMeasurement* Xfer = nullptr;
};
bool PreparePoint(const SweepPlan& plan, std::size_t index, SweepBench& bench);

// The threads a sweep of points runs on when jobs are asked for: at least one, at most the
// points and a few per processor thread.
unsigned SweepThreads(unsigned jobs, std::size_t points);

// Reads NAME=V1,V2,... (the texts as given) or NAME=FROM:TO:STEP (the values of a DecimalRange,
// each as the shortest text that reads back as the same double). False after a message.
bool ParseVary(const std::string& text, SweepAxis& axis);

// What the points waiting for their turn may keep in memory together; the rest of their rows
// wait in scratch files.
inline constexpr std::size_t SweepMemoryBudget = 32 * 1024 * 1024;

// args as Main gets them, args[0] == "sweep". The CSV goes to out unless --csv names a file;
// a point's messages go to log, each after the point's values.
int SweepCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& log,
                 std::size_t memoryBudget = SweepMemoryBudget);

} // namespace batch
