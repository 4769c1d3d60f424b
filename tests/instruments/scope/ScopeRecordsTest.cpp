// The "Scope" records of a scope without a window, as the command line has it: its own records
// applied and written, its window's kept as read and written back in their place.

#include "core/ZvBenchTop.h"
#include "core/ZvChannel.h"
#include "core/ZvConst.h"
#include "core/ZvVar.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "support/RecordingSink.h"
#include "support/TestModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Splits at each comma, starting from one empty field, so empty entries are kept: "a,,b" gives
// three fields and an empty line gives one. There is no quoting, so a name holding a comma would
// be split.
ZvFields Fields(const std::string& line) {
    ZvFields fields(1);
    for (char ch : line)
        if (ch == ',')
            fields.emplace_back();
        else
            fields.back() += ch;
    return fields;
}

// Variables "a" (V, scale 5), "b" (no units, scale 2) and the hidden "c" (A), a constant, and
// a scope of 101 points.
struct Windowless {
    // The bench takes over everything created here. The scope comes last because its channels are
    // built from the variables that exist at that moment.
    Windowless() {
        new ZvConst(Model.Bench, "Kp", "", 2, 0.1, 100);
        new ZvVar(Model.Bench, "a", "V", 5, 0, 1.0, true, false);
        new ZvVar(Model.Bench, "b", "", 2, 0, 1.0, true, false);
        new ZvVar(Model.Bench, "c", "A", 1, 0, 1.0, false, false);
        Scope = new ScopeAcquisition(Model.Bench, nullptr, 101, 202);
    }
    std::string Save() {
        std::ostringstream out;
        Scope->SaveRecords(out);
        return out.str();
    }
    // LoadRecord gets the line both split and whole; the whole text is what error messages quote.
    // With loadSizes false, Display records are passed over.
    void Load(const std::string& line, bool loadSizes = true) {
        Model.Bench->LoadRecord(Fields(line), line, loadSizes);
    }

    // Comes before Model so that it is there when the model is built and outlives it.
    RecordingSink Sink;
    TestModel Model;
    ScopeAcquisition* Scope;
};

// Ends every line with CR LF, the last one too, as SaveRecords does; the tests compare the whole
// text.
std::string Joined(const Lines& lines) {
    std::string text;
    for (const std::string& l : lines)
        text += l + "\r\n";
    return text;
}

// After the name come showing, Y scale, Y offset, the X-mapped flag and the X scale. The time
// channel is written first, and it alone is mapped to X by default.
const Lines Channels = {
    "Scope,MainScope,Channel,Time,0,0.01,0,1,0.01,0",
    "Scope,MainScope,Channel,a,1,5,0,0,5,0",
    "Scope,MainScope,Channel,b,1,2,0,0,2,0",
    "Scope,MainScope,Channel,c,0,1,0,0,1,0",
};
// The records of a default trigger: its source is "a", the first showing channel, and it is in
// auto mode. The order matters, since the saved text is compared as a whole.
const Lines Trigger = {
    "Scope,MainScope,Trigger,Channel,a",     "Scope,MainScope,Trigger,PosSlope,1",
    "Scope,MainScope,Trigger,Level,0",       "Scope,MainScope,Trigger,Position,20",
    "Scope,MainScope,Trigger,AutoMode,1",    "Scope,MainScope,Trigger,ContinuousMode,0",
    "Scope,MainScope,Trigger,NormalMode,0",  "Scope,MainScope,Trigger,RollMode,0",
    "Scope,MainScope,Trigger,InitDelay,0",   "Scope,MainScope,Trigger,TInitDelay,0",
    "Scope,MainScope,Trigger,CountEvents,0", "Scope,MainScope,Trigger,NumEvents,1",
    "Scope,MainScope,Trigger,DelayAfter,0",  "Scope,MainScope,Trigger,TDelayAfter,0",
    "Scope,MainScope,Trigger,StopModel,0",
};

Lines Concatenated(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The Display record stands between the channels and the trigger, and its numbers run height,
// left, top, width.
TEST(ScopeAcquisitionRecords, WrittenInOrderWithTheDesignPlacement) {
    Windowless w;
    EXPECT_EQ(w.Save(),
              Joined(Concatenated(
                  {Channels, {"Scope,MainScope,Display,wsNormal,368,249,106,396"}, Trigger})));
}

TEST(ScopeAcquisitionRecords, WindowRecordsAreKeptAsReadAndWrittenInTheirPlace) {
    // "Nope" names no constant on the bench, yet its record must survive: without a window these
    // lines are stored, not interpreted.
    const Lines window = {"Scope,MainScope,Display,wsMaximized,400,10,20,500",
                          "Scope,MainScope,ConstForm,Kp,640,480",
                          "Scope,MainScope,ConstForm,Nope,5,6"};
    Windowless w;
    for (const std::string& line : Concatenated({Channels, window, Trigger}))
        w.Load(line);
    // A second record of a dialog replaces the first, in its place.
    w.Load("Scope,MainScope,ConstForm,Kp,1,2");
    EXPECT_TRUE(w.Sink.Boxes.empty()) << w.Sink.Last();
    EXPECT_EQ(
        w.Save(),
        Joined(Concatenated(
            {Channels, {window[0], "Scope,MainScope,ConstForm,Kp,1,2", window[2]}, Trigger})));

    // With sizes switched off the first Display record is not stored, and the second, which is too
    // short, raises no message. Saving then writes the design placement, not the maximized one.
    Windowless unsized;
    unsized.Load(window[0], false);
    unsized.Load("Scope,MainScope,Display,wsNormal,3", false);
    EXPECT_TRUE(unsized.Sink.Boxes.empty()) << "skipped before it is checked";
    EXPECT_NE(unsized.Save().find("Scope,MainScope,Display,wsNormal,368,249,106,396\r\n"),
              std::string::npos);
}

TEST(ScopeAcquisitionRecords, OwnRecordsApplyWithoutAWindow) {
    struct Case {
        const char* line;
        std::function<bool(const ScopeAcquisition&)> holds;
    };
    // Each line is applied to a fresh scope. Mapping "b" to X turns on XY mode and unmaps time,
    // but unmapping time itself has no effect while nothing else is mapped. An X scale of 0.02
    // over 101 points gives 0.02 * 10 / 100 = 0.002. Position 150 is held to 100, and 4.9 events
    // are cut to 4. The record for "Other" names an unknown channel, but it must pass silently
    // because it belongs to another scope.
    const std::vector<Case> cases = {
        {"Scope,MainScope,Channel,b,1,2,0,1,2,0",
         [](const ScopeAcquisition& s) {
             return s.XYMode && s.Channels[1]->XMapped && !s.TimeChannel->XMapped;
         }},
        {"Scope,MainScope,Channel,Time,1,0.01,0,0,0.01,0",
         [](const ScopeAcquisition& s) { return s.TimeChannel->XMapped && !s.XYMode; }},
        {"Scope,MainScope,Channel,Time,1,0.01,0,1,0.02,0",
         [](const ScopeAcquisition& s) { return s.SampleInterval == 0.002; }},
        {"Scope,MainScope,Channel,c,1,0.5,-1,0,1,0",
         [](const ScopeAcquisition& s) {
             const ZvChannel& c = *s.Channels[2];
             // "c" starts hidden with a scale of 1, so all three values checked here come from the
             // record.
             return c.Showing && c.YScale == 0.5 && c.YOffset == -1;
         }},
        {"Scope,MainScope,Trigger,Channel,Time",
         [](const ScopeAcquisition& s) { return s.Trigger->Source == s.TimeChannel; }},
        {"Scope,MainScope,Trigger,NormalMode,1",
         [](const ScopeAcquisition& s) { return s.Trigger->IsNormal(); }},
        {"Scope,MainScope,Trigger,NormalMode,0",
         [](const ScopeAcquisition& s) { return s.Trigger->IsAuto(); }},
        {"Scope,MainScope,Trigger,Position,150",
         [](const ScopeAcquisition& s) { return s.Trigger->Position == 100; }},
        {"Scope,MainScope,Trigger,NumEvents,4.9",
         [](const ScopeAcquisition& s) { return s.Trigger->NumEvents == 4; }},
        {"Scope,MainScope,Trigger,StopModel,1",
         [](const ScopeAcquisition& s) { return s.SingleShot; }},
        {"Scope,Other,Channel,zz,1,5,0,0,5,0", [](const ScopeAcquisition&) { return true; }},
    };
    for (const Case& c : cases) {
        Windowless w;
        w.Load(c.line);
        EXPECT_TRUE(c.holds(*w.Scope)) << c.line;
        EXPECT_TRUE(w.Sink.Boxes.empty()) << c.line << ": " << w.Sink.Last();
    }
}

TEST(ScopeAcquisitionRecords, AChannelRecordRestartsTheTimebase) {
    Windowless w;
    for (int i = 0; i < 20; ++i)
        w.Model.Advance();
    // Makes sure acquisition is under way, or the return to WaitingForTrigger below would prove
    // nothing.
    ASSERT_EQ(w.Scope->AcquireState, ScopeAcquisition::Acquiring);
    w.Load("Scope,MainScope,Channel,a,1,10,0,0,5,0");
    EXPECT_EQ(w.Scope->AcquireState, ScopeAcquisition::WaitingForTrigger);
    // Back on the last of the 202 history slots, as after construction.
    EXPECT_EQ(w.Scope->HistoryIndex, 201);
    EXPECT_EQ(w.Scope->Channels[0]->ScreenWidth, ScopeAcquisition::DefaultScreenWidth);
}

// "v8" is the ninth variable, so it starts hidden although created with show set. A record asking
// to show it is accepted without lifting the limit: the eight earlier channels keep their places,
// and the file saved afterwards says 0 for it.
TEST(ScopeAcquisitionRecords, AFileShowsNoMoreThanEightChannels) {
    RecordingSink sink;
    TestModel model;
    for (int i = 0; i < 9; ++i)
        new ZvVar(model.Bench, "v" + std::to_string(i), "", 1, 0, 1.0, true, false);
    auto* scope = new ScopeAcquisition(model.Bench, nullptr, 101, 202);
    ASSERT_FALSE(scope->Channels[8]->Showing);
    const std::string line = "Scope,MainScope,Channel,v8,1,1,0,0,1,0";
    model.Bench->LoadRecord(Fields(line), line, true);
    EXPECT_FALSE(scope->Channels[8]->Showing);
    std::ostringstream out;
    scope->SaveRecords(out);
    // The leading line break ties the match to a whole record, from its start to its end.
    EXPECT_NE(out.str().find("\r\nScope,MainScope,Channel,v8,0,1,0,0,1,0\r\n"), std::string::npos);
}

// A fault costs only its own record: exactly one message appears and the saved text stays the
// same. The wrong-count cases are each one field short; a Channel record, for example, needs ten
// fields and gets nine.
TEST(ScopeAcquisitionRecords, FaultyRecordsAreReportedAndSkipped) {
    struct Case {
        std::string line;
        std::string message;
    };
    const std::string u = "Scope,MainScope,";
    const std::vector<Case> cases = {
        {u + "Bogus,1", "Unrecognized line to load in \"" + u + "Bogus,1\""},
        {u + "Channel,zz,1,5,0,0,5,0", "Cannot find channel zz"},
        {u + "Channel,a,1,5,0,0,5",
         "File error:  wrong number entries in " + u + "Channel,a,1,5,0,0,5"},
        {u + "Trigger,Level", "Wrong number of entries in " + u + "Trigger,Level"},
        {u + "Trigger,Bogus,1", "Error:  Cannot load line: " + u + "Trigger,Bogus,1"},
        {u + "Trigger,Channel,zz", "Trigger Channel Invalid"},
        {u + "Display,wsNormal,1,2,3",
         "File error:  wrong number entries in " + u + "Display,wsNormal,1,2,3"},
        {u + "ConstForm,Kp,10", "File error:  wrong number entries in " + u + "ConstForm,Kp,10"},
    };
    for (const Case& c : cases) {
        Windowless w;
        // Taken before loading, so that a record applied in part would show up as a difference.
        const std::string before = w.Save();
        w.Load(c.line);
        EXPECT_EQ(w.Sink.Texts(), Lines{c.message}) << c.line;
        EXPECT_EQ(w.Save(), before) << c.line << " changed the scope";
    }
}

} // namespace
