// Row intervals a solver step cannot tell apart, through every door of the command line: run
// --every, sweep --every, and a workbench file whose scope samples faster than the solver steps.

#include "cli/ZvCommands.h"
#include "cli/ZvSweep.h"
#include "core/ZvModel.h"
#include "support/CliRun.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace {
const std::string Title = "4-1 Digital PI Controller";
// 4-1 steps its solver by 10 us; 1 ms is a hundred steps.
constexpr double Step = 1e-5;
const std::string Until = "0.001";

struct Interval {
    double Seconds;
    // Rows of a run to Until at that interval, when it is at least a step.
    std::size_t Rows;
};
// 0 rows: shorter than a step.
const Interval Intervals[] = {
    {5e-324, 0}, {1e-300, 0}, {1e-9, 0}, {Step / 2, 0}, {Step, 101}, {1e-4, 11},
};

// The times of a CSV's rows (first column, or the column after the sweep's leading ones).
std::vector<std::string> Times(const std::string& csv, std::size_t column = 0) {
    std::vector<std::string> times;
    std::vector<std::string> lines = Lines(csv);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        std::string field;
        for (std::size_t c = 0; c <= column; ++c)
            std::getline(fields, field, ',');
        times.push_back(field);
    }
    return times;
}

// Rows in time order, and at an interval longer than a step no time twice. At exactly one step
// a row may repeat: the bench's time is a running sum of steps, the instants are products, and a
// boundary a rounding error past its instant also serves the next one.
void ExpectRowsApart(const std::vector<std::string>& times, double every) {
    std::vector<double> t;
    for (const std::string& s : times)
        t.push_back(std::strtod(s.c_str(), nullptr));
    EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));
    const std::size_t distinct = std::set<double>(t.begin(), t.end()).size();
    if (every > Step)
        EXPECT_EQ(distinct, t.size());
    else
        EXPECT_GE(distinct, t.size() * 9 / 10);
}

using RowIntervalTest = CliFixture;
} // namespace

TEST_F(RowIntervalTest, AGivenIntervalShorterThanAStepIsRefusedBeforeAnyRow) {
    for (const Interval& i : Intervals) {
        const std::string every = batch::FormatValue(i.Seconds);
        SCOPED_TRACE(every);
        const std::string csv = Path("run.csv");
        sink.Clear();
        CliResult run = Cli({"run", Title, "--until", Until, "--every", every, "--csv", csv});
        std::ostringstream sweepOut, sweepLog;
        const int sweepStatus =
            batch::SweepCommand({"sweep", Title, "--vary", "KVP=1,2", "--until", Until, "--every",
                                 every, "--vars", "vF", "--jobs", "2"},
                                sweepOut, sweepLog);
        if (i.Rows == 0) {
            EXPECT_EQ(run.Status, 1);
            EXPECT_FALSE(std::filesystem::exists(csv));
            EXPECT_EQ(sweepStatus, 1);
            EXPECT_EQ(sweepOut.str(), "");
            ASSERT_EQ(sink.Boxes.size(), 2u);
            for (const RecordedBox& box : sink.Boxes)
                EXPECT_EQ(box.Text, "--every " + every +
                                        " is shorter than the solver step of 1e-05 s: its "
                                        "instants cannot be told apart.");
            continue;
        }
        ASSERT_EQ(run.Status, 0) << sink.Last();
        EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
        const std::vector<std::string> times = Times(Slurp(csv));
        EXPECT_EQ(times.size(), i.Rows);
        ExpectRowsApart(times, i.Seconds);
        ASSERT_EQ(sweepStatus, 0) << sweepLog.str();
        EXPECT_EQ(Times(sweepOut.str(), 1).size(), 2 * i.Rows);
    }
}

// A scope interval from a file sets the rows' default spacing: one shorter than a step is
// raised to one step with a note, so the run ends with a row per step.
TEST_F(RowIntervalTest, AFilesScopeIntervalShorterThanAStepIsRaisedToOneStep) {
    for (const Interval& i : Intervals) {
        SCOPED_TRACE(i.Seconds);
        // The scope's interval is its time scale over ten divisions of 400 sample gaps.
        const std::string scale = batch::FormatValue(i.Seconds * 40);
        const std::string file = Path("tiny.zvf");
        std::ofstream(file, std::ios::binary)
            << "Application," << ZvApplicationTitle << "\r\nModel," << Title
            << "\r\nScope,MainScope,Channel,Time,0," << scale << ",0,1," << scale << ",0\r\n";
        sink.Clear();
        CliResult r = Cli({"run", Title, "--load", file, "--until", Until, "--vars", "vF"});
        ASSERT_EQ(r.Status, 0) << sink.Last();
        const std::vector<std::string> times = Times(r.Out);
        ExpectRowsApart(times, std::max(i.Seconds, Step));
        if (i.Rows == 0) {
            EXPECT_EQ(times.size(), 101u);
            ASSERT_EQ(sink.Boxes.size(), 1u);
            EXPECT_NE(sink.Last().find("shorter than the solver step: rows are 1e-05 s apart."),
                      std::string::npos)
                << sink.Last();
        } else {
            EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
            EXPECT_NEAR(static_cast<double>(times.size()), static_cast<double>(i.Rows), 1);
        }
    }
}
