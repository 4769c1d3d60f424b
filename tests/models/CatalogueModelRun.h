/*
 * Test helpers that look a model up by title, compare its parts with expected values and run it.
 * The row structs hold the expectations, and the Expect functions match them against the bench,
 * analyzer, generator or scope with exact equality, even for doubles. An ASSERT ends just the
 * helper it stands in, so the calling test carries on unless it checks for fatal failures itself.
 * RunUntil moves the model on in time, after which ExpectAllFinite can judge the values reached.
 */
#pragma once
// Loading a built-in model from the catalogue, checking its constants and variables against a
// table, and running it the way the run loop does.

#include "core/ZvChannel.h"
#include "core/ZvModel.h"
#include "core/ZvUtils.h"
#include "instruments/scope/TZvScopeF.h"
#include "instruments/wavegen/TZvWaveGenF.h"
#include "instruments/xfer/TZvXferF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Empty Items marks a numeric constant; filled Items marks a list constant, for which Min and Max
// are ignored.
struct ConstRow {
    std::string Name;
    std::string Units;
    double Default; // the default index for a list constant
    double Min;
    double Max;
    std::vector<std::string> Items;
};

struct VarRow {
    std::string Name;
    std::string Units;
    double Scale;
    double Offset;
    double DisplayFactor;
    bool Shown;
    bool State;
};

// An unknown title records a non-fatal failure and yields an empty pointer, so callers must test
// the result before using it. The pointer returned owns the model.
inline std::unique_ptr<ZvModel> LoadCatalogueModel(const std::string& title) {
    const int index = FindModel(title);
    EXPECT_GE(index, 0) << title;
    // EXPECT_GE does not stop the function, so the index is tested again to keep a negative one
    // from reaching LoadModel.
    return std::unique_ptr<ZvModel>(index < 0 ? nullptr : LoadModel(index, nullptr));
}

inline void ExpectConstants(const ZvBenchTop& bench, const std::vector<ConstRow>& rows) {
    // Rows are matched by position, so the counts must agree before rows[i] is read.
    ASSERT_EQ(bench.Consts.Count(), static_cast<int>(rows.size()));
    for (int i = 0; i < bench.Consts.Count(); ++i) {
        const ZvConst& c = *bench.Consts.ConstAt(i);
        const ConstRow& row = rows[i];
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(c.Name, row.Name);
        EXPECT_EQ(c.Units, row.Units);
        if (row.Items.empty()) {
            EXPECT_TRUE(c.IsNumeric);
            EXPECT_EQ(c.DefaultValue, row.Default);
            EXPECT_EQ(c.Value, row.Default);
            EXPECT_EQ(c.Min, row.Min);
            EXPECT_EQ(c.Max, row.Max);
        } else {
            // Fatal, because the list fields read next matter only for a list constant; the
            // remaining rows then go unchecked.
            ASSERT_TRUE(c.IsList);
            EXPECT_EQ(std::vector<std::string>(c.Items, c.Items + c.ItemCount), row.Items);
            EXPECT_EQ(c.Index, static_cast<int>(row.Default));
        }
    }
}

// The model's own variables, in creation order after "Time"; block states are internal.
inline void ExpectVariables(const ZvBenchTop& bench, const std::string& timeUnits, double timeScale,
                            const std::vector<VarRow>& rows) {
    ASSERT_NE(bench.TimeVar, nullptr);
    EXPECT_EQ(bench.TimeVar->Name, "Time");
    EXPECT_EQ(bench.TimeVar->Units, timeUnits);
    EXPECT_EQ(bench.TimeVar->Scale, timeScale);
    // Filtering first lets rows match by position even when internal variables lie between the
    // model's own.
    std::vector<const ZvVar*> own;
    for (const ZvVar* v : bench.Vars)
        if (!v->Internal) own.push_back(v);
    ASSERT_EQ(own.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ZvVar& v = *own[i];
        const VarRow& row = rows[i];
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(v.Name, row.Name);
        EXPECT_EQ(v.Units, row.Units);
        EXPECT_EQ(v.Scale, row.Scale);
        EXPECT_EQ(v.Offset, row.Offset);
        EXPECT_EQ(v.DisplayFactor, row.DisplayFactor);
        EXPECT_EQ(v.ShowOnScope, row.Shown);
        EXPECT_EQ(v.IsState, row.State);
    }
}

struct ButtonRow {
    int Number;
    std::string Caption;
    std::string Input;
    std::string Output;
};

inline void ExpectAnalyzer(TZvXferF& xfer, int maxOrder, int order, double tSample,
                           const std::vector<ButtonRow>& buttons) {
    EXPECT_EQ(xfer.MaxOrder, maxOrder);
    EXPECT_EQ(xfer.Order, order);
    EXPECT_EQ(xfer.tSample, tSample);
    for (const ButtonRow& b : buttons) {
        SCOPED_TRACE(b.Caption);
        EXPECT_EQ(xfer.ChannelButton(b.Number).Caption, b.Caption);
        EXPECT_TRUE(xfer.ChannelButton(b.Number).Visible);
        // Button numbers start at one and ButtonPairs at zero; the pair holds indexes into
        // Channels, not names.
        const ZvXferButtonPair& pair = xfer.ButtonPairs[b.Number - 1];
        EXPECT_EQ(xfer.Channels[pair.Input]->GetName(), b.Input);
        EXPECT_EQ(xfer.Channels[pair.Output]->GetName(), b.Output);
    }
    // The axis fitted to this order and sample time, not to those the analyzer started with.
    EXPECT_EQ(xfer.FreqMax, 0.25 / tSample);
    // With order 10 and tSample 0.0005, 1024 samples span 0.512 s, so NextHighest receives about
    // 1.953.
    EXPECT_EQ(xfer.FreqMin, NextHighest(1 / (tSample * (1 << order))));
}

struct GeneratorRow {
    int Waveform;
    double FreqHz;
    double Amplitude;
    double Offset;
    double PhaseDeg;
    double DutyCycle;
};

inline void ExpectGenerator(const TZvWaveGenF& gen, const GeneratorRow& row) {
    EXPECT_EQ(gen.Name, "MainWaveGen");
    EXPECT_EQ(gen.Window.Caption, "Waveform Generator");
    EXPECT_EQ(gen.GetWaveform(), row.Waveform);
    EXPECT_EQ(gen.GetFreqHz(), row.FreqHz);
    EXPECT_EQ(gen.GetAmplitude(), row.Amplitude);
    EXPECT_EQ(gen.GetOffset(), row.Offset);
    EXPECT_EQ(gen.GetPhaseDeg(), row.PhaseDeg);
    EXPECT_EQ(gen.GetDutyCycle(), row.DutyCycle);
}

// "MainScope" with its trigger mode and source.
inline void ExpectMainScope(const ZvBenchTop& bench, bool autoMode, const std::string& source) {
    ASSERT_EQ(bench.Scopes.size(), 1u);
    // The cast is unchecked, so it relies on the single scope really being a TZvScopeF.
    const auto& scope = static_cast<const TZvScopeF&>(*bench.Scopes.front());
    EXPECT_EQ(scope.Name, "MainScope");
    EXPECT_EQ(scope.Length, 401);
    EXPECT_EQ(scope.HistoryLength, 802);
    EXPECT_EQ(scope.Trigger->IsAuto(), autoMode);
    // Both queries are compared, so a trigger reporting both modes or neither fails too.
    EXPECT_EQ(scope.Trigger->IsNormal(), !autoMode);
    ASSERT_NE(scope.Trigger->GetSource(), nullptr);
    EXPECT_EQ(scope.Trigger->GetSource()->Var->Name, source);
}

// Events as the run loop performs them, with every completed sweep released at once; calls
// afterEvent() after each one.
template <class AfterEvent> void RunUntil(ZvModel& model, double until, AfterEvent&& afterEvent) {
    // Time is tested before each event, so the last one may end past the limit, and nothing runs
    // if the limit is already reached.
    while (model.GetTime() < until) {
        model.Advance();
        if (model.AnyScopeSweepPending()) model.RefreshInstruments();
        afterEvent();
    }
}

inline void RunUntil(ZvModel& model, double until) {
    RunUntil(model, until, [] {});
}

// Internal variables are included here, unlike in ExpectVariables. Only current values are seen,
// so a value that was briefly infinite or NaN earlier goes unnoticed.
inline void ExpectAllFinite(const ZvBenchTop& bench) {
    for (const ZvVar* v : bench.Vars)
        EXPECT_TRUE(std::isfinite(v->Value)) << v->Name;
}
