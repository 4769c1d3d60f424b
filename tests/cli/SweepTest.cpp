#include "app/TZvControlPanelF.h"
#include "cli/ZvCommands.h"
#include "cli/ZvSweep.h"
#include "core/ZvConst.h"
#include "core/ZvModel.h"
#include "support/CliRun.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
const std::string Title = "4-1 Digital PI Controller";
const std::string Cascade = "16-1 Cascade Position Loop";
const std::string AnalogFilters = std::string(ZELVO_EXAMPLE_MODELS) + "/9-1-analog-filters.zvm";

struct Result {
    int Status;
    std::string Out;
    std::string Log;
};

Result Sweep(std::vector<std::string> args) {
    args.insert(args.begin(), "sweep");
    std::ostringstream out, log;
    int status = batch::SweepCommand(args, out, log);
    return {status, out.str(), log.str()};
}

// The rows of a CSV without its header, each with prefix in front.
std::string RowsWithPrefix(const std::string& csv, const std::string& prefix) {
    std::string rows;
    std::vector<std::string> lines = Lines(csv);
    for (std::size_t i = 1; i < lines.size(); ++i)
        rows += prefix + lines[i] + '\n';
    return rows;
}

using SweepTest = CliFixture;

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool UnderSanitizer = true;
#elif defined(__has_feature)
constexpr bool UnderSanitizer = __has_feature(thread_sanitizer) || __has_feature(address_sanitizer);
#else
constexpr bool UnderSanitizer = false;
#endif
} // namespace

TEST_F(SweepTest, EveryCombinationInGridOrderIsTheRunOfItsConstants) {
    const std::vector<std::string> runOptions = {"--until", "0.02",  "--every", "0.005",
                                                 "--vars",  "vF,iC", "--set",   "KVI=50"};
    std::vector<std::string> args = {Title,    "--vary", "KVP=0.5,2", "--vary", "TCalc=10,40,80",
                                     "--jobs", "3"};
    args.insert(args.end(), runOptions.begin(), runOptions.end());
    Result r = Sweep(args);
    ASSERT_EQ(r.Status, 0) << r.Log;
    EXPECT_EQ(r.Log, "");

    std::string expected = "KVP,TCalc,Time,vF (RPM),iC (Amps)\n";
    for (const char* kvp : {"0.5", "2"})
        for (const char* tCalc : {"10", "40", "80"}) {
            std::vector<std::string> run = {"run", Title};
            run.insert(run.end(), runOptions.begin(), runOptions.end());
            run.insert(run.end(), {"--set", std::string("KVP=") + kvp, "--set",
                                   std::string("TCalc=") + tCalc});
            CliResult single = Cli(run);
            ASSERT_EQ(single.Status, 0);
            expected += RowsWithPrefix(single.Out, std::string(kvp) + "," + tCalc + ",");
        }
    EXPECT_EQ(r.Out, expected);
    EXPECT_EQ(Lines(r.Out).size(), 1u + 6u * 5u);
}

TEST(SweepValues, ListsAsTypedAndRangesInDecimal) {
    struct Case {
        const char* text;
        std::vector<std::string> values;
    } cases[] = {
        {"K=1,2.50,abc", {"1", "2.50", "abc"}},
        {"K=7", {"7"}},
        {"K=0:1:0.25", {"0", "0.25", "0.5", "0.75", "1"}},
        {"K=1:0:-0.5", {"1", "0.5", "0"}},
        // Each value is the double nearest its decimal, not 3 * 0.1.
        {"K=0:0.3:0.1", {"0", "0.1", "0.2", "0.3"}},
        {"K=1e-5:3e-5:1e-5", {"1e-05", "2e-05", "3e-05"}},
        {"K=-0.5:0.5:0.25", {"-0.5", "-0.25", "0", "0.25", "0.5"}},
        {"K=1.5e2:1.7e2:1E1", {"150", "160", "170"}},
        // A TO between two steps ends the range at the step below it.
        {"K=0:0.25:0.1", {"0", "0.1", "0.2"}},
        {"K=5:5:1", {"5"}},
        // More digits than a decimal step keeps: the step is the double, TO within a rounding
        // tolerance.
        {"K=0:0.3:0.1000000000000000000001", {"0", "0.1", "0.2", "0.30000000000000004"}},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        batch::SweepAxis axis;
        ASSERT_TRUE(batch::ParseVary(c.text, axis)) << c.text;
        EXPECT_EQ(axis.Name, "K");
        EXPECT_EQ(axis.Values, c.values) << c.text;
        EXPECT_TRUE(sink.Boxes.empty()) << c.text;
    }
    batch::SweepAxis tenths;
    ASSERT_TRUE(batch::ParseVary("K=0:1:0.1", tenths));
    ASSERT_EQ(tenths.Values.size(), 11u);
    for (std::size_t k = 0; k < tenths.Values.size(); ++k)
        EXPECT_EQ(std::stod(tenths.Values[k]), static_cast<double>(k) / 10) << k;
}

TEST(SweepValues, MalformedVaryIsReported) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"K=0:1:0", "--vary K: the step 0 does not lead from 0 to 1"},
        {"K=1:0:0.5", "--vary K: the step 0.5 does not lead from 1 to 0"},
        {"K=0:x:1", "Cannot convert \"x\" to a Number"},
        {"K=", "--vary K has no values"},
        {"K", "Cannot vary \"K\": expected NAME=V1,V2,... or NAME=FROM:TO:STEP"},
        {"K=0:1:1e-9", "--vary K: more than 1000000 values"},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        batch::SweepAxis axis;
        EXPECT_FALSE(batch::ParseVary(c.text, axis)) << c.text;
        EXPECT_EQ(sink.Texts(), std::vector<std::string>{c.message}) << c.text;
    }
}

TEST_F(SweepTest, RefusedValueStopsBeforeAnyRunWithTheConstantsMessage) {
    const std::string csv = Path("never.csv");
    // 256^8 points: more than a count can hold.
    std::vector<std::string> huge = {Title, "--until", "1", "--csv", csv};
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H"})
        huge.insert(huge.end(), {"--vary", std::string(name) + "=1:256:1"});
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{Title, "--vary", "KVP=1,abc", "--until", "1", "--csv", csv},
         "Cannot convert \"abc\" to a Number"},
        {{Title, "--vary", "KVP=1", "--vary", "Feedback=Tach,Bogus", "--bode", "--csv", csv},
         "\"Bogus\" is not a valid selection for \"Feedback\". \n(Note:  you can double-click "
         "on the grid at the \nright of \"Feedback\" and use adjust buttons.)"},
        {{Title, "--vary", "KXX=1", "--until", "1", "--csv", csv}, "Constant KXX not found."},
        {{Title, "--vary", "KVP=1", "--until", "1", "--vars", "vX", "--csv", csv},
         "Variable vX not found."},
        {huge, "The sweep has too many points."},
    };
    const int refusedSet = Cli({"run", Title, "--until", "1", "--set", "KVP=abc"}).Status;
    EXPECT_NE(refusedSet, 0);
    for (const Case& c : cases) {
        sink.Clear();
        Result r = Sweep(c.args);
        EXPECT_EQ(r.Status, refusedSet) << c.message;
        EXPECT_EQ(sink.Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Log, "");
        EXPECT_FALSE(std::filesystem::exists(csv));
    }
    EXPECT_EQ(Sweep({Title, "--until", "1"}).Status, 2);
    EXPECT_EQ(Sweep({Title, "--vary", "KVP=1"}).Status, 2);
    EXPECT_EQ(Sweep({Title, "--vary", "KVP=1", "--bode", "--until", "1"}).Status, 2);
    EXPECT_EQ(Sweep({Title, "--vary", "KVP=1", "--vary", "KVP=2", "--until", "1"}).Status, 2);
}

TEST_F(SweepTest, JobsDoNotChangeTheBytes) {
    const std::vector<std::string> kinds[] = {
        {"--until", "0.05", "--vary", "KVP=0.5:2:0.5", "--vary", "Feedback=Tach,Encoder"},
        {"--bode", "--vary", "KVP=0.5:2:0.5", "--vary", "KVI=50,100"},
    };
    for (const std::vector<std::string>& kind : kinds) {
        std::string files[2];
        const char* jobs[2] = {"1", "4"};
        for (int j = 0; j < 2; ++j) {
            files[j] = Path(jobs[j]);
            std::vector<std::string> args = {Title, "--jobs", jobs[j], "--csv", files[j]};
            args.insert(args.end(), kind.begin(), kind.end());
            Result r = Sweep(args);
            ASSERT_EQ(r.Status, 0) << r.Log;
            EXPECT_EQ(r.Out, "");
        }
        const std::string one = Slurp(files[0]);
        EXPECT_EQ(one, Slurp(files[1])) << kind[0];
        EXPECT_EQ(Lines(one).size(), 1u + 8u * (kind[0] == "--bode" ? 512u : 101u)) << kind[0];
    }
}

TEST_F(SweepTest, OverflowEndsOnlyItsPoint) {
    // Without velocity gain the cascade loop divides by zero at its first sample.
    const std::vector<std::string> options = {"--until", "0.01", "--vars", "vF"};
    std::vector<std::string> args = {Cascade, "--vary", "KVP=1.2,0,2", "--jobs", "3"};
    args.insert(args.end(), options.begin(), options.end());
    Result r = Sweep(args);
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Log, std::string("KVP=0: ") + OverflowMessage + "\n");

    std::string expected = "KVP,Time,vF (RPM)\n";
    for (const char* kvp : {"1.2", "0", "2"}) {
        std::vector<std::string> run = {"run", Cascade, "--set", std::string("KVP=") + kvp};
        run.insert(run.end(), options.begin(), options.end());
        CliResult single = Cli(run);
        EXPECT_EQ(single.Status, std::string(kvp) == "0" ? 3 : 0);
        expected += RowsWithPrefix(single.Out, std::string(kvp) + ",");
    }
    EXPECT_EQ(r.Out, expected);
    EXPECT_NE(r.Out.find("\n0,0,"), std::string::npos) << "the rows before the overflow stay";
}

TEST_F(SweepTest, ShellSeesTheOverflowStatusAndThePointOnStderr) {
    const std::string err = Path("err.txt"), csv = Path("out.csv");
    const std::string command = std::string(ZELVO_CLI_PATH) + " sweep '" + Cascade +
                                "' --vary KVP=0,1.2 --until 0.005 --csv " + csv + " 2> " + err;
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(Slurp(err).rfind(std::string("KVP=0: ") + OverflowMessage, 0), 0u) << Slurp(err);
    // The header, KVP=0's first row, and KVP=1.2's 41 rows of 0.125 ms.
    EXPECT_EQ(Lines(Slurp(csv)).size(), 1u + 1u + 41u);
}

// The sweep's CSV goes through the same safe write as run's: a folder is refused with the
// system's reason and nothing is left beside it; a kept file keeps its permissions; "" is a
// usage error.
TEST_F(SweepTest, WritesThroughTheSafeWrite) {
    const std::vector<std::string> grid = {Title, "--vary", "KVP=1,2", "--until", "0.01"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = grid;
        args.insert(args.end(), extra.begin(), extra.end());
        return Sweep(args);
    };

    Result r = with({"--csv", dir.string()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(sink.Texts(),
              std::vector<std::string>{"Cannot open " + dir.string() + ": Is a directory"});
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "no temporary left behind";

    const std::string kept = Path("kept.csv");
    { std::ofstream(kept) << "old\n"; }
    std::filesystem::permissions(kept, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    sink.Clear();
    r = with({"--csv", kept});
    EXPECT_EQ(r.Status, 0) << ::testing::PrintToString(sink.Texts());
    EXPECT_EQ(Slurp(kept), with({}).Out);
    EXPECT_EQ(std::filesystem::status(kept).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);

    EXPECT_EQ(with({"--csv", ""}).Status, 2);
}

// Every catalogue model sweeps its first numeric constant over its default and a neighbour:
// one block of rows per point, each the model's own run, the same bytes on one thread or two.
TEST(SweepCatalogue, EveryModelSweepsItsFirstConstant) {
    RecordingSink sink;
    std::vector<std::string> titles;
    FillModelList(titles);
    for (const std::string& title : titles) {
        SCOPED_TRACE(title);
        std::unique_ptr<ZvModel> model(LoadModel(FindModel(title)));
        ASSERT_TRUE(model);
        const ZvConst* constant = nullptr;
        for (const ZvConst* c : model->Bench->Consts)
            if (c->IsNumeric && !constant) constant = c;
        ASSERT_NE(constant, nullptr);
        // As a user types it: the grid's text without its padding.
        const std::string shown = constant->ValueText;
        const std::string first = shown.substr(shown.find_first_not_of(' '));
        const std::string vary = constant->Name + "=" + first + "," + first;
        const std::vector<std::string> args = {title, "--vary", vary, "--until", "0.005"};
        std::vector<std::string> one = args, two = args;
        one.insert(one.end(), {"--jobs", "1"});
        two.insert(two.end(), {"--jobs", "2"});
        const Result a = Sweep(one);
        ASSERT_EQ(a.Status, 0) << ::testing::PrintToString(sink.Texts());
        EXPECT_EQ(Sweep(two).Out, a.Out);
        const CliResult run =
            Cli({"run", title, "--until", "0.005", "--set", constant->Name + "=" + first});
        ASSERT_EQ(run.Status, 0);
        const std::string prefix = first + ",";
        EXPECT_EQ(a.Out, constant->Name + "," + Lines(run.Out)[0] + "\n" +
                             RowsWithPrefix(run.Out, prefix) + RowsWithPrefix(run.Out, prefix));
    }
}

// The sweep's analyzer options are bode's: a sample time the set-up dialog refuses stops the
// sweep before anything runs, with the dialog's message, and another model's file is refused.
TEST_F(SweepTest, BodeOptionsAreCheckedAsBodeChecksThem) {
    const std::string csv = Path("never.csv");
    Result r = Sweep({Title, "--vary", "KVP=1,2", "--bode", "--tsample", "1e-9", "--csv", csv});
    EXPECT_EQ(r.Status, Cli({"bode", Title, "--tsample", "1e-9"}).Status);
    EXPECT_NE(r.Status, 0);
    ASSERT_FALSE(sink.Texts().empty());
    EXPECT_EQ(sink.Texts().front(),
              "Active Sample Time < 0%.  Raise Order or SampleTime, or Reduce End Zero Time.");
    EXPECT_FALSE(std::filesystem::exists(csv));

    const std::string other = Path("other.zvf");
    ASSERT_EQ(Cli({"save", Cascade, other}).Status, 0);
    sink.Clear();
    r = Sweep({Title, "--vary", "KVP=1", "--until", "0.01", "--load", other, "--csv", csv});
    EXPECT_NE(r.Status, 0);
    ASSERT_EQ(sink.Texts().size(), 1u);
    EXPECT_EQ(sink.Texts()[0].rfind("Not loaded: ", 0), 0u) << sink.Texts()[0];
    EXPECT_FALSE(std::filesystem::exists(csv));
}

// A model file sweeps as a catalogue title does: each point is the file's run with its values.
TEST_F(SweepTest, AModelFileSweepsAsRunsOfTheFile) {
    const std::string file = Path("filters.zvm");
    { std::ofstream(file) << Slurp(AnalogFilters); }
    const std::vector<std::string> runOptions = {"--until", "0.01", "--vars", "vNotch"};
    std::vector<std::string> args = {file, "--vary", "Notch Zeta=0.2,0.9", "--jobs", "2"};
    args.insert(args.end(), runOptions.begin(), runOptions.end());
    const Result r = Sweep(args);
    ASSERT_EQ(r.Status, 0) << ::testing::PrintToString(sink.Texts());
    std::string expected;
    for (const char* zeta : {"0.2", "0.9"}) {
        std::vector<std::string> run = {"run", file, "--set", std::string("Notch Zeta=") + zeta};
        run.insert(run.end(), runOptions.begin(), runOptions.end());
        const CliResult single = Cli(run);
        ASSERT_EQ(single.Status, 0);
        if (expected.empty()) expected = "Notch Zeta," + Lines(single.Out)[0] + "\n";
        expected += RowsWithPrefix(single.Out, std::string(zeta) + ",");
    }
    EXPECT_EQ(r.Out, expected);

    // A wrong file stops the sweep with the reader's messages.
    const std::string broken = Path("broken.zvm");
    { std::ofstream(broken) << "title = \"Broken\"\n[[block]]\nkind = \"nosuch\"\nname = \"B\"\n"; }
    sink.Clear();
    EXPECT_EQ(Sweep({broken, "--vary", "K=1", "--until", "0.01"}).Status, 1);
    ASSERT_EQ(sink.Texts().size(), 1u);
    EXPECT_EQ(sink.Texts()[0].rfind(broken + ":3:8: unknown block kind", 0), 0u) << sink.Texts()[0];
    sink.Clear();
    EXPECT_EQ(Sweep({Path("missing.zvm"), "--vary", "K=1", "--until", "0.01"}).Status, 1);
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Cannot open " + Path("missing.zvm")});
}

// The plan holds the file's text: a point built after the file changed is still the model read
// at first, with the path it came from.
TEST_F(SweepTest, PointsOfAModelFileAreBuiltFromTheTextReadOnce) {
    const std::string file = Path("filters.zvm");
    const std::string text = Slurp(AnalogFilters);
    { std::ofstream(file) << text; }
    batch::SweepPlan plan;
    ASSERT_TRUE(batch::ReadModelSource(file, plan.Model));
    plan.Axes.push_back({"Notch Freq", {"30", "60"}});
    plan.Until = 0.01;
    ASSERT_TRUE(batch::CheckSweep(plan));

    std::string other = text;
    const std::string title = "title = \"Analog Filters (model file)\"";
    ASSERT_NE(other.find(title), std::string::npos);
    other.replace(other.find(title), title.size(), "title = \"Changed\"");
    { std::ofstream(file, std::ios::trunc) << other; }

    for (std::size_t point = 0; point < 2; ++point) {
        batch::SweepBench bench;
        ASSERT_TRUE(batch::PreparePoint(plan, point, bench));
        EXPECT_EQ(bench.Model->Title, "Analog Filters (model file)");
        EXPECT_EQ(bench.Model->SourceFile, file);
    }
    EXPECT_TRUE(sink.Texts().empty()) << ::testing::PrintToString(sink.Texts());
}

// Points that finish ahead of their turn wait in scratch files once their share of memory is
// full; with no memory to share every such point spills, and the CSV is still the bytes of one
// thread and of the points' own runs, in grid order, with no scratch file left in $TMPDIR.
TEST_F(SweepTest, PointsWaitingOnDiskComeBackInGridOrder) {
    const std::vector<std::string> options = {"--until", "0.1",    "--every",
                                              "1e-5",    "--vars", "vF,iC"};
    const char* const values[] = {"0.5", "1", "1.5", "2"};
    std::vector<std::string> args = {Title, "--vary", "KVP=0.5,1,1.5,2"};
    args.insert(args.end(), options.begin(), options.end());
    const std::string scratch = Path("scratch");
    std::filesystem::create_directory(scratch);
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string saved = tmpdir ? tmpdir : "";
    setenv("TMPDIR", scratch.c_str(), 1);

    std::vector<std::string> four = args, one = args;
    four.insert(four.end(), {"--jobs", "4"});
    one.insert(one.end(), {"--jobs", "1"});
    std::ostringstream out, log;
    const int status = batch::SweepCommand(
        [&] {
            std::vector<std::string> a = four;
            a.insert(a.begin(), "sweep");
            return a;
        }(),
        out, log, 0);
    const Result serial = Sweep(one);
    if (tmpdir)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");

    ASSERT_EQ(status, 0) << log.str();
    ASSERT_EQ(serial.Status, 0) << serial.Log;
    EXPECT_EQ(out.str(), serial.Out);
    std::string expected;
    for (const char* kvp : values) {
        std::vector<std::string> run = {"run", Title, "--set", std::string("KVP=") + kvp};
        run.insert(run.end(), options.begin(), options.end());
        const CliResult single = Cli(run);
        ASSERT_EQ(single.Status, 0);
        if (expected.empty()) expected = "KVP," + Lines(single.Out)[0] + "\n";
        expected += RowsWithPrefix(single.Out, std::string(kvp) + ",");
    }
    // Well past a chunk of the memory share per point, so that the points behind the first spill.
    EXPECT_GT(expected.size(), 4u * 256 * 1024);
    EXPECT_EQ(out.str(), expected);
    EXPECT_TRUE(std::filesystem::is_empty(scratch));
}

// A target that stops taking rows ends the sweep soon, with the system's reason, instead of
// running every point into nowhere.
TEST_F(SweepTest, AFailingTargetStopsThePoints) {
    Result r = Sweep({Title, "--vary", "KVP=0.5:2:0.1", "--until", "1", "--every", "1e-5", "--jobs",
                      "2", "--csv", "/dev/full"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(sink.Texts(),
              std::vector<std::string>{"Cannot write /dev/full: No space left on device"});
}

TEST(SweepJobs, AreCappedAtThePointsAndAFewPerProcessorThread) {
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    struct Case {
        unsigned jobs;
        std::size_t points;
        unsigned threads;
    } cases[] = {
        {4, 10, 4}, {100000, 3, 3}, {100000, 19001, 4 * processors}, {0, 5, 1}, {8, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(batch::SweepThreads(c.jobs, c.points), c.threads)
            << c.jobs << " jobs, " << c.points << " points";
}

// Under an address-space limit that leaves no room for the threads' stacks, the sweep says so
// and exits 1, leaving neither the CSV nor a temporary beside it.
TEST_F(SweepTest, ThreadsThatCannotStartAreAnErrorAndLeaveNothing) {
    if (UnderSanitizer) GTEST_SKIP() << "a sanitizer's shadow memory does not fit under the limit";
    const std::string err = Path("err.txt"), csv = Path("out.csv");
    // 60 MB of address space holds the program, not the stacks of many threads.
    const std::string command =
        "ulimit -v 61440; exec " + std::string(ZELVO_CLI_PATH) + " sweep '" + Title +
        "' --vary KVP=0.5:2:0.01 --until 0.01 --jobs 100000 --csv " + csv + " 2> " + err;
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << Slurp(err);
    EXPECT_NE(Slurp(err).find("threads for the sweep"), std::string::npos) << Slurp(err);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename(), "err.txt");
}
