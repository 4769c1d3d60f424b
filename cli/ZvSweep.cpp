#include "cli/ZvSweep.h"

#include "app/ZvWorkbenchFile.h"
#include "cli/ZvBatch.h"
#include "cli/ZvCommandParts.h"
#include "cli/ZvCsvTarget.h"
#include "core/ZvModel.h"
#include "core/ZvUtils.h"
#include "instruments/xfer/XferMeasurement.h"
#include "platform/MessageBoxes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace batch {
namespace {

const char* const SweepUsage =
    "Usage: zelvo-cli sweep TITLE --vary NAME=V1,V2,...|NAME=FROM:TO:STEP ... [--jobs N]\n"
    "              (--until SECONDS [--every SECONDS] [--vars a,b,...]\n"
    "               | --bode [--input VAR --output VAR] [--order N] [--tsample SECONDS]\n"
    "                 [--sine [--from HZ] [--to HZ] [--points-per-decade N] [--amplitude A]\n"
    "                 [--cycles N]])\n"
    "              [--load FILE.zvf] [--set NAME=TEXT]... [--csv FILE]\n"
    "Runs the model (as 'run' does) or measures it with its analyzer (as 'bode' does) once\n"
    "for every combination of the --vary values, the last --vary changing fastest. Each\n"
    "point starts from the model's defaults after --load and --set and types its values\n"
    "into the constants as the constants grid does. FROM:TO:STEP gives FROM + k * STEP up\n"
    "to and including TO. A value a constant refuses stops the sweep before anything runs.\n"
    "The CSV has the varied constants as leading columns, then the columns of 'run' or\n"
    "'bode' (--sine: as 'bode --sine'), one header, rows in grid order. --jobs points run at once "
    "(default: the\n"
    "number of processor threads); the output does not depend on it. A point's messages\n"
    "go to stderr after its values; an overflow ends only that point (exit status 3).\n"
    "--load applies a workbench file as File > Load does; --set applies text to a constant\n"
    "as typing it into the constants grid does. Both may repeat and apply in the order\n"
    "given. Without --csv the CSV goes to stdout. A model file (FILE.zvm) is read once:\n"
    "every point is built from what it held when the sweep started.\n";

// Points finished ahead of the one to be written wait in memory; this many per thread bounds it.
constexpr std::size_t PointsAheadPerJob = 4;
constexpr std::size_t MaxRangeValues = 1000000;

const std::vector<std::string> ValuedOptions = {"--vary",    "--jobs",  "--until",  "--every",
                                                "--vars",    "--input", "--output", "--order",
                                                "--tsample", "--load",  "--set",    "--csv"};

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> items;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, separator))
        items.push_back(item);
    if (!text.empty() && text.back() == separator) items.emplace_back();
    return items;
}

bool RangeValues(const std::string& name, const std::vector<std::string>& parts,
                 std::vector<std::string>& values) {
    double from, to, step;
    if (!Number(parts[0], from) || !Number(parts[1], to) || !Number(parts[2], step)) return false;
    const double steps = (to - from) / step;
    // A last value that misses TO by a rounding error of the division still counts.
    const double last = std::floor(steps + 1e-9);
    if (step == 0 || !(last >= 0)) {
        ShowError("--vary " + name + ": the step " + parts[2] + " does not lead from " + parts[0] +
                  " to " + parts[1]);
        return false;
    }
    if (!(last < MaxRangeValues)) {
        ShowError("--vary " + name + ": more than " + std::to_string(MaxRangeValues) + " values");
        return false;
    }
    for (long k = 0; k <= static_cast<long>(last); ++k)
        values.push_back(FormatValue(from + k * step));
    return true;
}

BodeOptions AnalyzerOptions(const SweepPlan& plan) {
    auto given = [](const std::optional<std::string>& o) { return o ? &*o : nullptr; };
    return {given(plan.Input), given(plan.Output), given(plan.Order), given(plan.TSample)};
}

SineOptions AnalyzerSine(const SweepPlan& plan) {
    auto given = [&](std::size_t i) {
        return i < plan.SineValues.size() && plan.SineValues[i] ? &*plan.SineValues[i] : nullptr;
    };
    return {plan.Sine, given(0), given(1), given(2), given(3), given(4)};
}

bool Prepare(const SweepPlan& plan, const std::vector<const std::string*>& values,
             SweepBench& bench) {
    bench.Model = CreateModel(plan.Model);
    if (!bench.Model || !Configure(bench.Model, plan.Configure)) return false;
    for (std::size_t a = 0; a < plan.Axes.size(); ++a)
        if (!SetConstant(*bench.Model, plan.Axes[a].Name + "=" + *values[a])) return false;
    if (plan.Bode)
        return (bench.Xfer = SetUpAnalyzer(*bench.Model, AnalyzerOptions(plan),
                                           AnalyzerSine(plan))) != nullptr;
    bench.Run.Until = plan.Until;
    bench.Run.Every = DefaultSampleInterval(*bench.Model);
    if (plan.Every && !Number(*plan.Every, bench.Run.Every)) return false;
    if (!(bench.Run.Every > 0)) {
        ShowError("--every must be greater than 0");
        return false;
    }
    return SelectVariables(*bench.Model, plan.Vars, bench.Run.Vars);
}

struct PointResult {
    std::string Header;
    std::string Rows;
    std::vector<std::string> Messages;
    Status Outcome = Ok;
};

// The bench's own CSV, split into its header and its rows with prefix before each row.
void TakeCsv(const std::string& csv, const std::string& prefix, PointResult& result) {
    std::size_t end = csv.find('\n');
    if (end == std::string::npos) return;
    result.Header = csv.substr(0, end);
    for (std::size_t begin = end + 1; begin < csv.size(); begin = end + 1) {
        end = csv.find('\n', begin);
        if (end == std::string::npos) end = csv.size();
        result.Rows += prefix;
        result.Rows.append(csv, begin, end - begin);
        result.Rows += '\n';
    }
}

PointResult RunPoint(const SweepPlan& plan, std::size_t index) {
    PointResult result;
    RecordingSink sink;
    const std::vector<const std::string*> values = PointValues(plan.Axes, index);
    std::string prefix;
    for (const std::string* v : values)
        prefix += *v + ',';
    try {
        SweepBench bench;
        std::ostringstream csv;
        if (!Prepare(plan, values, bench)) {
            result.Outcome = Failed;
        } else if (plan.Bode) {
            result.Outcome = Measure(*bench.Model, *bench.Xfer, nullptr);
            if (result.Outcome == Ok)
                WriteBins(*bench.Xfer, csv);
            else
                csv << "Hz,Gain dB,Phase deg\n";
        } else {
            result.Outcome = Run(*bench.Model, bench.Run, csv);
        }
        TakeCsv(csv.str(), prefix, result);
    } catch (const std::exception& e) {
        sink.Texts.push_back(e.what());
        result.Outcome = Failed;
    }
    if (sink.Fatal) result.Outcome = Failed;
    result.Messages = std::move(sink.Texts);
    return result;
}

std::string PointName(const SweepPlan& plan, std::size_t index) {
    const std::vector<const std::string*> values = PointValues(plan.Axes, index);
    std::string name;
    for (std::size_t a = 0; a < values.size(); ++a)
        name += (a ? ", " : "") + plan.Axes[a].Name + "=" + *values[a];
    return name;
}

// Runs every point on jobs threads and writes the results in grid order as they complete.
Status RunGrid(const SweepPlan& plan, std::size_t total, unsigned jobs, CsvTarget& csv,
               std::ostream& log) {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::size_t, PointResult> finished;
    std::size_t claimed = 0, written = 0, done = 0;
    const std::size_t window = PointsAheadPerJob * jobs;

    auto work = [&] {
        for (;;) {
            std::size_t index;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return claimed >= total || claimed < written + window; });
                if (claimed >= total) return;
                index = claimed++;
            }
            PointResult result = RunPoint(plan, index);
            std::lock_guard lock(mutex);
            finished.emplace(index, std::move(result));
            ++done;
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned j = 0; j < jobs; ++j)
        threads.emplace_back(work);

    const bool progress = isatty(fileno(stderr));
    const auto start = std::chrono::steady_clock::now();
    auto showProgress = [&](std::size_t count) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr, "\r%zu / %zu points, %.1f points/s", count, total,
                     seconds > 0 ? count / seconds : 0.0);
        std::fflush(stderr);
    };

    Status status = Ok;
    bool headerWritten = false;
    std::size_t shown = static_cast<std::size_t>(-1);
    for (; written < total;) {
        PointResult result;
        {
            std::unique_lock lock(mutex);
            for (;;) {
                if (progress && done != shown) showProgress(shown = done);
                if (finished.count(written)) break;
                changed.wait(lock);
            }
            auto found = finished.find(written);
            result = std::move(found->second);
            finished.erase(found);
        }
        if (!headerWritten && !result.Header.empty()) {
            std::string header;
            for (const SweepAxis& axis : plan.Axes)
                header += axis.Name + ',';
            csv.Stream() << header << result.Header << '\n';
            headerWritten = true;
        }
        csv.Stream() << result.Rows;
        if (!result.Messages.empty()) {
            if (progress) {
                std::fputs("\r\x1b[K", stderr);
                shown = static_cast<std::size_t>(-1);
            }
            const std::string name = PointName(plan, written);
            for (const std::string& text : result.Messages)
                log << name << ": " << text << '\n';
            log.flush();
        }
        if (result.Outcome == Failed || (result.Outcome == Overflow && status == Ok))
            status = result.Outcome;
        {
            std::lock_guard lock(mutex);
            ++written;
        }
        changed.notify_all();
    }
    for (std::thread& t : threads)
        t.join();
    if (progress) std::fputc('\n', stderr);
    return status;
}

} // namespace

std::size_t PointCount(const SweepPlan& plan) {
    std::size_t total = 1;
    for (const SweepAxis& axis : plan.Axes) {
        if (axis.Values.size() > static_cast<std::size_t>(-1) / total) return 0;
        total *= axis.Values.size();
    }
    return total;
}

std::vector<const std::string*> PointValues(const std::vector<SweepAxis>& axes, std::size_t index) {
    std::vector<const std::string*> values(axes.size());
    for (std::size_t a = axes.size(); a-- > 0;) {
        const std::size_t n = axes[a].Values.size();
        values[a] = &axes[a].Values[index % n];
        index /= n;
    }
    return values;
}

bool CheckSweep(const SweepPlan& plan) {
    std::unique_ptr<ZvModel> probe = CreateModel(plan.Model);
    if (!probe || !Configure(probe, plan.Configure)) return false;
    if (!plan.Bode && !UntilReachable(*probe, plan.Until)) return false;
    for (const SweepAxis& axis : plan.Axes) {
        if (!probe->Bench->Consts.FindByName(axis.Name)) {
            ShowError("Constant " + axis.Name + " not found.");
            return false;
        }
        for (const std::string& v : axis.Values)
            if (!SetConstant(*probe, axis.Name + "=" + v)) return false;
    }
    SweepBench first;
    return Prepare(plan, PointValues(plan.Axes, 0), first);
}

bool PreparePoint(const SweepPlan& plan, std::size_t index, SweepBench& bench) {
    return Prepare(plan, PointValues(plan.Axes, index), bench);
}

bool ParseVary(const std::string& text, SweepAxis& axis) {
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
        ShowError("Cannot vary \"" + text + "\": expected NAME=V1,V2,... or NAME=FROM:TO:STEP");
        return false;
    }
    axis.Name = text.substr(0, eq);
    axis.Values.clear();
    const std::string values = text.substr(eq + 1);
    const std::vector<std::string> range = Split(values, ':');
    if (values.find(',') == std::string::npos && range.size() == 3) {
        if (!RangeValues(axis.Name, range, axis.Values)) return false;
    } else {
        for (std::string& v : Split(values, ','))
            if (!v.empty()) axis.Values.push_back(std::move(v));
    }
    if (axis.Values.empty()) {
        ShowError("--vary " + axis.Name + " has no values");
        return false;
    }
    return true;
}

int SweepCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& log) {
    Arguments a;
    std::vector<std::string> valued = ValuedOptions;
    valued.insert(valued.end(), SineOptionNames.begin(), SineOptionNames.end());
    if (!Parse(args, valued, a, {"--bode", "--sine"})) return Usage;
    if (a.Help) {
        out << SweepUsage;
        return Ok;
    }
    if (a.Positional.size() != 1) {
        UsageError("sweep needs exactly one model title");
        return Usage;
    }
    SweepPlan plan;
    plan.Bode = a.Has("--bode");
    for (const auto& [key, value] : a.Options)
        if (key == "--load" || key == "--set") plan.Configure.emplace_back(key, value);
    const std::vector<std::string> runOnly = {"--until", "--every", "--vars"};
    std::vector<std::string> bodeOnly = {"--input", "--output", "--order", "--tsample"};
    bodeOnly.insert(bodeOnly.end(), SineOptionNames.begin(), SineOptionNames.end());
    if (!plan.Bode && a.Has("--sine")) {
        UsageError("--sine goes with --bode");
        return Usage;
    }
    for (const std::string& option : plan.Bode ? runOnly : bodeOnly)
        if (a.Last(option)) {
            UsageError(option + (plan.Bode ? " is not an option of --bode" : " goes with --bode"));
            return Usage;
        }
    if (plan.Bode) {
        auto given = [&](const char* name) {
            const std::string* text = a.Last(name);
            return text ? std::optional<std::string>(*text) : std::nullopt;
        };
        plan.Input = given("--input");
        plan.Output = given("--output");
        plan.Order = given("--order");
        plan.TSample = given("--tsample");
        SineOptions sine;
        if (!GivenSineOptions(a, sine)) return Usage;
        plan.Sine = sine.Sine;
        for (const std::string& name : SineOptionNames)
            plan.SineValues.push_back(given(name.c_str()));
        if (plan.Input.has_value() != plan.Output.has_value()) {
            UsageError("--input and --output go together");
            return Usage;
        }
    }
    if (!CsvNameGiven(a)) return Usage;
    if (!plan.Bode) {
        const std::string* until = a.Last("--until");
        if (!until) {
            UsageError("sweep needs --until SECONDS or --bode");
            return Usage;
        }
        if (!Number(*until, plan.Until)) return Failed;
        if (plan.Until < 0) {
            ShowError("--until must not be negative");
            return Failed;
        }
        if (const std::string* every = a.Last("--every")) plan.Every = *every;
        if (const std::string* vars = a.Last("--vars"))
            for (std::string& v : Split(*vars, ','))
                if (!v.empty()) plan.Vars.push_back(std::move(v));
    }

    unsigned jobs = std::thread::hardware_concurrency();
    if (const std::string* text = a.Last("--jobs")) {
        int n = 0;
        if (!ParseInt(*text, n) || n < 1) {
            ShowError("--jobs needs a whole number of at least 1, not \"" + *text + "\"");
            return Failed;
        }
        jobs = static_cast<unsigned>(n);
    }
    if (jobs == 0) jobs = 1;

    for (const auto& [key, value] : a.Options) {
        if (key != "--vary") continue;
        SweepAxis axis;
        if (!ParseVary(value, axis)) return Failed;
        for (const SweepAxis& other : plan.Axes)
            if (other.Name == axis.Name) {
                UsageError("--vary " + axis.Name + " is given twice");
                return Usage;
            }
        plan.Axes.push_back(std::move(axis));
        if (PointCount(plan) == 0) {
            ShowError("The sweep has too many points.");
            return Failed;
        }
    }
    if (plan.Axes.empty()) {
        UsageError("sweep needs at least one --vary NAME=VALUES");
        return Usage;
    }

    // A model file is read once, here: every point is built from the same text.
    if (!ReadModelSource(a.Positional[0], plan.Model)) return Failed;
    // Every value and option is tried here, where its message stops the sweep before any run.
    if (!CheckSweep(plan)) return Failed;
    const std::size_t total = PointCount(plan);

    CsvTarget csv(a.Last("--csv"), out);
    if (!csv.Opened()) return Failed;
    const Status status =
        RunGrid(plan, total, static_cast<unsigned>(std::min<std::size_t>(jobs, total)), csv, log);
    if (!csv.Commit()) return Failed;
    return status;
}

} // namespace batch
