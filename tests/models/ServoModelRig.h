#pragma once
// Loads catalogue models, drives them as the run loop does, and compares their set-up with
// tables of the expected constants and variables.

#include "core/ZvChannel.h"
#include "core/ZvModel.h"
#include "core/ZvVar.h"
#include "instruments/scope/TZvScopeF.h"
#include "instruments/scope/ZvTrigger.h"
#include "instruments/wavegen/TZvWaveGenF.h"
#include "instruments/xfer/TZvXferF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace servorig {

inline std::unique_ptr<ZvModel> Load(const std::string& title) {
    return std::unique_ptr<ZvModel>(LoadModel(FindModel(title), nullptr));
}

// Events until the bench time reaches until or, as the run loop stops, a state overflows; a
// completed sweep is released at once, as the display timer would. watch() runs after every
// event.
template <class Watch> void RunUntil(ZvModel& model, double until, Watch&& watch) {
    int stuck = 0;
    while (model.GetTime() < until) {
        const double before = model.GetTime();
        model.Advance();
        if (model.AnyScopeSweepPending()) model.RefreshInstruments();
        watch();
        if (model.Overflowed()) return;
        stuck = model.GetTime() > before ? 0 : stuck + 1;
        if (stuck > 10) {
            ADD_FAILURE() << "simulated time stands still at " << before;
            return;
        }
    }
}

inline void RunUntil(ZvModel& model, double until) {
    RunUntil(model, until, [] {});
}

// Presses the analyzer's Run and advances until the measurement is complete.
inline bool Measure(ZvModel& model, TZvXferF& xfer) {
    xfer.PressRun();
    const double limit = model.GetTime() + 20;
    while (!xfer.MeasurementComplete() && model.GetTime() < limit) {
        model.Advance();
        if (model.AnyScopeSweepPending()) model.RefreshInstruments();
    }
    return xfer.MeasurementComplete();
}

// The first bin at or above f.
inline int BinAt(const TZvXferF& xfer, double f) {
    int k = 1;
    while (k < xfer.BinCount() && xfer.BinFrequency(k) < f)
        ++k;
    return k;
}

// For a list constant Default is the default index and Items its texts.
struct ConstRow {
    std::string Name;
    std::string Units;
    double Default;
    double Min;
    double Max;
    std::vector<std::string> Items = {};
};

inline void ExpectConstants(const ZvModel& model, const std::vector<ConstRow>& rows) {
    const ZvConstVector& consts = model.Bench->Consts;
    ASSERT_EQ(consts.Count(), static_cast<int>(rows.size()));
    for (int i = 0; i < consts.Count(); ++i) {
        const ZvConst& c = *consts.ConstAt(i);
        const ConstRow& r = rows[i];
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(c.Name, r.Name);
        EXPECT_EQ(c.Units, r.Units);
        if (r.Items.empty()) {
            EXPECT_FALSE(c.IsList);
            EXPECT_EQ(c.Value, r.Default);
            EXPECT_EQ(c.Min, r.Min);
            EXPECT_EQ(c.Max, r.Max);
        } else {
            ASSERT_TRUE(c.IsList);
            EXPECT_EQ(std::vector<std::string>(c.Items, c.Items + c.ItemCount), r.Items);
            EXPECT_EQ(c.Index, static_cast<int>(r.Default));
        }
    }
}

struct VarRow {
    std::string Name;
    std::string Units;
    double Scale;
    double Offset;
    double Factor;
    bool Shown;
    bool State;
};

// "Time" with its units, scale and factor, then the model's own variables in creation order;
// the blocks' internal states are left out.
inline void ExpectVariables(const ZvModel& model, const VarRow& time,
                            const std::vector<VarRow>& rows) {
    const ZvTimeVar* t = model.Bench->GetTimeVar();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Name, time.Name);
    EXPECT_EQ(t->Units, time.Units);
    EXPECT_EQ(t->Scale, time.Scale);
    EXPECT_EQ(t->DisplayFactor, time.Factor);
    std::vector<const ZvVar*> own;
    for (const ZvVar* v : model.Bench->Vars)
        if (!v->Internal) own.push_back(v);
    ASSERT_EQ(own.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ZvVar& v = *own[i];
        const VarRow& r = rows[i];
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(v.Name, r.Name);
        EXPECT_EQ(v.Units, r.Units);
        EXPECT_EQ(v.Scale, r.Scale);
        EXPECT_EQ(v.Offset, r.Offset);
        EXPECT_EQ(v.DisplayFactor, r.Factor);
        EXPECT_EQ(v.ShowOnScope, r.Shown);
        EXPECT_EQ(v.IsState, r.State);
    }
}

struct ButtonRow {
    int N;
    std::string Caption;
    std::string Input;
    std::string Output;
};

// The listed measurement buttons are visible with their captions and pairs, all others hidden.
inline void ExpectButtons(TZvXferF& xfer, const std::vector<ButtonRow>& rows) {
    for (int n = 1; n <= TZvXferF::ButtonCount; ++n) {
        SCOPED_TRACE(n);
        const ButtonRow* row = nullptr;
        for (const ButtonRow& r : rows)
            if (r.N == n) row = &r;
        EXPECT_EQ(xfer.ChannelButton(n).Visible, row != nullptr);
        if (!row) continue;
        const ZvXferButtonPair& pair = xfer.ButtonPairs[n - 1];
        EXPECT_EQ(xfer.ChannelButton(n).Caption, row->Caption);
        EXPECT_EQ(xfer.Channels[pair.Input]->GetName(), row->Input);
        EXPECT_EQ(xfer.Channels[pair.Output]->GetName(), row->Output);
    }
}

inline void ExpectSelectedPair(const TZvXferF& xfer, const std::string& input,
                               const std::string& output) {
    ASSERT_TRUE(xfer.InputChannel && xfer.OutputChannel);
    EXPECT_EQ(xfer.InputChannel->GetName(), input);
    EXPECT_EQ(xfer.OutputChannel->GetName(), output);
}

struct GeneratorRow {
    std::string Name;
    std::string Caption;
    double Amplitude;
    double FreqHz;
    int Waveform;
    double DutyCycle;
};

inline void ExpectGenerators(const ZvModel& model, const std::vector<GeneratorRow>& rows) {
    ASSERT_EQ(model.Bench->WaveGens.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* gen = dynamic_cast<TZvWaveGenF*>(model.Bench->WaveGens[i]);
        ASSERT_NE(gen, nullptr);
        const GeneratorRow& r = rows[i];
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(gen->Name, r.Name);
        EXPECT_EQ(gen->Window.Caption, r.Caption);
        EXPECT_EQ(gen->GetAmplitude(), r.Amplitude);
        EXPECT_EQ(gen->GetFreqHz(), r.FreqHz);
        EXPECT_EQ(gen->GetWaveform(), r.Waveform);
        EXPECT_EQ(gen->GetDutyCycle(), r.DutyCycle);
        EXPECT_EQ(gen->GetOffset(), 0.0);
        EXPECT_EQ(gen->GetPhaseDeg(), 0.0);
    }
}

// The one analyzer with its largest order, order and sample time, frequency axis fitted.
inline void ExpectAnalyzer(const ZvModel& model, int maxOrder, int order, double tSample) {
    ASSERT_EQ(model.Bench->Xfers.size(), 1u);
    auto* xfer = dynamic_cast<TZvXferF*>(model.Bench->Xfers[0]);
    ASSERT_NE(xfer, nullptr);
    EXPECT_EQ(xfer->MaxOrder, maxOrder);
    EXPECT_EQ(xfer->Order, order);
    EXPECT_EQ(xfer->tSample, tSample);
    EXPECT_EQ(xfer->FreqMax, 0.25 / tSample);
}

inline void ExpectMainScope(const ZvModel& model, bool autoMode, const std::string& trigger) {
    ASSERT_EQ(model.Bench->Scopes.size(), 1u);
    auto* scope = dynamic_cast<TZvScopeF*>(model.Bench->Scopes[0]);
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->Name, "MainScope");
    EXPECT_EQ(scope->Trigger->IsAuto(), autoMode);
    EXPECT_EQ(scope->Trigger->IsNormal(), !autoMode);
    ASSERT_NE(scope->Trigger->GetSource(), nullptr);
    EXPECT_EQ(scope->Trigger->GetSource()->Var->Name, trigger);
}

inline void ExpectAllFinite(const ZvModel& model) {
    for (const ZvVar* v : model.Bench->Vars)
        EXPECT_TRUE(std::isfinite(v->Value)) << v->Name << " = " << v->Value;
}

// A 2 s run with the defaults, as the brief run of every model.
inline void ExpectTwoSecondsFinite(const std::string& title) {
    auto model = Load(title);
    ASSERT_TRUE(model);
    RunUntil(*model, 2.0);
    EXPECT_GE(model->GetTime(), 2.0);
    EXPECT_FALSE(model->Overflowed());
    ExpectAllFinite(*model);
}

} // namespace servorig
