// One event of the run loop ends after a bounded number of solver steps, whatever the
// instruments ask for, and splitting a long wait into several events changes no result.

#include "core/ZvBenchTop.h"
#include "core/ZvModel.h"
#include "core/ZvSolver.h"
#include "core/ZvVar.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::unique_ptr<ZvModel> Load(const std::string& title) {
    return std::unique_ptr<ZvModel>(LoadModel(FindModel(title)));
}

void Read(ZvModel& m, const std::string& record) {
    ZvFields fields;
    std::istringstream text(record);
    for (std::string field; std::getline(text, field, ',');)
        fields.push_back(field);
    m.LoadRecord(fields, record, true);
}

} // namespace

// A time base of 6.7e63 s/div from a damaged file once made one event run for ever.
TEST(EventBound, AHugeScopeIntervalStillLetsTheRunLoopTurn) {
    RecordingSink sink;
    auto m = Load("4-1 Digital PI Controller");
    ASSERT_TRUE(m);
    Read(*m, "Scope,MainScope,Channel,Time,0,6.7e63,0,1,6.7e63,0");
    const double step = m->Solver->FixedStep();
    ASSERT_GT(step, 0);
    for (int event = 1; event <= 3; ++event) {
        const double before = m->GetTime();
        m->Advance();
        EXPECT_LE(m->GetTime() - before, (ZvModel::MaxStepsPerEvent + 1) * step) << event;
    }
    EXPECT_GE(m->GetTime(), ZvModel::MaxStepsPerEvent * step) << "simulated time moves on";
}

// The same model run once with the events split by the bound and once to the same time in one
// solver call: every variable equal to the last bit.
TEST(EventBound, SplitEventsGiveTheResultsOfOneLongRun) {
    RecordingSink sink;
    auto split = Load("4-1 Digital PI Controller");
    auto whole = Load("4-1 Digital PI Controller");
    ASSERT_TRUE(split && whole);
    // No sample for longer than two bounds: the wait is split into several events.
    const std::string slow = "Scope,MainScope,Channel,Time,0,1000,0,1,1000,0";
    Read(*split, slow);
    Read(*whole, slow);
    const double step = split->Solver->FixedStep();
    const double until = 2.5 * ZvModel::MaxStepsPerEvent * step;
    int events = 0;
    while (split->GetTime() < until) {
        split->Advance();
        ++events;
    }
    EXPECT_GE(events, 3);
    whole->Solver->RunUntil(split->GetTime());
    ASSERT_EQ(whole->GetTime(), split->GetTime());
    ASSERT_EQ(whole->Bench->Vars.Count(), split->Bench->Vars.Count());
    for (int i = 0; i < split->Bench->Vars.Count(); ++i)
        EXPECT_EQ(whole->Bench->Vars.VarAt(i)->Value, split->Bench->Vars.VarAt(i)->Value)
            << split->Bench->Vars.VarAt(i)->Name;
}
