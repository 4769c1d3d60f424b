/*
 * Exercises the zelvo-cli commands from argument list to exit status, printed text, message boxes
 * and files on disk. Most tests call Cli, then read the result's Status and Out, and take the
 * messages from the fixture's sink; tests that check messages clear the sink first, so that
 * earlier calls leave nothing behind. Where the exit status, standard error, a redirection or a
 * signal matters, the real program at ZELVO_CLI_PATH runs through the shell or fork and execl
 * instead. Status 0 means success, 1 a refused value or failed write, 2 a usage error and 3 an
 * overflow. Files go under the fixture's folder, whose listing also shows up leftovers.
 */
#include "app/TZvControlPanelF.h"
#include "app/ZvVersion.h"
#include "app/ZvWorkbenchFile.h"
#include "cli/ZvCommands.h"
#include "support/CliRun.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const std::string Title = "4-1 Digital PI Controller";

using Result = CliResult;

using CliTest = CliFixture;
} // namespace

TEST_F(CliTest, ListPrintsTheCatalogue) {
    Result r = Cli({"list"});
    EXPECT_EQ(r.Status, 0);
    std::vector<std::string> lines = Lines(r.Out);
    // The size is asserted before lines[14] is read, because indexing past the end of a vector is
    // undefined.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "2-1 PI+ Controller");
    EXPECT_EQ(lines[14], "Seminar--Analog PI Controller");
}

TEST_F(CliTest, RunWritesEveryVariableAtTheScopesInterval) {
    Result r = Cli({"run", Title, "--until", "0.01"});
    ASSERT_EQ(r.Status, 0);
    std::vector<std::string> lines = Lines(r.Out);
    EXPECT_EQ(lines[0], "Time,vC (RPM),vM (RPM),vE (RPM),vF (RPM),pM (Revs),pF (Revs),iC (Amps),"
                        "iF (Amps),tM (Nm)");
    // The main scope samples every 0.02 s * 10 / 400 = 0.5 ms.
    EXPECT_EQ(lines.size(), 1u + 21u);
    // The first row is time zero, so 0.01 s at 0.5 ms gives 20 steps but 21 rows, plus the header.
    EXPECT_EQ(lines[1].substr(0, 2), "0,");
}

TEST_F(CliTest, RunTwiceGivesByteIdenticalFiles) {
    std::string a = Path("a.csv"), b = Path("b.csv");
    ASSERT_EQ(Cli({"run", Title, "--until", "0.2", "--csv", a}).Status, 0);
    ASSERT_EQ(Cli({"run", Title, "--until", "0.2", "--csv", b}).Status, 0);
    EXPECT_EQ(Slurp(a), Slurp(b));
    // 0.2 s at 0.5 ms is 400 steps, so 401 rows with the one at time zero, and the header makes
    // 402. The count also keeps two equally empty files from passing as identical.
    EXPECT_EQ(Lines(Slurp(a)).size(), 402u);
}

TEST_F(CliTest, SetAndVarsShapeTheRun) {
    // The list item is written "tach" here and "Tach" in the save test; both spellings have to be
    // accepted.
    Result r = Cli({"run", Title, "--until", "0.05", "--every", "0.01", "--vars", "vF,iC", "--set",
                    "KVP=2", "--set", "Feedback=tach"});
    ASSERT_EQ(r.Status, 0);
    std::vector<std::string> lines = Lines(r.Out);
    EXPECT_EQ(lines[0], "Time,vF (RPM),iC (Amps)");
    // --every replaces the scope's interval: 0.05 s at 0.01 s is 5 steps, hence 6 rows and the
    // header.
    EXPECT_EQ(lines.size(), 7u);
    Result defaults = Cli({"run", Title, "--until", "0.05", "--every", "0.01", "--vars", "vF,iC"});
    EXPECT_NE(r.Out, defaults.Out) << "the constants changed the run";
}

TEST_F(CliTest, BadInputIsRefusedBeforeAnythingIsWritten) {
    std::string csv = Path("never.csv");
    // A null message means that the case must fail and show some box, but its wording is not
    // pinned here.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"run", "No Such Model", "--until", "1", "--csv", csv},
         "Could not find model No Such Model"},
        {{"run", Title, "--until", "-1", "--csv", csv}, "--until must not be negative"},
        {{"run", Title, "--until", "x", "--csv", csv}, "Cannot convert \"x\" to a Number"},
        {{"run", Title, "--until", "1", "--vars", "vX", "--csv", csv}, "Variable vX not found."},
        {{"run", Title, "--until", "1", "--set", "KXX=1", "--csv", csv}, "Constant KXX not found."},
        {{"run", Title, "--until", "1", "--set", "KVP=abc", "--csv", csv},
         "Cannot convert \"abc\" to a Number"},
        {{"bode", Title, "--input", "vQ", "--output", "vF", "--csv", csv}, nullptr},
        {{"bode", Title, "--order", "x", "--csv", csv}, "Cannot convert \"x\" to an Integer"},
        {{"bode", Title, "--average", "2.5", "--csv", csv}, "Cannot convert \"2.5\" to an Integer"},
        {{"run", Title, "--until", "1", "--load", Path("missing.zvf"), "--csv", csv}, nullptr},
    };
    // The cases share one csv path that must never come into being, so a file left by one case
    // would make the later ones fail too. Look at the first failure.
    for (const Case& c : cases) {
        sink.Clear();
        Result r = Cli(c.args);
        EXPECT_EQ(r.Status, 1) << c.args[1];
        // This has to be an ASSERT: back() on an empty vector is undefined, so the test must stop
        // here when no message was shown.
        ASSERT_FALSE(sink.Boxes.empty()) << c.args[1];
        if (c.message) {
            EXPECT_EQ(sink.Boxes.back().Text, c.message);
        }
        EXPECT_FALSE(std::filesystem::exists(csv));
    }
    // Wrong command lines give 2, unlike the refused values above, which give 1: here a missing
    // --until, an unknown option and an unknown command.
    EXPECT_EQ(Cli({"run", Title}).Status, 2);
    EXPECT_EQ(Cli({"run", Title, "--until", "1", "--bogus", "1"}).Status, 2);
    EXPECT_EQ(Cli({"frobnicate"}).Status, 2);
}

TEST_F(CliTest, HelpOnEveryCommand) {
    for (const char* command : {"list", "run", "bode", "save", "sweep"}) {
        Result r = Cli({command, "--help"});
        EXPECT_EQ(r.Status, 0) << command;
        EXPECT_NE(r.Out.find(std::string("zelvo-cli ") + command), std::string::npos) << command;
    }
    Result version = Cli({"--version"});
    EXPECT_EQ(version.Status, 0);
    // The whole output is compared, so anything printed besides the name, the version and one
    // newline fails.
    EXPECT_EQ(version.Out, std::string("zelvo-cli ") + ZvVersion + "\n");
}

TEST_F(CliTest, BodeWritesBinsOneToHalfTheRecord) {
    Result r = Cli({"bode", Title});
    ASSERT_EQ(r.Status, 0);
    std::vector<std::string> lines = Lines(r.Out);
    EXPECT_EQ(lines[0], "Hz,Gain dB,Phase deg");
    // A record of 1024 samples gives 1024 / 2 = 512 bins, one row each below the header.
    ASSERT_EQ(lines.size(), 1u + 512u);
    // Bin k of the model's 1024 samples at 0.5 ms: k / 0.512 Hz.
    EXPECT_EQ(lines[1].substr(0, lines[1].find(',')), "1.953125");
    // The closed loop follows its command at low frequency and falls off above its bandwidth.
    auto gainOf = [&](int bin) {
        // The header holds index 0, so bin k sits at lines[k] without any offset. The gain is the
        // text between the first and second comma.
        std::string line = lines[bin];
        std::size_t a = line.find(',');
        return std::stod(line.substr(a + 1, line.find(',', a + 1) - a - 1));
    };
    EXPECT_NEAR(gainOf(1), 0, 1.5);
    // Bin 480 lies at 480 / 0.512 = 937.5 Hz, close to the last bin, 512, at 1000 Hz.
    EXPECT_LT(gainOf(480), -10);
    // Order 20 is above the maximum of 14, and only the failure is checked here, not its message.
    EXPECT_NE(Cli({"bode", Title, "--order", "20"}).Status, 0);
}

TEST_F(CliTest, SaveLoadSaveIsByteIdentical) {
    std::string first = Path("first.zvf"), second = Path("second.zvf");
    ASSERT_EQ(Cli({"save", Title, first, "--set", "KVP=1.5", "--set", "Feedback=Tach"}).Status, 0);
    // The second save passes no --set, so both changed constants can reach the second file only by
    // way of the first.
    ASSERT_EQ(Cli({"save", Title, second, "--load", first}).Status, 0);
    EXPECT_EQ(Slurp(first), Slurp(second));
    // The value is padded on the left to eight characters, five spaces and "1.5", and the line
    // ends in CRLF. A change to either breaks files that are compared byte for byte.
    EXPECT_NE(Slurp(first).find("Constant,KVP,     1.5\r\n"), std::string::npos);

    // Equal files alone would not show that the constants take effect after loading, so a run from
    // the file must also match a run with the same values given by --set.
    Result loaded = Cli({"run", Title, "--until", "0.05", "--load", first});
    Result byHand =
        Cli({"run", Title, "--until", "0.05", "--set", "KVP=1.5", "--set", "Feedback=Tach"});
    EXPECT_EQ(loaded.Out, byHand.Out);
}

TEST_F(CliTest, ExitStatusReachesTheShell) {
    std::string cli = ZELVO_CLI_PATH;
    // std::system returns a wait status, not an exit code. Zero can be compared directly, since it
    // means a normal exit with code 0; other values need WIFEXITED and WEXITSTATUS, as below.
    EXPECT_EQ(std::system((cli + " list > /dev/null").c_str()), 0);
    int status = std::system((cli + " run 'No Such' --until 1 2> /dev/null").c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(CliTest, OverflowStopsTheRunWithItsOwnStatusAndACompleteFile) {
    // Without velocity gain the cascade loop divides by zero at its first sample.
    std::string csv = Path("overflow.csv");
    Result r =
        Cli({"run", "16-1 Cascade Position Loop", "--until", "1", "--set", "KVP=0", "--csv", csv});
    // Overflow has its own status, so a script can tell a run cut short, whose rows are still
    // usable, from a refused one that wrote nothing.
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(sink.Last(), OverflowMessage);
    EXPECT_EQ(sink.Last().find('?'), std::string::npos) << "the tool cannot ask";
    std::vector<std::string> lines = Lines(Slurp(csv));
    // At least one row must follow the header: the samples taken before the overflow are kept, not
    // thrown away.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 5), "Time,");
    // Both "nan" and "inf" contain an n, so looking for the letters n and a finds a non-finite
    // value in any column. The header is skipped because its names hold such letters.
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].find_first_of("na"), std::string::npos) << lines[i];
}

namespace {
// Status is the exit code, or -1 when the wait status shows no normal exit. Err is the complete
// standard error text.
struct Process {
    int Status;
    std::string Err;
};

// Runs the installed tool through the shell; command follows the program name.
Process Shell(const std::filesystem::path& dir, const std::string& command) {
    // The capture file lies beside the folder, not in it ("x" gives "x.stderr"), so that listings
    // of the folder made by the tests do not include it.
    const std::string err = dir.string() + ".stderr";
    // The command is pasted in unquoted, so callers quote their own arguments and may add
    // redirections such as "list > /dev/full". Standard error is redirected after it and stays
    // separate from standard output.
    int status =
        std::system((std::string(ZELVO_CLI_PATH) + " " + command + " 2> '" + err + "'").c_str());
    // The text must be read before the file is removed on the next line.
    Process p{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(err)};
    std::filesystem::remove(err);
    return p;
}

// Lists everything directly in the folder, subfolders and dot files included, so a leftover
// temporary file shows whatever its name.
std::vector<std::string> Names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // A directory iterator gives no particular order; sorting lets tests compare against a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

TEST_F(CliTest, OutputThatCannotBeWrittenIsReportedWithTheSystemsReason) {
    // Two ways for opening to fail: "d" exists but is a folder, while "none" is never created.
    // /dev/full covers the third, since it can be opened but every write to it fails for lack of
    // space.
    std::filesystem::create_directory(dir / "d");
    const std::string folder = Path("d"), missing = Path("none/out.csv");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"run", Title, "--until", "0.01", "--csv", folder},
         "Cannot open " + folder + ": Is a directory"},
        {{"bode", Title, "--csv", missing},
         "Cannot open " + missing + ": No such file or directory"},
        {{"run", Title, "--until", "0.01", "--csv", "/dev/full"},
         "Cannot write /dev/full: No space left on device"},
        {{"save", Title, folder}, "Cannot open " + folder + ": Is a directory"},
        {{"save", Title, Path("none/a.zvf")},
         "Cannot open " + Path("none/a.zvf") + ": No such file or directory"},
        {{"save", Title, "/dev/full"}, "Cannot open /dev/full: No space left on device"},
    };
    for (const Case& c : cases) {
        sink.Clear();
        Result r = Cli(c.args);
        EXPECT_EQ(r.Status, 1) << c.message;
        // Comparing the whole list, not just the last text, also demands that each failure is
        // reported exactly once.
        EXPECT_EQ(sink.Texts(), std::vector<std::string>{c.message});
        // Only the folder made above may remain. Both levels are listed because a temporary file
        // could be left beside the target "d" or inside it.
        EXPECT_EQ(Names(dir), std::vector<std::string>{"d"}) << c.message;
        EXPECT_EQ(Names(dir / "d"), std::vector<std::string>{}) << c.message;
    }
}

TEST_F(CliTest, EmptyFileNamesAreUsageErrorsAndDashIsStandardOutput) {
    // These go through the shell because the message is expected on standard error. The '' in each
    // command reaches the tool as a real, empty argument, which is not the same as leaving it out.
    for (const char* command :
         {"run '4-1 Digital PI Controller' --until 0.01 --csv ''",
          "bode '4-1 Digital PI Controller' --csv ''", "save '4-1 Digital PI Controller' ''"}) {
        Process p = Shell(dir, command);
        EXPECT_EQ(p.Status, 2) << command;
        // rfind with position 0 can match only at the start, so this is a "starts with" test.
        EXPECT_EQ(p.Err.rfind("zelvo-cli: ", 0), 0u) << p.Err;
    }
    EXPECT_EQ(Names(dir), std::vector<std::string>{});

    Result run = Cli({"run", Title, "--until", "0.01", "--csv", "-"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, Cli({"run", Title, "--until", "0.01"}).Out);
    Result save = Cli({"save", Title, "-"});
    EXPECT_EQ(save.Status, 0);
    EXPECT_EQ(save.Out.rfind("Application,", 0), 0u);
    // A dash taken for a file name would have created a file in the current directory, not in the
    // fixture's folder, so that is where to look.
    EXPECT_FALSE(std::filesystem::exists("-"));
}

TEST_F(CliTest, CsvOverAFileKeepsItsPermissionsAndALinkStaysALink) {
    const std::string target = Path("kept.csv"), link = Path("link.csv");
    std::ofstream(target) << "old\n";
    // 0640 differs from the 0644 that the common umask 022 gives a new file, so a target replaced
    // by a fresh file would be noticed.
    std::filesystem::permissions(target, std::filesystem::perms(0640));
    // The link's target is relative and resolves against the folder that holds the link, not the
    // current directory.
    std::filesystem::create_symlink("kept.csv", link);
    ASSERT_EQ(Cli({"run", Title, "--until", "0.01", "--csv", link}).Status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));
    // Equality with the printed run also shows that nothing of "old" is left in the file.
    EXPECT_EQ(Slurp(target), Cli({"run", Title, "--until", "0.01"}).Out);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"kept.csv", "link.csv"}));
}

TEST_F(CliTest, FailingStandardOutputIsNamedWithTheReason) {
    // The shell opens /dev/full as the tool's standard output, so the failure appears only when
    // the tool writes. The two commands report it with different prefixes, "zelvo-cli: " for list
    // and "Error: " for run, and both are pinned.
    Process list = Shell(dir, "list > /dev/full");
    EXPECT_EQ(list.Status, 1);
    EXPECT_EQ(list.Err, "zelvo-cli: Cannot write standard output: No space left on device\n");
    Process run = Shell(dir, "run '4-1 Digital PI Controller' --until 0.01 > /dev/full");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "Error: Cannot write standard output: No space left on device\n");
}

TEST_F(CliTest, AKilledRunLeavesNeitherFileNorTemporary) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        const std::string csv = Path("long.csv");
        const pid_t pid = fork();
        if (pid == 0) {
            // A shell may have started the tests with SIGINT ignored; the tool keeps that.
            signal(SIGINT, SIG_DFL);
            // 1e9 s at 0.5 ms would be 2e12 rows, so the run cannot end before the signal arrives.
            // It is still below the limit of about 4.5e10 s above which --until is refused.
            execl(ZELVO_CLI_PATH, ZELVO_CLI_PATH, "run", Title.c_str(), "--until", "1e9", "--csv",
                  csv.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit ends the child without running the test program's
            // exit handlers or flushing its copied buffers a second time.
            _exit(127);
        }
        // The file being written has no name: it shows as one of the process's descriptors in
        // the folder.
        const std::string folder = std::filesystem::canonical(dir).string() + "/";
        // Asks whether the child holds an open file in the folder. With the error codes, a process
        // folder that cannot be opened gives an empty loop, and a descriptor closed meanwhile
        // gives an empty path that does not match.
        auto writes = [&] {
            std::error_code ec;
            const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
            for (const auto& fd : std::filesystem::directory_iterator(fds, ec)) {
                const std::string to = std::filesystem::read_symlink(fd.path(), ec).string();
                if (to.rfind(folder, 0) == 0) return true;
            }
            return false;
        };
        bool writing = false;
        // Polls every 5 ms, at most 2000 times, so it waits about 10 s before giving up.
        // Signalling without this wait could hit the child before it had opened anything, and the
        // test would prove nothing.
        for (int i = 0; i < 2000 && !writing; ++i) {
            writing = writes();
            if (!writing) usleep(5000);
        }
        EXPECT_TRUE(writing) << "the run never opened the file it writes";
        EXPECT_EQ(Names(dir), std::vector<std::string>{}) << "nothing named while writing";
        kill(pid, sig);
        int status = 0;
        // Waiting reaps the child and makes sure it is gone before the folder is listed again.
        waitpid(pid, &status, 0);
        // The process must die of the signal itself. Catching it and exiting with a code would set
        // WIFEXITED instead and hide the cause from the parent.
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(Names(dir), std::vector<std::string>{});
    }
}

TEST_F(CliTest, AFileForAnotherModelIsRefusedWithoutAQuestion) {
    const std::string other = Path("other.zvf");
    ASSERT_EQ(Cli({"save", "16-2 PID Position Loop", other}).Status, 0);
    // Drops whatever the save may have shown, so that the exact list below holds only messages
    // from the load.
    sink.Clear();
    Result r = Cli({"run", Title, "--until", "0.01", "--load", other});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Not loaded: " + other +
                                                     " is a workbench file for the model \"16-2 "
                                                     "PID Position Loop\", not for \"" +
                                                     Title + "\"."});
    EXPECT_EQ(r.Out, "");
}

TEST_F(CliTest, AFileThatIsNoWorkbenchIsRefused) {
    const std::string csv = Path("out.csv");
    ASSERT_EQ(Cli({"run", Title, "--until", "0.002", "--csv", csv}).Status, 0);
    const std::string text = Path("hello.zvf");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // tool reads it.
    std::ofstream(text) << "hello world\n";
    const std::string empty = Path("empty.zvf");
    // The braces matter: with parentheses this would declare a variable named empty instead of
    // creating an empty file at that path.
    std::ofstream{empty};
    // The third file is the tool's own CSV, which is well-formed output but no workbench.
    for (const std::string& file : {text, empty, csv}) {
        sink.Clear();
        Result r = Cli({"run", Title, "--until", "0.01", "--load", file});
        EXPECT_EQ(r.Status, 1) << file;
        EXPECT_EQ(sink.Texts(), std::vector<std::string>{NotAWorkbenchMessage(file)});
        EXPECT_EQ(r.Out, "") << file;
    }
}

TEST_F(CliTest, ASavedConstantReadsBackExactly) {
    const std::string file = Path("precise.zvf");
    ASSERT_EQ(Cli({"save", Title, file, "--set", "KVP=0.123456789"}).Status, 0);
    std::ifstream in(file, std::ios::binary);
    const std::string saved{std::istreambuf_iterator<char>(in), {}};
    // At 11 characters the value is wider than the eight that short ones are padded to, so it must
    // be written in full, neither padded nor cut. The leading CRLF ties the match to the start of
    // a line.
    EXPECT_NE(saved.find("\r\nConstant,KVP,0.123456789\r\n"), std::string::npos) << saved;
    Result set = Cli({"run", Title, "--until", "0.05", "--set", "KVP=0.123456789"});
    Result loaded = Cli({"run", Title, "--until", "0.05", "--load", file});
    ASSERT_EQ(set.Status, 0);
    EXPECT_EQ(loaded.Out, set.Out);
}

TEST_F(CliTest, ALoadAnEmptyLineStopsRunsWithANote) {
    const std::string file = Path("stopped.zvf");
    ASSERT_EQ(Cli({"save", Title, file, "--set", "KVP=0.5"}).Status, 0);
    std::ifstream in(file, std::ios::binary);
    const std::string saved{std::istreambuf_iterator<char>(in), {}};
    const auto lines = std::size_t(std::count(saved.begin(), saved.end(), '\n'));
    // The first CRLF makes the empty line and the record after it must stay unread. Its KVP
    // differs from the saved 0.5, so applying it would change the run.
    std::ofstream(file, std::ios::app) << "\r\nConstant,KVP,2\r\n";
    sink.Clear();
    Result loaded = Cli({"run", Title, "--until", "0.01", "--load", file});
    EXPECT_EQ(loaded.Status, 0);
    ASSERT_EQ(sink.Boxes.size(), 1u);
    EXPECT_EQ(sink.Boxes[0].Title, "Note");
    EXPECT_EQ(sink.Boxes[0].Text, StoppedLoadNote(file, lines + 1, 1));
    // The records before the empty line still count: the run is that of KVP=0.5, neither the
    // default nor the 2 behind the gap.
    EXPECT_EQ(loaded.Out, Cli({"run", Title, "--until", "0.01", "--set", "KVP=0.5"}).Out);
}

// --tsample goes through the set-up dialog's checks: what the dialog refuses fails with its
// message before anything is written; what it takes runs, the model's own value unchanged.
TEST_F(CliTest, BodeSampleTimeIsCheckedAsTheSetupDialogChecksIt) {
    std::string csv = Path("bode.csv");
    struct Case {
        const char* value;
        const char* message;
    } refused[] = {
        {"1e-9", "Active Sample Time < 0%.  Raise Order or SampleTime, or Reduce End Zero Time."},
        {"1e-300", "Active Sample Time < 0%.  Raise Order or SampleTime, or Reduce End Zero Time."},
        {"0", "Sample Time must be > 0"},
        {"-0.001", "Sample Time must be > 0"},
    };
    for (const Case& c : refused) {
        sink.Clear();
        Result r = Cli({"bode", Title, "--tsample", c.value, "--csv", csv});
        EXPECT_EQ(r.Status, 1) << c.value;
        EXPECT_EQ(sink.Last(), c.message) << c.value;
        EXPECT_FALSE(std::filesystem::exists(csv)) << c.value;
    }

    Result longer = Cli({"bode", Title, "--tsample", "0.001"});
    ASSERT_EQ(longer.Status, 0);
    std::vector<std::string> lines = Lines(longer.Out);
    ASSERT_EQ(lines.size(), 1u + 512u);
    // 1024 samples at 1 ms last 1.024 s, so the first bin moves to 1 / 1.024 = 0.9765625 Hz while
    // the number of bins stays 512.
    EXPECT_EQ(lines[1].substr(0, lines[1].find(',')), "0.9765625");

    // 0.5 ms is the model's own sample time, so giving it explicitly must change nothing.
    Result same = Cli({"bode", Title, "--tsample", "0.0005"});
    ASSERT_EQ(same.Status, 0);
    EXPECT_EQ(same.Out, Cli({"bode", Title}).Out);
}

// --average 1 is the plain measurement, byte for byte; more records add each bin's coherence,
// high for 4-1's linear loop in its band and low everywhere for 13-1's default pair, whose
// single measurement is noise.
TEST_F(CliTest, BodeAverageAddsTheCoherenceOfEachBin) {
    EXPECT_EQ(Cli({"bode", Title, "--average", "1"}).Out, Cli({"bode", Title}).Out);

    // Coherence is the last column, so it is cut after the last comma. The result has no entry for
    // the header: index k holds bin k + 1.
    auto coherence = [](const std::string& csv) {
        std::vector<double> c;
        const std::vector<std::string> lines = Lines(csv);
        EXPECT_EQ(lines.at(0), "Hz,Gain dB,Phase deg,Coherence");
        for (std::size_t i = 1; i < lines.size(); ++i)
            c.push_back(std::stod(lines[i].substr(lines[i].rfind(',') + 1)));
        return c;
    };
    const CliResult loop = Cli({"bode", Title, "--average", "8"});
    ASSERT_EQ(loop.Status, 0);
    const std::vector<double> c = coherence(loop.Out);
    // Guards the indexing below. Its last index, 50, is bin 51 at 51 / 0.512 = 99.6 Hz, the last
    // one under 100 Hz.
    ASSERT_EQ(c.size(), 512u);
    // Bin k lies at k / 0.512 Hz: up to 100 Hz the loop is a clean linear response.
    for (std::size_t k = 0; k < 51; ++k)
        EXPECT_GT(c[k], 0.99) << "bin " << k + 1;

    const CliResult motor = Cli({"bode", "13-1 Motor Feedback", "--average", "16"});
    ASSERT_EQ(motor.Status, 0);
    const std::vector<double> m = coherence(motor.Out);
    // max_element on an empty vector returns end(), which must not be dereferenced. Checking the
    // maximum covers every bin at once.
    ASSERT_FALSE(m.empty());
    EXPECT_LT(*std::max_element(m.begin(), m.end()), 0.5);

    sink.Clear();
    EXPECT_EQ(Cli({"bode", Title, "--average", "65"}).Status, 1);
    EXPECT_EQ(sink.Last(), "Averages must be from 1 to 64");
}

// --order meets the dialog's checks too, and a measurement or a run that could not end before
// the clock stands still (2^52 steps of 4-1's 10 us, about 4.5e10 s) is refused before it starts.
TEST_F(CliTest, SettingsThatCouldNeverFinishAreRefusedWithTheirMessage) {
    const std::string longStart = Path("long-start.zvf");
    {
        // The inner block closes the stream, so the file is complete before a command loads it.
        // Binary mode keeps the CRLF line ends as written.
        std::ofstream file(longStart, std::ios::binary);
        file << "Application," << ZvApplicationTitle << "\r\nModel," << Title
             << "\r\nXfer,MainXFer,tStartDelay,1e15\r\n";
    }
    // Order 3 is within the range of 3 to 14 yet fails the active time check, while 2 and 15 lie
    // just outside. The lengths add up in doubles: 1024 samples of 1e300 s make 1.024e+303 s, and
    // 1e15 s plus 0.512 s prints as .5 because doubles there are 0.125 apart.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"bode", Title, "--order", "3"},
         "Active Sample Time < 0%.  Raise Order or SampleTime, or Reduce End Zero Time."},
        {{"bode", Title, "--order", "2"}, "Minimum Order = 3"},
        {{"bode", Title, "--order", "15"}, "Maximum Order = 14"},
        {{"bode", Title, "--tsample", "1e300"},
         "A measurement would last 1.024e+303 s: beyond 45035996273.70496 s the model's clock "
         "stands still."},
        {{"bode", Title, "--load", longStart},
         "A measurement would last 1000000000000000.5 s: beyond 45035996273.70496 s the model's "
         "clock stands still."},
        {{"run", Title, "--until", "1e300"},
         "--until 1e+300 is beyond 45035996273.70496 s, where the model's clock stands still."},
        {{"sweep", Title, "--vary", "KVP=1,2", "--until", "1e11"},
         "--until 1e+11 is beyond 45035996273.70496 s, where the model's clock stands "
         "still."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        sink.Clear();
        Result r = Cli(c.args);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(sink.Last(), c.message);
        EXPECT_EQ(r.Out, "");
    }
}
