/*
 * Turns a command line into an exit status: Main picks a handler by the first word, and the
 * handler parses the arguments, does the work and writes the result to out or to a file. For run,
 * bode and margins the order is fixed: usage mistakes first, then the model and its settings, then
 * the output target, and only then the simulation, so a refused option costs no computing time.
 * Bode and margins share one path, MeasureThenWrite, and differ in the functions they hand to it.
 * Progress goes to stderr, which keeps it out of a CSV piped from out.
 */
#include "cli/ZvCommands.h"

#include "cli/ZvCommandParts.h"
#include "cli/ZvCsvTarget.h"

#include "app/ZvVersion.h"
#include "app/ZvWorkbenchFile.h"
#include "cli/ZvBatch.h"
#include "cli/ZvSweep.h"
#include "core/ZvModel.h"
#include "core/ZvUtils.h"
#include "instruments/xfer/LoopMargins.h"
#include "instruments/xfer/XferMeasurement.h"
#include "modelfile/ZvModelFile.h"
#include "platform/MessageBoxes.h"
#include "platform/SafeWrite.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace batch {
namespace {

// The exit status table is what scripts rely on, so it has to stay in step with the Status values
// the handlers return. Main prints this text to stdout when asked for help and to stderr when the
// command is missing or unknown.
const char* const MainUsage =
    "Usage: zelvo-cli COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  list     print the model titles in catalogue order\n"
    "  run      run a model and write the trace of its variables as CSV\n"
    "  bode     measure a model's frequency response with its analyzer\n"
    "  margins  measure a loop and read its stability margins\n"
    "  save     write a model's workbench file\n"
    "  sweep    run or measure a model once per combination of constants\n"
    "  check    read a model file and say what it holds or what is wrong\n"
    "\n"
    "Wherever a command takes a model title it takes the path of a model\n"
    "file (FILE.zvm) too.\n"
    "\n"
    "Run 'zelvo-cli COMMAND --help' for the options of a command,\n"
    "'zelvo-cli --version' for the version.\n"
    "\n"
    "Exit status:\n"
    "  0   success\n"
    "  1   the command was refused or failed; the message is on standard error\n"
    "  2   a usage error\n"
    "  3   the run overflowed (a loop driven unstable), after the rows up to the\n"
    "      last finite sample were written\n"
    "  70  a fatal error\n";

const char* const ListUsage = "Usage: zelvo-cli list\n"
                              "Prints the titles of the built-in models in catalogue order.\n";

const char* const CheckUsage =
    "Usage: zelvo-cli check FILE.zvm\n"
    "Reads a model file: prints one line of what it holds and exits 0, or prints every\n"
    "problem with its line and column and exits 1.\n";

// Shared tail of the run, bode, margins and save help. As a pointer to a literal it is ready
// before the std::string constants below are built at start-up.
const char* const ConfigureHelp =
    "--load applies a workbench file as File > Load does; --set applies text to a constant as\n"
    "typing it into the constants grid does. Both may repeat and apply in the order given.\n";

const std::string RunUsage =
    std::string(
        "Usage: zelvo-cli run TITLE --until SECONDS [--every SECONDS] [--vars a,b,...]\n"
        "              [--load FILE.zvf] [--set NAME=TEXT]... [--csv FILE]\n"
        "Runs the model for SECONDS of simulated time and writes one CSV row per instant\n"
        "k * every (default: the main scope's sample interval) at the first solver step at\n"
        "or after it. Columns: Time and every variable the scope offers (or those of\n"
        "--vars, by bare name) labelled as the scope labels them, values in display\n"
        "units. An --every shorter than the model's solver step is refused, and a\n"
        "scope interval a --load made shorter is raised to one step. Without --csv, or\n"
        "with --csv -, the CSV goes to stdout.\n") +
    ConfigureHelp;

// Must stay above BodeUsage and MarginsUsage. Strings built at start-up are constructed in the
// order they are defined within one source file, so those two would otherwise append a string that
// does not exist yet.
const std::string SineHelp =
    "--sine [--from HZ] [--to HZ] [--points-per-decade N] [--amplitude A] [--cycles N]\n"
    "measures with a stepped sine instead: one point per frequency of a logarithmic list\n"
    "from --from to --to (default: the analyzer's plotted band), each settled and then\n"
    "integrated over --cycles whole cycles, written as Hz,Gain dB,Phase deg,Distortion\n"
    "(the share of the output's power not at the excitation frequency, 0 to 1).\n";

const std::string BodeUsage =
    std::string("Usage: zelvo-cli bode TITLE [--input VAR --output VAR] [--order N]\n"
                "              [--tsample SECONDS] [--average N] [--load FILE.zvf]\n"
                "              [--set NAME=TEXT]... [--csv FILE]\n"
                "Presses the analyzer's Run, advances the model until the measurement is\n"
                "complete and writes Hz,Gain dB,Phase deg for bins 1 .. N/2. Defaults: the\n"
                "model's own analyzer settings and its first measurement button's pair.\n"
                "--average N takes N records in a row, each with fresh excitation, writes\n"
                "their H1 estimate and adds the Coherence (0 to 1) of each bin.\n") +
    SineHelp + ConfigureHelp;

const std::string MarginsUsage =
    std::string("Usage: zelvo-cli margins TITLE [--closed] [--input VAR --output VAR] [--order N]\n"
                "              [--tsample SECONDS] [--average N] [--load FILE.zvf]\n"
                "              [--set NAME=TEXT]... [--csv FILE]\n"
                "Measures as bode does (by default the pair of the model's measurement button\n"
                "\"Open\", with --closed \"Closed\", else its first) and prints the gain margin\n"
                "at the phase crossover and the phase margin at the gain crossover; with --closed\n"
                "the -3 dB bandwidth and the peak. Between bins the response is read as the\n"
                "cursors read it. --average N measures an average of N records, as bode\n"
                "does. --csv writes one header and one row instead, a field left empty when\n"
                "it lies outside the measured band. Without --closed, a model with no\n"
                "open-loop button needs --input and --output naming the open loop.\n") +
    SineHelp + ConfigureHelp;

const std::string SaveUsage =
    std::string("Usage: zelvo-cli save TITLE FILE.zvf [--load FILE.zvf] [--set NAME=TEXT]...\n"
                "Writes the model's workbench (constants and instrument settings) to FILE.zvf\n"
                "(- for standard output).\n") +
    ConfigureHelp;

// Empty items are dropped: "a,,b" gives a and b, and "" or "," gives an empty list, which is also
// what RunCommand passes when --vars is absent. Spaces are kept as part of a name.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, ','))
        if (!item.empty()) items.push_back(item);
    return items;
}

// The carriage return makes each call overwrite the one before, and the width of 3 keeps 5 and 100
// equally long so no digits are left behind. No newline is written here; the caller adds it when
// the work has ended.
void ShowPercent(int percent) {
    std::fprintf(stderr, "\r%3d %%", percent);
    std::fflush(stderr);
}

// Same one-line scheme as ShowPercent, for example "1.500 / 10.000 s". Nothing pads the text, but
// it cannot get shorter while time grows.
void ShowProgress(double time, double until) {
    std::fprintf(stderr, "\r%.3f / %.3f s", time, until);
    std::fflush(stderr);
}

int List(const std::vector<std::string>& args, std::ostream& out) {
    Arguments a;
    if (!Parse(args, {}, a)) return Usage;
    if (a.Help) {
        out << ListUsage;
        return Ok;
    }
    if (!a.Positional.empty()) {
        UsageError("list takes no arguments");
        return Usage;
    }
    std::vector<std::string> titles;
    FillModelList(titles);
    for (const std::string& t : titles)
        out << t << '\n';
    return Ok;
}

// Checks run from cheap to expensive. A malformed command line returns Usage, while a value that
// is well placed but refused, such as a number that does not convert, returns Failed.
int RunCommand(const std::vector<std::string>& args, std::ostream& out) {
    Arguments a;
    if (!Parse(args, {"--until", "--every", "--vars", "--load", "--set", "--csv"}, a)) return Usage;
    // Asked before the positional count is checked, so "run --help" works without a title.
    if (a.Help) {
        out << RunUsage;
        return Ok;
    }
    if (a.Positional.size() != 1) {
        UsageError("run needs exactly one model title");
        return Usage;
    }
    if (!a.Last("--until")) {
        UsageError("run needs --until SECONDS");
        return Usage;
    }
    if (!CsvNameGiven(a)) return Usage;
    RunOptions options;
    if (!NumberOption(a, "--until", options.Until)) return Failed;
    // Zero passes this check; only a negative time is refused here.
    if (options.Until < 0) {
        ShowError("--until must not be negative");
        return Failed;
    }
    std::unique_ptr<ZvModel> model = CreateModel(a.Positional[0]);
    // The chain stops at the first refusal, so a null model is never dereferenced. Configure comes
    // before UntilReachable and RowInterval because both must judge the model as --load and --set
    // have left it.
    if (!model || !Configure(model, a.Options) || !UntilReachable(*model, options.Until))
        return Failed;

    // Stays empty when --every is absent, which is how RowInterval learns to choose the spacing
    // itself. A plain 0 could not be told from a typed 0.
    std::optional<double> every;
    // emplace() runs only when the option was given: it creates the value and hands Number a
    // reference to fill in.
    if (const std::string* text = a.Last("--every"); text && !Number(*text, every.emplace()))
        return Failed;
    if (!RowInterval(*model, every, "--every", options.Every)) return Failed;
    const std::string* vars = a.Last("--vars");
    if (!SelectVariables(*model, vars ? SplitList(*vars) : std::vector<std::string>{},
                         options.Vars))
        return Failed;
    // Progress is set only when stderr is a terminal, so a redirected log does not fill up with
    // carriage returns.
    if (isatty(fileno(stderr))) options.Progress = ShowProgress;

    // Created only after all options have been accepted, so a refused one returns before the
    // target is touched.
    CsvTarget csv(a.Last("--csv"), out);
    if (!csv.Opened()) return Failed;
    Status status = Run(*model, options, csv.Stream());
    if (options.Progress) std::fputc('\n', stderr);
    // Commits whatever status the run ended with, because the rows up to the last finite sample
    // are wanted even after an overflow. A failed commit outranks that status: the command then
    // returns Failed.
    if (!csv.Commit()) return Failed;
    return status;
}

namespace {
// An absent reading becomes an empty field, not a 0 that could pass for a measurement, and the row
// keeps its number of columns. The value is passed separately because one reading supplies both
// its Value and its Hz.
std::string CsvField(const LoopReading& r, double value) {
    return r.Found ? FormatValue(value) : std::string();
}

// The figures of the finished measurement: over its bins, or over a sine sweep's points.
struct SweptCurve {
    // Parallel arrays: index k is the same sweep point in all three, so they must be filled
    // together.
    std::vector<double> Hz, Gain, Phase;
    explicit SweptCurve(const XferMeasurement& xfer) {
        for (const SinePoint& p : xfer.SinePoints()) {
            Hz.push_back(p.Hz);
            Gain.push_back(p.GainDb);
            Phase.push_back(p.PhaseDeg);
        }
    }
};

// Any method other than the sine sweep is evaluated on the analyzer's bins; a sweep has its own
// list of points, which is copied out first. Phase is not passed on, since bandwidth and peak are
// read from the gain alone.
ClosedLoopFigures ClosedLoop(XferMeasurement& xfer) {
    if (xfer.GetMethod() != XferMethod::Sine) return MeasureClosedLoop(xfer, 0);
    const SweptCurve c(xfer);
    return MeasureClosedLoop(c.Hz, c.Gain);
}

// Chooses its source as ClosedLoop does, but passes the phase too: each margin is read from one
// curve at the frequency where the other crosses.
OpenLoopMargins OpenLoop(XferMeasurement& xfer) {
    if (xfer.GetMethod() != XferMethod::Sine) return MeasureOpenLoop(xfer, 0);
    const SweptCurve c(xfer);
    return MeasureOpenLoop(c.Hz, c.Gain, c.Phase);
}

// closed picks the figures and csv picks the layout, a header with one row or two lines of text.
// Both layouts test Found before using a figure.
void WriteMargins(XferMeasurement& xfer, bool closed, bool csv, std::ostream& out) {
    if (closed) {
        const ClosedLoopFigures f = ClosedLoop(xfer);
        if (csv) {
            out << "Bandwidth Hz,Peak dB,Peak Hz\n"
                << CsvField(f.Bandwidth, f.Bandwidth.Hz) << ',' << CsvField(f.Peak, f.Peak.Value)
                << ',' << CsvField(f.Peak, f.Peak.Hz) << '\n';
            return;
        }
        out << "Bandwidth (-3 dB): "
            << (f.Bandwidth.Found ? LoopFigure(f.Bandwidth.Hz) + " Hz" : NoneInRange) << "\nPeak: "
            << (f.Peak.Found ? LoopFigure(f.Peak.Value) + " dB at " + LoopFigure(f.Peak.Hz) + " Hz"
                             : NoneInRange)
            << '\n';
        return;
    }
    // The names cross over: m.Gain.Hz is the phase crossover, where the gain margin is read, and
    // m.Phase.Hz is the gain crossover. The CSV columns follow that pairing.
    const OpenLoopMargins m = OpenLoop(xfer);
    if (csv) {
        out << "Gain margin dB,Phase crossover Hz,Phase margin deg,Gain crossover Hz\n"
            << CsvField(m.Gain, m.Gain.Value) << ',' << CsvField(m.Gain, m.Gain.Hz) << ','
            << CsvField(m.Phase, m.Phase.Value) << ',' << CsvField(m.Phase, m.Phase.Hz) << '\n';
        return;
    }
    out << "Gain margin: "
        << (m.Gain.Found ? LoopFigure(m.Gain.Value) + " dB at " + LoopFigure(m.Gain.Hz) +
                               " Hz (phase crossover)"
                         : NoneInRange)
        << "\nPhase margin: "
        << (m.Phase.Found ? LoopFigure(m.Phase.Value) + " deg at " + LoopFigure(m.Phase.Hz) +
                                " Hz (gain crossover)"
                          : NoneInRange)
        << '\n';
}
} // namespace

namespace {
// What bode and margins share: the bode options, the model and its analyzer set up from them,
// the output opened (so a name that cannot be written fails before the measurement), the
// measurement, then write. button names the measurement button whose pair is the default;
// openLoop tells whether the curve is read as an open loop.
int MeasureThenWrite(
    const char* command, const std::vector<std::string>& args, const std::string& usage,
    const std::vector<std::string>& flags, std::ostream& out,
    const char* (*button)(const Arguments&), bool (*openLoop)(const Arguments&),
    const std::function<void(XferMeasurement&, const Arguments&, std::ostream&)>& write) {
    // Holds the option texts that the pointers below refer to, so it must stay unchanged until the
    // measurement has been set up.
    Arguments a;
    std::vector<std::string> valued = {"--input",   "--output", "--order", "--tsample",
                                       "--average", "--load",   "--set",   "--csv"};
    // Taken from the shared list so that bode and margins accept the same sine options. Whether
    // they may appear without --sine is settled later by GivenSineOptions.
    valued.insert(valued.end(), SineOptionNames.begin(), SineOptionNames.end());
    std::vector<std::string> allFlags = flags;
    allFlags.push_back("--sine");
    if (!Parse(args, valued, a, allFlags)) return Usage;
    if (a.Help) {
        out << usage;
        return Ok;
    }
    if (a.Positional.size() != 1) {
        UsageError(std::string(command) + " needs exactly one model title");
        return Usage;
    }
    const std::string* input = a.Last("--input");
    const std::string* output = a.Last("--output");
    // True when exactly one of the two is missing. Both missing is allowed and leaves the choice
    // of pair to SetUpAnalyzer.
    if ((input == nullptr) != (output == nullptr)) {
        UsageError("--input and --output go together");
        return Usage;
    }
    SineOptions sine;
    if (!GivenSineOptions(a, sine)) return Usage;
    if (!CsvNameGiven(a)) return Usage;
    std::unique_ptr<ZvModel> model = CreateModel(a.Positional[0]);
    if (!model || !Configure(model, a.Options)) return Failed;
    // The braces fill BodeOptions by position. Several neighbouring fields have the same type, so
    // reordering them in the struct would still compile and silently swap options. The analyzer
    // belongs to the model, which therefore has to outlive xfer.
    XferMeasurement* xfer = SetUpAnalyzer(*model,
                                          {input, output, a.Last("--order"), a.Last("--tsample"),
                                           a.Last("--average"), button(a), openLoop(a)},
                                          sine);
    if (!xfer) return Failed;

    CsvTarget csv(a.Last("--csv"), out);
    if (!csv.Opened()) return Failed;
    const bool progress = isatty(fileno(stderr));
    Status status = Measure(*model, *xfer, progress ? ShowPercent : nullptr);
    if (progress) std::fputc('\n', stderr);
    // Unlike run, an unfinished measurement writes nothing and is not committed, since there are
    // no partial rows worth keeping.
    if (status != Ok) return status;
    write(*xfer, a, csv.Stream());
    return csv.Commit() ? Ok : Failed;
}
} // namespace

int BodeCommand(const std::vector<std::string>& args, std::ostream& out) {
    // The cast gives the first lambda the return type const char*. A bare nullptr would make it
    // std::nullptr_t, and the lambda would no longer convert to the function pointer the parameter
    // asks for.
    return MeasureThenWrite(
        "bode", args, BodeUsage, {}, out,
        [](const Arguments&) { return static_cast<const char*>(nullptr); },
        [](const Arguments&) { return false; },
        [](XferMeasurement& xfer, const Arguments&, std::ostream& csv) { WriteBins(xfer, csv); });
}

// --closed acts in three places that must agree: the default button, whether the pair must be an
// open loop, and which figures are written.
int MarginsCommand(const std::vector<std::string>& args, std::ostream& out) {
    // The loop the figures are for: its measurement button, when the model has one.
    return MeasureThenWrite(
        "margins", args, MarginsUsage, {"--closed"}, out,
        [](const Arguments& a) { return a.Has("--closed") ? "Closed" : "Open"; },
        [](const Arguments& a) { return !a.Has("--closed"); },
        [](XferMeasurement& xfer, const Arguments& a, std::ostream& target) {
            // The CSV layout depends on --csv being given, not on where the output goes: "--csv -"
            // writes header and row to stdout, while no --csv writes the readable text there.
            WriteMargins(xfer, a.Has("--closed"), a.Last("--csv") != nullptr, target);
        });
}

int SaveCommand(const std::vector<std::string>& args, std::ostream& out) {
    Arguments a;
    if (!Parse(args, {"--load", "--set"}, a)) return Usage;
    if (a.Help) {
        out << SaveUsage;
        return Ok;
    }
    // An empty file name counts as a missing one, and both are usage errors.
    if (a.Positional.size() != 2 || a.Positional[1].empty()) {
        UsageError("save needs a model title and a file name");
        return Usage;
    }
    std::unique_ptr<ZvModel> model = CreateModel(a.Positional[0]);
    if (!model || !Configure(model, a.Options)) return Failed;
    const std::string& path = a.Positional[1];
    if (path == "-") {
        model->Save(out);
        // Flushing here brings out a write error, such as a full disk, that would otherwise
        // surface only after Ok had been returned. The test also catches a failure during Save
        // itself.
        if (out.flush()) return Ok;
        ShowError("Cannot write standard output: " + platform::StreamError(out));
        return Failed;
    }
    std::string reason;
    if (SaveWorkbenchFile(*model, path, &reason)) return Ok;
    ShowError("Cannot open " + path + ": " + reason);
    return Failed;
}

// Reading the file is the whole check: CreateModel either returns a model, which is then summed up
// in one line, or null, which becomes exit status 1. A catalogue title is refused as a usage
// error.
int CheckCommand(const std::vector<std::string>& args, std::ostream& out) {
    Arguments a;
    if (!Parse(args, {}, a)) return Usage;
    if (a.Help) {
        out << CheckUsage;
        return Ok;
    }
    if (a.Positional.size() != 1 || !IsModelFilePath(a.Positional[0])) {
        UsageError("check needs exactly one model file (FILE.zvm)");
        return Usage;
    }
    std::unique_ptr<ZvModel> model = CreateModel(a.Positional[0]);
    if (!model) return Failed;
    const ZvBenchTop& bench = *model->Bench;
    int variables = 0;
    // Internal variables and the time variable are left out of the count.
    for (const ZvVar* v : bench.Vars)
        if (!v->Internal && v != bench.TimeVar) ++variables;
    // The blocks are the file's: its diagram's parts but states, equations and sources.
    const auto blocks = static_cast<std::size_t>(
        std::count_if(model->Diagram.begin(), model->Diagram.end(), [](const ZvDiagramPart& p) {
            return p.Kind != "state" && p.Kind != "equation" && p.Kind != "generator" &&
                   p.Kind != "excitation";
        }));
    // Adds the plural "s" for every number but one: "0 blocks", "1 block", "2 blocks".
    auto count = [](std::size_t n, const char* one) {
        return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
    };
    out << '"' << model->Title
        << "\": " << count(static_cast<std::size_t>(bench.Consts.Count()), "constant") << ", "
        << count(variables, "variable") << ", " << count(blocks, "block") << ", "
        << count(bench.WaveGens.size(), "generator") << ", "
        << count(bench.Xfers.size(), "analyzer") << ", " << count(bench.Scopes.size(), "scope")
        << '\n';
    return Ok;
}

} // namespace

// args starts with the command word, not the program name, and is handed on whole, so each handler
// receives its own name at index 0.
int Main(const std::vector<std::string>& args, std::ostream& out) {
    if (args.empty()) {
        std::fputs(MainUsage, stderr);
        return Usage;
    }
    const std::string& command = args[0];
    if (command == "--help" || command == "-h") {
        out << MainUsage;
        return Ok;
    }
    if (command == "--version") {
        out << VersionLine("zelvo-cli");
        return Ok;
    }
    if (command == "list") return List(args, out);
    if (command == "run") return RunCommand(args, out);
    if (command == "bode") return BodeCommand(args, out);
    if (command == "margins") return MarginsCommand(args, out);
    if (command == "save") return SaveCommand(args, out);
    if (command == "sweep") return SweepCommand(args, out, std::cerr);
    if (command == "check") return CheckCommand(args, out);
    // Both the message and the usage text avoid out, so a pipe reading the results receives
    // nothing from a mistyped command.
    UsageError("unknown command '" + command + "'");
    std::fputs(MainUsage, stderr);
    return Usage;
}

} // namespace batch
