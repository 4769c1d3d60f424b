// Benches with their windows on separate threads share nothing mutable: each thread's messages,
// host, meter placement and trigger lamp are its own, and a bench computes the same numbers
// beside another.

#include "core/ZvModel.h"
#include "instruments/meter/MeterMeasurement.h"
#include "support/RecordingSink.h"
#include "support/ScriptedHost.h"
#include "windows/ZvBenchWindows.h"
#include "windows/meter/TZvMeterF.h"
#include "windows/scope/TZvScopeF.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
const std::string Title = "4-1 Digital PI Controller";

struct BenchOutcome {
    std::vector<std::string> Messages;
    int ScopesAnnounced = 0;
    int FirstMeterLeft = -1;
    int FirstMeterTop = -1;
    int MeterCountAfter = -1;
    int MostLampHold = 0;
    std::vector<double> Trace;
};

// Runs a bench of Title on the calling thread with its own sink and host; refused is typed into
// KVP, which keeps its value and reports. Both threads pass start together so they overlap.
BenchOutcome RunBench(const std::string& refused, std::latch* start) {
    RecordingSink sink;
    ScriptedHost host;
    BenchOutcome outcome;
    host.OnCreated<TZvScopeF>([&](TZvScopeF&) { ++outcome.ScopesAnnounced; });
    if (start) start->arrive_and_wait();

    std::unique_ptr<ZvModel> model(LoadModel(FindModel(Title)));
    ZvBenchWindows windows(*model->Bench, nullptr);
    windows.Announce();
    ZvConst* kvp = model->Bench->Consts.FindByName("KVP");
    model->Bench->SetConstantFromText(*kvp, refused);
    TZvMeterF* meter = windows.OpenMeter("M1");
    outcome.FirstMeterLeft = meter->Window.Left;
    outcome.FirstMeterTop = meter->Window.Top;
    outcome.MeterCountAfter = MeterMeasurement::MeterCount;

    const ZvVar* vF = nullptr;
    for (ZvVar* v : model->Bench->Vars)
        if (v->Name == "vF") vF = v;
    while (model->Bench->Time < 0.2) {
        model->Advance();
        windows.Refresh();
        outcome.MostLampHold = std::max(outcome.MostLampHold, TZvScopeF::TriggerLampHold);
        outcome.Trace.push_back(vF->Value);
    }
    outcome.Messages = sink.Texts();
    return outcome;
}
} // namespace

TEST(ThreadedBench, TwoBenchesOnTwoThreadsDoNotInterfere) {
    RecordingSink mainSink;
    // As if the desktop had opened meters and a scope had just triggered on this thread.
    MeterMeasurement::MeterCount = 7;
    TZvScopeF::TriggerLampHold = 0;
    const BenchOutcome alone = RunBench("0.72", nullptr);
    mainSink.Clear();
    MeterMeasurement::MeterCount = 7;
    TZvScopeF::TriggerLampHold = 0;

    std::latch start(2);
    BenchOutcome a, b;
    std::thread ta([&] { a = RunBench("first", &start); });
    std::thread tb([&] { b = RunBench("second", &start); });
    ta.join();
    tb.join();

    EXPECT_EQ(a.Messages, std::vector<std::string>{"Cannot convert \"first\" to a Number"});
    EXPECT_EQ(b.Messages, std::vector<std::string>{"Cannot convert \"second\" to a Number"});
    EXPECT_TRUE(mainSink.Boxes.empty());

    for (const BenchOutcome* o : {&a, &b}) {
        EXPECT_EQ(o->ScopesAnnounced, alone.ScopesAnnounced);
        // A new thread places its first meter in the first slot, whatever this thread opened.
        EXPECT_EQ(o->FirstMeterLeft, 100);
        EXPECT_EQ(o->FirstMeterTop, 10);
        EXPECT_EQ(o->MeterCountAfter, 1);
        EXPECT_GT(o->MostLampHold, 0);
        EXPECT_EQ(o->Trace, alone.Trace);
    }
    EXPECT_GT(alone.ScopesAnnounced, 0);
    EXPECT_EQ(alone.FirstMeterLeft, (7 * 25) % 220 + 100);
    EXPECT_EQ(MeterMeasurement::MeterCount, 7);
    EXPECT_EQ(TZvScopeF::TriggerLampHold, 0);
}
