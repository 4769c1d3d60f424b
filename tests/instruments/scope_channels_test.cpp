// The scope's construction: its acquisition's channel array, trigger and lookups, alone, and
// the window's colours, labels and caption.

#include "core/ZvBenchTop.h"
#include "core/ZvChannel.h"
#include "core/ZvVar.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/scope/TZvScopeF.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Owns the bench, whether made here or handed in, and gives it a time variable before any scope is
// built. Sink is declared before Top, so it is constructed first and still exists while the
// destructor body deletes the bench.
struct Bench {
    explicit Bench(ZvBenchTop* bench = nullptr) : Top(bench ? bench : new ZvBenchTop) {
        new ZvTimeVar(Top, "Time", "sec", 0.01, 1.0);
    }
    ~Bench() { delete Top; }
    ZvVar* Var(const std::string& name, bool show, bool internal = false,
               const std::string& units = "V") {
        return new ZvVar(Top, name, units, 2, 0, 1.0, show, internal);
    }
    // Callers must not delete the returned scope: it enters itself in the bench's Scopes, and the
    // bench deletes it.
    TZvScopeF* Scope(int points = 401, int history = 802, const std::string& name = "MainScope") {
        return new TZvScopeF(nullptr, nullptr, points, history, name, Top);
    }
    // The acquisition alone, without a window.
    std::unique_ptr<ScopeAcquisition> Acquisition(ZvTrigger* trigger = nullptr) {
        // The caller owns this one. Held in a local declared after the Bench, it is destroyed
        // first, while the variables its channels refer to still exist.
        return std::make_unique<ScopeAcquisition>(Top, trigger, 401, 802);
    }

    RecordingSink Sink;
    ZvBenchTop* Top;
};

std::vector<std::string> Names(const TZvScopeF& scope) {
    std::vector<std::string> names;
    for (ZvChannel* c : scope.Acquisition.Channels)
        names.push_back(c->Var->Name);
    return names;
}

std::vector<int> Ranks(const TZvScopeF& scope) {
    return scope.DisplayRank;
}

TEST(ScopeChannels, OneChannelPerVisibleVariableInBenchOrder) {
    Bench b;
    b.Var("a", true);
    // An internal variable gets no channel even when marked to show, whereas the next one, not
    // shown, still gets its channel.
    b.Var("hidden", true, true);
    b.Var("c", false, false, "");
    TZvScopeF* scope = b.Scope();

    EXPECT_EQ(scope->Acquisition.ChannelCount, 2);
    EXPECT_EQ(Names(*scope), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(scope->Acquisition.TimeChannel->Var, b.Top->TimeVar);
    EXPECT_TRUE(scope->Acquisition.TimeChannel->XMapped);
    EXPECT_EQ(b.Top->Scopes, std::vector<ZvInstrument*>{scope});
    EXPECT_TRUE(b.Sink.Boxes.empty());

    EXPECT_EQ(scope->FindChannel("Time"), scope->Acquisition.TimeChannel);
    EXPECT_EQ(scope->FindChannel("c"), scope->Acquisition.Channels[1]);
    EXPECT_EQ(scope->FindChannel("hidden"), nullptr);
    // Lookup compares the bare variable name, so the text made by ChannelLabel, with its units,
    // does not match.
    EXPECT_EQ(scope->FindChannel("a (V)"), nullptr) << "labels must be stripped first";
    EXPECT_EQ(TZvScopeF::ChannelLabel(scope->Acquisition.Channels[0]), "a (V)");
    EXPECT_EQ(TZvScopeF::ChannelLabel(scope->Acquisition.Channels[1]), "c");
    EXPECT_EQ(TZvScopeF::ChannelLabel(scope->Acquisition.TimeChannel), "Time (sec)");
}

TEST(ScopeAcquisitionChannels, TheTimeChannelIsFoundBeforeAVariableOfTheSameName) {
    Bench b;
    b.Var("Time", true);
    auto scope = b.Acquisition();
    EXPECT_EQ(scope->FindChannel("Time"), scope->TimeChannel);
}

TEST(ScopeChannels, AtMostEightShowWithColoursByRank) {
    Bench b;
    b.Var("off", false);
    for (const char* name : {"s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9", "s10"})
        b.Var(name, true);
    TZvScopeF* scope = b.Scope();

    // DisplayRank has one entry per channel, with -1 for a channel not displayed. Here "off" takes
    // index 0, s1 to s8 get ranks 0 to 7, and s9 and s10 come too late.
    EXPECT_EQ(Ranks(*scope), (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6, 7, -1, -1}));
    // Channels beyond the limit are also switched off, so Showing agrees with the rank.
    EXPECT_FALSE(scope->Acquisition.Channels[9]->Showing);
    EXPECT_FALSE(scope->Acquisition.Channels[10]->Showing);
    const int colours[] = {0x000000, 0xFF0000, 0x000080, 0x808000,
                           0x0000FF, 0x800080, 0x008000, 0x808080};
    // Channel 0 is hidden, so rank k belongs to channel k + 1.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(scope->ChannelColour(k + 1), colours[k]) << k;
    EXPECT_EQ(scope->ChannelColour(0), -1);

    // Showing more than eight keeps the first eight in array order.
    scope->Acquisition.Channels[2]->Hide();
    scope->Acquisition.Channels[0]->Show();
    scope->Acquisition.Channels[10]->Show();
    // Hide and Show are followed by AssignColours to renew the ranks. Channels 0, 1 and 3 to 8 now
    // fill the eight places, so channel 10 is switched off again.
    scope->AssignColours();
    EXPECT_EQ(Ranks(*scope), (std::vector<int>{0, 1, -1, 2, 3, 4, 5, 6, 7, -1, -1}));
    EXPECT_FALSE(scope->Acquisition.Channels[10]->Showing);
    EXPECT_EQ(scope->ChannelColour(0), 0x000000);
    // Channel 3 keeps rank 2, and so its colour, because hiding channel 2 makes up for showing
    // channel 0 before it.
    EXPECT_EQ(scope->ChannelColour(3), 0x000080);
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
        // The length of shown also sets how many variables exist, so an empty list gives a scope
        // with only its time channel.
        for (std::size_t i = 0; i < c.shown.size(); ++i)
            b.Var(names[i], c.shown[i]);
        auto scope = b.Acquisition();
        ZvChannel* expected = c.source < 0 ? scope->TimeChannel : scope->Channels[c.source];
        EXPECT_EQ(scope->Trigger->Source, expected) << c.what;
        // Whatever the source, the trigger must read time from the acquisition's own time channel.
        EXPECT_EQ(scope->Trigger->TimeChannel, scope->TimeChannel) << c.what;
        EXPECT_DOUBLE_EQ(scope->Trigger->Level, 0) << c.what;
        EXPECT_TRUE(scope->Trigger->PosSlope) << c.what;
        EXPECT_EQ(scope->Trigger->TriggerState, ZvTrigger::Arming) << c.what;
    }
}

TEST(ScopeAcquisitionChannels, ATriggerHandedInIsCompletedAndOwned) {
    Bench b;
    b.Var("a", true);
    // Both channels are null because they do not exist until the acquisition builds them. The test
    // does not delete the trigger, since the acquisition takes it over.
    auto* trigger = new ZvTrigger(nullptr, nullptr, 1.5, false, true, false, 0, false, 1, false, 0);
    auto scope = b.Acquisition(trigger);
    EXPECT_EQ(scope->Trigger, trigger);
    EXPECT_EQ(trigger->TimeChannel, scope->TimeChannel);
    // A missing source is filled with the time channel, not with the first showing channel as for
    // a default trigger, although "a" is showing.
    EXPECT_EQ(trigger->Source, scope->TimeChannel);
    EXPECT_DOUBLE_EQ(trigger->Level, 1.5);
}

TEST(ScopeChannels, LengthsCaptionAndTimebase) {
    struct Case {
        int points, history, length, historyLength;
        const char* name;
        const char* caption;
    };
    // A history of 100 is too short for 401 points and is raised to 802, twice the points, while
    // 1000 for 101 points is kept. Only the exact name "MainScope" gets a spaced caption;
    // "mainscope" stays as it is, and Name is never altered.
    const Case cases[] = {
        {401, 802, 401, 802, "MainScope", "Main Scope"},
        {401, 100, 401, 802, "Scope 2", "Scope 2"},
        {101, 1000, 101, 1000, "mainscope", "mainscope"},
    };
    for (const Case& c : cases) {
        Bench b;
        b.Var("a", true);
        TZvScopeF* scope = b.Scope(c.points, c.history, c.name);
        EXPECT_EQ(scope->Acquisition.Length, c.length);
        EXPECT_EQ(scope->Acquisition.HistoryLength, c.historyLength);
        // The cast gives both list elements the same pointer type, which the braced list needs to
        // deduce its type.
        for (ZvChannel* ch : {scope->Acquisition.Channels[0],
                              static_cast<ZvChannel*>(scope->Acquisition.TimeChannel)}) {
            EXPECT_EQ(ch->Length, c.length);
            EXPECT_EQ(ch->HistoryLength, c.historyLength);
        }
        EXPECT_EQ(scope->Window.Caption, c.caption);
        EXPECT_EQ(scope->Name, c.name);
        // A screen is ten divisions, and n points have n - 1 gaps: 0.1 s / 400 = 0.25 ms for 401
        // points, 0.1 s / 100 = 1 ms for 101.
        EXPECT_DOUBLE_EQ(scope->Acquisition.SampleInterval, 0.01 * 10 / (c.points - 1));
        EXPECT_EQ(scope->Acquisition.AcquireState, ScopeAcquisition::WaitingForTrigger);
        // The history index starts on the last slot, not on the first.
        EXPECT_EQ(scope->Acquisition.HistoryIndex, c.historyLength - 1);
        EXPECT_DOUBLE_EQ(scope->NextSampleTime(), 0);
    }
}

TEST(ScopeAcquisitionChannels, ChannelsGetTheDefaultScreenSize) {
    Bench b;
    ZvVar* a = b.Var("a", true);
    a->Value = 1; // half a division up at 2 V/div
    auto scope = b.Acquisition();
    for (ZvChannel* c : {scope->Channels[0], static_cast<ZvChannel*>(scope->TimeChannel)}) {
        EXPECT_TRUE(c->DimensionsSet);
        EXPECT_EQ(c->ScreenWidth, 400);
        EXPECT_EQ(c->ScreenHeight, 320);
    }
    scope->Step(0);
    EXPECT_TRUE(b.Sink.Boxes.empty());
    // Pixels count downwards from the top, so zero sits at 320 / 2 = 160. At 40 pixels per
    // division, 1 V on a 2 V/div scale is 20 pixels up, giving 140.
    EXPECT_EQ(scope->Channels[0]->YPixel(scope->ScreenIndex), 160 - 20);
}

// Reports one more visible variable than the bench counts.
struct MiscountingBench : ZvBenchTop {
    // Index 1 holds the internal variable in the test below; returning variable 0 instead makes
    // the visible one appear twice while the count stays at 1.
    ZvVar* VarAt(int i) override { return i == 1 ? Vars.VarAt(0) : ZvBenchTop::VarAt(i); }
};

TEST(ScopeAcquisitionChannels, MoreVariablesThanCountedGetNoChannel) {
    Bench b(new MiscountingBench);
    b.Var("a", true);
    b.Var("inner", true, true);
    auto scope = b.Acquisition();
    // The surplus variable is reported once and dropped, and the array keeps the size that was
    // counted.
    EXPECT_EQ(b.Sink.Texts(), std::vector<std::string>{"Internal Error Building ChannelArray"});
    EXPECT_EQ(scope->ChannelCount, 1);
    EXPECT_EQ(scope->Channels.size(), 1u);
}

TEST(ScopeChannels, AFailedConstructionIsFatalAndLeavesAnInertScope) {
    struct Case {
        const char* what;
        bool timeVar;
        int points;
    };
    for (const Case& c : {Case{"no time variable", false, 401}, Case{"too few points", true, 3},
                          Case{"no points", true, 0}}) {
        // The sink is declared before the bench, so it outlives the bench and the scope deleted
        // with it.
        RecordingSink sink;
        ZvBenchTop bench;
        if (c.timeVar) new ZvTimeVar(&bench, "Time", "sec", 0.01, 1.0);
        auto* scope = new TZvScopeF(nullptr, nullptr, c.points, 802, "MainScope", &bench);
        // The constructor reports its fault through the sink instead of throwing, so the caller
        // still gets an object, already listed on the bench.
        EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Fault in ZvScope :: ZvScope"}) << c.what;
        EXPECT_EQ(sink.Terminations, 1) << c.what;
        EXPECT_EQ(bench.Scopes, std::vector<ZvInstrument*>{scope}) << "the bench deletes it";
        // A working scope starts with a next sample time of 0; the negative value sets the failed
        // one apart.
        EXPECT_LT(scope->NextSampleTime(), 0) << c.what;
        EXPECT_TRUE(scope->Step(0)) << c.what;
        // There is nothing to compare here: the call only has to return on a scope whose
        // construction stopped early.
        scope->UpdateDisplay();
    }
}

} // namespace
