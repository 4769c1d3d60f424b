// The scope's construction on a bench: its channel array, trigger, lookups and timebase, and
// the bench's ownership of it.

#include "core/ZvBenchTop.h"
#include "core/ZvChannel.h"
#include "core/ZvVar.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Holds what a test shares: a sink for reported messages and a heap-allocated bench that already
// has its time variable. Tests add variables first and the scope last, because the scope builds
// its channel array from the bench's variables while it is being constructed.
struct Bench {
    // Takes ownership of the bench handed in, or makes a plain one when given null; the destructor
    // deletes it either way.
    explicit Bench(ZvBenchTop* bench = nullptr) : Top(bench ? bench : new ZvBenchTop) {
        // The 0.01 is the time per division, from which LengthsNameAndTimebase works out the
        // sample interval.
        new ZvTimeVar(Top, "Time", "sec", 0.01, 1.0);
    }
    ~Bench() { delete Top; }
    ZvVar* Var(const std::string& name, bool show, bool internal = false,
               const std::string& units = "V") {
        return new ZvVar(Top, name, units, 2, 0, 1.0, show, internal);
    }
    // The bench's.
    ScopeAcquisition* Scope(ZvTrigger* trigger = nullptr, int points = 401, int history = 802,
                            const std::string& name = "MainScope") {
        return new ScopeAcquisition(Top, trigger, points, history, name);
    }

    // Declared before Top because members are initialised in declaration order: the sink exists
    // before the bench is built, and it is still alive while the destructor deletes the bench.
    RecordingSink Sink;
    ZvBenchTop* Top;
};

std::vector<std::string> Names(const ScopeAcquisition& scope) {
    std::vector<std::string> names;
    for (ZvChannel* c : scope.Channels)
        names.push_back(c->Var->Name);
    return names;
}

std::vector<bool> Showing(const ScopeAcquisition& scope) {
    std::vector<bool> showing;
    for (ZvChannel* c : scope.Channels)
        showing.push_back(c->Showing);
    return showing;
}

// An internal variable gets no channel even when its show flag is set, while "c", not internal but
// created with show off, does get one. Visible here therefore means not internal, and Showing is a
// separate state of the channel.
TEST(ScopeAcquisitionChannels, OneChannelPerVisibleVariableInBenchOrder) {
    Bench b;
    b.Var("a", true);
    b.Var("hidden", true, true);
    b.Var("c", false, false, "");
    ScopeAcquisition* scope = b.Scope();

    EXPECT_EQ(scope->ChannelCount, 2);
    EXPECT_EQ(Names(*scope), (std::vector<std::string>{"a", "c"}));
    // The time variable has a channel of its own outside the Channels array, so it is not part of
    // ChannelCount.
    EXPECT_EQ(scope->TimeChannel->Var, b.Top->TimeVar);
    EXPECT_TRUE(scope->TimeChannel->XMapped);
    EXPECT_EQ(b.Top->Scopes, std::vector<ZvInstrument*>{scope});
    EXPECT_STREQ(scope->Kind, "Scope");
    EXPECT_TRUE(b.Sink.Boxes.empty());

    EXPECT_EQ(scope->FindChannel("Time"), scope->TimeChannel);
    // "c" is the third variable made but sits at index 1, because "hidden" leaves no gap in the
    // array.
    EXPECT_EQ(scope->FindChannel("c"), scope->Channels[1]);
    EXPECT_EQ(scope->FindChannel("hidden"), nullptr);
    EXPECT_EQ(scope->FindChannel("a (V)"), nullptr) << "labels must be stripped first";
}

// Two channels carry the name "Time" here, the scope's own and the one in the array, so the lookup
// order decides which is returned.
TEST(ScopeAcquisitionChannels, TheTimeChannelIsFoundBeforeAVariableOfTheSameName) {
    Bench b;
    b.Var("Time", true);
    ScopeAcquisition* scope = b.Scope();
    EXPECT_EQ(scope->FindChannel("Time"), scope->TimeChannel);
}

// "off" sits at index 0 and does not use up one of the eight places, so s1 to s8 at indices 1 to 8
// show, while s9 and s10 lose out although they were created with show set.
TEST(ScopeAcquisitionChannels, AtMostEightShow) {
    Bench b;
    b.Var("off", false);
    for (const char* name : {"s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9", "s10"})
        b.Var(name, true);
    ScopeAcquisition* scope = b.Scope();
    EXPECT_EQ(Showing(*scope), (std::vector<bool>{false, true, true, true, true, true, true, true,
                                                  true, false, false}));

    // Showing more than eight keeps the first eight in array order.
    scope->Channels[2]->Hide();
    scope->Channels[0]->Show();
    scope->Channels[10]->Show();
    // Hiding index 2 leaves seven showing, and adding 0 and 10 makes nine. Counting from the
    // front, 0, 1 and 3 to 8 fill the eight places, so 10 is hidden again although it was a
    // deliberate Show.
    scope->LimitShowing();
    EXPECT_EQ(Showing(*scope), (std::vector<bool>{true, true, false, true, true, true, true, true,
                                                  true, false, false}));
}

TEST(ScopeAcquisitionChannels, DefaultTriggerSource) {
    struct Case {
        const char* what;
        std::vector<bool> shown;
        int source; // channel index, -1 for the time channel
    };
    const Case cases[] = {
        {"first showing channel", {false, true, true}, 1},
        {"first channel when none shows", {false, false}, 0},
        {"the time channel when there is no channel", {}, -1},
    };
    for (const Case& c : cases) {
        Bench b;
        const char* names[] = {"v0", "v1", "v2"};
        for (std::size_t i = 0; i < c.shown.size(); ++i)
            b.Var(names[i], c.shown[i]);
        ScopeAcquisition* scope = b.Scope();
        // The case stores an index, not a pointer, because the channels exist only once the scope
        // has been built; -1 is translated here.
        ZvChannel* expected = c.source < 0 ? scope->TimeChannel : scope->Channels[c.source];
        EXPECT_EQ(scope->Trigger->Source, expected) << c.what;
        EXPECT_EQ(scope->Trigger->TimeChannel, scope->TimeChannel) << c.what;
        EXPECT_DOUBLE_EQ(scope->Trigger->Level, 0) << c.what;
        EXPECT_TRUE(scope->Trigger->PosSlope) << c.what;
        EXPECT_EQ(scope->Trigger->TriggerState, ZvTrigger::Arming) << c.what;
    }
}

TEST(ScopeAcquisitionChannels, ATriggerHandedInIsCompletedAndOwned) {
    Bench b;
    b.Var("a", true);
    auto* trigger = new ZvTrigger(nullptr, nullptr, 1.5, false, true, false, 0, false, 1, false, 0);
    ScopeAcquisition* scope = b.Scope(trigger);
    EXPECT_EQ(scope->Trigger, trigger);
    EXPECT_EQ(trigger->TimeChannel, scope->TimeChannel);
    // A trigger that arrives without a source gets the time channel, not the first showing channel
    // "a" that a default trigger would take. Its own settings, such as the level of 1.5, are left
    // alone.
    EXPECT_EQ(trigger->Source, scope->TimeChannel);
    EXPECT_DOUBLE_EQ(trigger->Level, 1.5);
}

// In the second case a history of 100 is shorter than the 401 points and comes out as 802, twice
// the points; the other two histories are kept as asked. The channels must agree with the scope on
// both lengths.
TEST(ScopeAcquisitionChannels, LengthsNameAndTimebase) {
    struct Case {
        int points, history, length, historyLength;
        const char* name;
    };
    const Case cases[] = {
        {401, 802, 401, 802, "MainScope"},
        {401, 100, 401, 802, "Scope 2"},
        {101, 1000, 101, 1000, "mainscope"},
    };
    for (const Case& c : cases) {
        Bench b;
        b.Var("a", true);
        ScopeAcquisition* scope = b.Scope(nullptr, c.points, c.history, c.name);
        EXPECT_EQ(scope->Length, c.length);
        EXPECT_EQ(scope->HistoryLength, c.historyLength);
        // The cast gives both list elements the same type, without which the braced list could not
        // be deduced.
        for (ZvChannel* ch : {scope->Channels[0], static_cast<ZvChannel*>(scope->TimeChannel)}) {
            EXPECT_EQ(ch->Length, c.length);
            EXPECT_EQ(ch->HistoryLength, c.historyLength);
        }
        EXPECT_EQ(scope->Name, c.name);
        EXPECT_EQ(scope->RecordHead(), "Scope," + std::string(c.name) + ",");
        // The screen spans ten divisions and n points enclose n - 1 intervals: 401 points at 0.01
        // per division give 0.1 / 400 = 0.00025.
        EXPECT_DOUBLE_EQ(scope->SampleInterval, 0.01 * 10 / (c.points - 1));
        EXPECT_EQ(scope->AcquireState, ScopeAcquisition::WaitingForTrigger);
        // The index starts on the last history slot, 801 for a history of 802, not on 0.
        EXPECT_EQ(scope->HistoryIndex, c.historyLength - 1);
        // Zero means the first sample is due at the very start; a scope whose construction failed
        // answers with a negative time instead.
        EXPECT_DOUBLE_EQ(scope->NextSampleTime(), 0);
    }
}

TEST(ScopeAcquisitionChannels, AWindowStartsAtTheDesignPlacement) {
    Bench b;
    const ZvPlacement& p = b.Scope()->Placement;
    EXPECT_EQ(p.State, platform::WindowState::Normal);
    EXPECT_EQ(p.Left, 249);
    EXPECT_EQ(p.Top, 106);
    EXPECT_EQ(p.Width, 396);
    EXPECT_EQ(p.Height, 368);
}

TEST(ScopeAcquisitionChannels, ChannelsGetTheDefaultScreenSize) {
    Bench b;
    ZvVar* a = b.Var("a", true);
    a->Value = 1; // half a division up at 2 V/div
    ScopeAcquisition* scope = b.Scope();
    for (ZvChannel* c : {scope->Channels[0], static_cast<ZvChannel*>(scope->TimeChannel)}) {
        EXPECT_TRUE(c->DimensionsSet);
        EXPECT_EQ(c->ScreenWidth, 400);
        EXPECT_EQ(c->ScreenHeight, 320);
    }
    // Takes the sample due at time 0, so that the channel has a value at ScreenIndex to turn into
    // a pixel.
    scope->Step(0);
    EXPECT_TRUE(b.Sink.Boxes.empty());
    // Pixel rows count downwards from the top, so zero volts lies at 320 / 2 = 160. Half a
    // division moves the trace up 20 pixels, which makes a division 40 pixels high.
    EXPECT_EQ(scope->Channels[0]->YPixel(scope->ScreenIndex), 160 - 20);
}

// Reports one more visible variable than the bench counts.
struct MiscountingBench : ZvBenchTop {
    ZvVar* VarAt(int i) override { return i == 1 ? Vars.VarAt(0) : ZvBenchTop::VarAt(i); }
};

// "inner" is internal, so one variable is counted, but index 1 hands out "a" a second time and the
// scope meets two visible ones. The array keeps its counted size, and the surplus is reported
// instead of being stored.
TEST(ScopeAcquisitionChannels, MoreVariablesThanCountedGetNoChannel) {
    Bench b(new MiscountingBench);
    b.Var("a", true);
    b.Var("inner", true, true);
    ScopeAcquisition* scope = b.Scope();
    EXPECT_EQ(b.Sink.Texts(), std::vector<std::string>{"Internal Error Building ChannelArray"});
    EXPECT_EQ(scope->ChannelCount, 1);
    EXPECT_EQ(scope->Channels.size(), 1u);
}

TEST(ScopeAcquisitionChannels, AFailedConstructionIsFatalAndLeavesAnInertScope) {
    struct Case {
        const char* what;
        bool timeVar;
        int points;
    };
    for (const Case& c : {Case{"no time variable", false, 401}, Case{"too few points", true, 3},
                          Case{"no points", true, 0}}) {
        RecordingSink sink;
        // A bare bench is used because the Bench fixture always adds a time variable, which the
        // first case must lack.
        ZvBenchTop bench;
        if (c.timeVar) new ZvTimeVar(&bench, "Time", "sec", 0.01, 1.0);
        auto* scope = new ScopeAcquisition(&bench, nullptr, c.points, 802);
        EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Fault in ZvScope :: ZvScope"}) << c.what;
        EXPECT_EQ(sink.Terminations, 1) << c.what;
        // The failed scope is still registered with the bench, so the test must not delete it
        // itself.
        EXPECT_EQ(bench.Scopes, std::vector<ZvInstrument*>{scope}) << "the bench deletes it";
        // A negative time marks a scope that wants no samples; Step still returns true and
        // SaveRecords writes nothing.
        EXPECT_LT(scope->NextSampleTime(), 0) << c.what;
        EXPECT_TRUE(scope->Step(0)) << c.what;
        std::ostringstream records;
        scope->SaveRecords(records);
        EXPECT_EQ(records.str(), "") << c.what;
        // Settings made before anyone noticed the fault are taken without harm.
        scope->SetNormalMode();
        scope->SetTriggerPosition(30);
        // Still the single box from the construction: the two setters above add no further report.
        EXPECT_EQ(sink.Boxes.size(), 1u) << c.what;
    }
}

} // namespace
