#pragma once
// Helpers for the model tests: load a model from the catalogue, check its constants, variables
// and instruments against tables, run it as the main window would and measure with its
// analyzer.

#include "blocks/ZvWave.h"
#include "core/ZvChannel.h"
#include "core/ZvModel.h"
#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/scope/ZvTrigger.h"
#include "instruments/wavegen/WaveSource.h"
#include "instruments/xfer/XferMeasurement.h"
#include "support/RecordingSink.h"
#include "windows/wavegen/TZvWaveGenF.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace model_rig {

inline std::unique_ptr<ZvModel> Load(const std::string& title) {
    const int index = FindModel(title);
    EXPECT_GE(index, 0) << title;
    return std::unique_ptr<ZvModel>(index < 0 ? nullptr : LoadModel(index));
}

// The name of a test over catalogue indexes: the model's title without its spaces and signs.
inline std::string CatalogueTestName(const ::testing::TestParamInfo<int>& info) {
    std::string name;
    for (char c : ModelTitle(info.param))
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
}

// A fixture holding a fresh catalogue model of class M, with the message boxes recorded.
template <class M> class ModelTest : public ::testing::Test {
protected:
    explicit ModelTest(std::string title) : CatalogueTitle(std::move(title)) {}
    void SetUp() override { Reload(); }

    // A fresh model from the catalogue, with every constant at its default.
    void Reload() {
        model = Load(CatalogueTitle);
        m = dynamic_cast<M*>(model.get());
        ASSERT_NE(m, nullptr);
    }

    std::string CatalogueTitle;
    RecordingSink sink;
    std::unique_ptr<ZvModel> model;
    M* m = nullptr;
};

// A numeric constant, or a list constant when Items is not empty (Default is then the index).
struct ConstRow {
    std::string Name;
    std::string Units;
    double Default;
    double Min;
    double Max;
    std::vector<std::string> Items = {};
};

inline void ExpectConstants(const ZvBenchTop& bench, const std::vector<ConstRow>& rows) {
    ASSERT_EQ(bench.Consts.Count(), static_cast<int>(rows.size()));
    for (int i = 0; i < bench.Consts.Count(); ++i) {
        const ZvConst& c = *bench.Consts.ConstAt(i);
        const ConstRow& row = rows[i];
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(c.Name, row.Name);
        EXPECT_EQ(c.Units, row.Units);
        if (row.Items.empty()) {
            EXPECT_TRUE(c.IsNumeric);
            EXPECT_FALSE(c.IsList);
            EXPECT_EQ(c.DefaultValue, row.Default);
            EXPECT_EQ(c.Value, row.Default);
            EXPECT_EQ(c.Min, row.Min);
            EXPECT_EQ(c.Max, row.Max);
        } else {
            ASSERT_TRUE(c.IsList);
            EXPECT_EQ(std::vector<std::string>(c.Items, c.Items + c.ItemCount), row.Items);
            EXPECT_EQ(c.Index, static_cast<int>(row.Default));
        }
    }
}

struct VarRow {
    std::string Name;
    std::string Units;
    double Scale;
    double Offset;
    double DisplayFactor;
    bool Shown;
    bool State;
};

// "Time" (shown as simulated) with its units and scale, then the model's own variables in
// creation order; the blocks' internal states are left out.
inline void ExpectVariables(const ZvBenchTop& bench, const std::string& timeUnits, double timeScale,
                            const std::vector<VarRow>& rows) {
    ASSERT_NE(bench.TimeVar, nullptr);
    EXPECT_EQ(bench.TimeVar->Name, "Time");
    EXPECT_EQ(bench.TimeVar->Units, timeUnits);
    EXPECT_EQ(bench.TimeVar->Scale, timeScale);
    EXPECT_EQ(bench.TimeVar->DisplayFactor, 1.0);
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

inline std::vector<std::string> Names(const std::vector<ZvInstrument*>& instruments) {
    std::vector<std::string> names;
    for (const ZvInstrument* i : instruments)
        names.push_back(i->Name);
    return names;
}

struct ButtonRow {
    int Number;
    std::string Caption;
    std::string Input;
    std::string Output;
};

// The listed measurement pairs show with their captions, channels and loop forms, all others
// hidden.
inline void ExpectButtons(XferMeasurement& xfer, const std::vector<ButtonRow>& rows) {
    for (int n = 1; n <= XferMeasurement::PairCount; ++n) {
        SCOPED_TRACE(n);
        const ButtonRow* row = nullptr;
        for (const ButtonRow& r : rows)
            if (r.Number == n) row = &r;
        EXPECT_EQ(xfer.PairShown(n), row != nullptr);
        if (!row) continue;
        const XferPair& pair = xfer.Pair(n);
        EXPECT_EQ(pair.Caption, row->Caption);
        EXPECT_EQ(xfer.Channels[pair.Input]->GetName(), row->Input);
        EXPECT_EQ(xfer.Channels[pair.Output]->GetName(), row->Output);
        const ZvLoopKind loop = row->Caption == "Open"     ? ZvLoopKind::Open
                                : row->Caption == "Closed" ? ZvLoopKind::Closed
                                                           : ZvLoopKind::None;
        EXPECT_EQ(pair.Loop, loop);
    }
}

inline void ExpectSelectedPair(const XferMeasurement& xfer, const std::string& input,
                               const std::string& output) {
    ASSERT_TRUE(xfer.InputChannel && xfer.OutputChannel);
    EXPECT_EQ(xfer.InputChannel->GetName(), input);
    EXPECT_EQ(xfer.OutputChannel->GetName(), output);
}

// The one analyzer with its largest order, order, sample time and measurement buttons.
inline void ExpectAnalyzer(const ZvBenchTop& bench, int maxOrder, int order, double tSample,
                           const std::vector<ButtonRow>& buttons) {
    ASSERT_EQ(bench.Xfers.size(), 1u);
    auto* xfer = dynamic_cast<XferMeasurement*>(bench.Xfers[0]);
    ASSERT_NE(xfer, nullptr);
    EXPECT_EQ(xfer->MaxOrder, maxOrder);
    EXPECT_EQ(xfer->Order, order);
    EXPECT_EQ(xfer->tSample, tSample);
    ExpectButtons(*xfer, buttons);
    // The axis fitted to this order and sample time, not to those the analyzer started with.
    EXPECT_EQ(xfer->FreqMax, 0.25 / tSample);
    EXPECT_EQ(xfer->FreqMin, NextHighest(1 / (tSample * (1 << order))));
}

struct GeneratorRow {
    std::string Name;
    std::string Caption;
    double Amplitude;
    double FreqHz;
    int Waveform;
    double DutyCycle;
};

// The generators in creation order; none has an offset or a phase.
inline void ExpectGenerators(const ZvBenchTop& bench, const std::vector<GeneratorRow>& rows) {
    ASSERT_EQ(bench.WaveGens.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* source = dynamic_cast<WaveSource*>(bench.WaveGens[i]);
        ASSERT_NE(source, nullptr);
        const GeneratorRow& r = rows[i];
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(source->Name, r.Name);
        // The caption is the window's, which shows the name a model gave.
        EXPECT_EQ(TZvWaveGenF(*source, nullptr).Window.Caption, r.Caption);
        const ZvWave* gen = &source->Wave();
        EXPECT_EQ(gen->GetAmplitude(), r.Amplitude);
        EXPECT_EQ(gen->GetFreqHz(), r.FreqHz);
        EXPECT_EQ(gen->GetWaveform(), r.Waveform);
        EXPECT_EQ(gen->GetDutyCycle(), r.DutyCycle);
        EXPECT_EQ(gen->GetOffset(), 0.0);
        EXPECT_EQ(gen->GetPhaseDeg(), 0.0);
    }
}

// "MainScope" with its size, trigger mode and trigger source.
inline void ExpectMainScope(const ZvBenchTop& bench, bool autoMode, const std::string& source) {
    ASSERT_EQ(bench.Scopes.size(), 1u);
    auto* scope = dynamic_cast<ScopeAcquisition*>(bench.Scopes[0]);
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->Name, "MainScope");
    EXPECT_EQ(scope->Length, 401);
    EXPECT_EQ(scope->HistoryLength, 802);
    EXPECT_EQ(scope->Trigger->IsAuto(), autoMode);
    EXPECT_EQ(scope->Trigger->IsNormal(), !autoMode);
    ASSERT_NE(scope->Trigger->GetSource(), nullptr);
    EXPECT_EQ(scope->Trigger->GetSource()->Var->Name, source);
}

// One event of the run loop; a completed sweep is released at once, as the display timer
// would.
inline void Step(ZvModel& model) {
    model.Advance();
    model.Bench->ReleaseSweeps();
}

// Events until the bench time reaches until or, as the run loop stops, a state overflows.
// watch() runs after every event.
template <class Watch> void RunUntil(ZvModel& model, double until, Watch&& watch) {
    int stuck = 0;
    while (model.GetTime() < until) {
        const double before = model.GetTime();
        Step(model);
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

inline void ExpectAllFinite(const ZvBenchTop& bench) {
    for (const ZvVar* v : bench.Vars)
        EXPECT_TRUE(std::isfinite(v->Value)) << v->Name << " = " << v->Value;
}

// Runs the model with its default commands and checks that no variable left the finite range.
inline void ExpectFiniteRun(ZvModel& model, double until) {
    RunUntil(model, until);
    EXPECT_GE(model.GetTime(), until);
    EXPECT_FALSE(model.Overflowed());
    ExpectAllFinite(*model.Bench);
}

// Runs to the first solver step at or after each instant start + k * interval (k = 0 .. n-1)
// and calls sample() there.
template <class Sample>
void SampleEvery(ZvModel& model, double start, double interval, int n, Sample sample) {
    for (int k = 0; k < n; ++k) {
        RunUntil(model, start + k * interval);
        sample();
    }
}

// Presses Run and advances until the record is full; false if it never completes.
inline bool Measure(ZvModel& model, XferMeasurement& xfer) {
    xfer.Start();
    const double limit = model.GetTime() + xfer.tStartDelay + xfer.Points * xfer.tSample + 1.0;
    while (!xfer.MeasurementComplete() && model.GetTime() < limit)
        Step(model);
    return xfer.MeasurementComplete();
}

// A continuous reference as a function of s.
using ContinuousResponse = std::function<std::complex<double>(std::complex<double> s)>;

// The selected pair's gain and phase in bins first .. last, each within its tolerance of the
// reference at s = j 2 pi f.
inline void ExpectResponse(XferMeasurement& xfer, int first, int last, const ContinuousResponse& h,
                           double gainDb, double phaseDeg) {
    for (int k = first; k <= last; ++k) {
        const double f = xfer.BinFrequency(k);
        SCOPED_TRACE(f);
        const std::complex<double> g = h(std::complex<double>(0, 6.2831852 * f));
        EXPECT_NEAR(xfer.BinGain(0, k), 20 * std::log10(std::abs(g)), gainDb);
        EXPECT_NEAR(xfer.BinPhase(0, k), std::arg(g) * 180 / 3.1415926, phaseDeg);
    }
}

// The first frequency at which the selected pair's gain falls through level, interpolated
// linearly between bins; NaN when it never does.
inline double CrossingHz(XferMeasurement& xfer, double levelDb) {
    for (int k = 2; k <= xfer.BinCount(); ++k) {
        const double g0 = xfer.BinGain(0, k - 1);
        const double g1 = xfer.BinGain(0, k);
        if (g0 >= levelDb && g1 < levelDb) {
            const double f0 = xfer.BinFrequency(k - 1);
            const double f1 = xfer.BinFrequency(k);
            return f0 + (f1 - f0) * (g0 - levelDb) / (g0 - g1);
        }
    }
    return std::nan("");
}

// The bin nearest to a frequency.
inline int BinAt(const XferMeasurement& xfer, double hz) {
    return static_cast<int>(std::lround(hz * xfer.Points * xfer.tSample));
}

inline double Db(double ratio) {
    return 20 * std::log10(ratio);
}

constexpr double HalfPowerDb = -3.010299956639812;

// References for the sampled filters, as functions of z^-1.
using Response = std::function<std::complex<double>(std::complex<double> zInverse)>;

// 1 + p1 z^-1 + p2 z^-2 with the roots of the continuous pair (w, zeta) mapped by z = e^(sT).
inline std::complex<double> MatchedPair(double w, double zeta, double t, std::complex<double> zi) {
    const double r = std::exp(-zeta * w * t);
    const double p1 = zeta < 1 ? -2 * r * std::cos(w * std::sqrt(1 - zeta * zeta) * t)
                               : -2 * r * std::cosh(w * std::sqrt(zeta * zeta - 1) * t);
    return 1.0 + p1 * zi + r * r * zi * zi;
}

// Poles at (w, zeta), zeros at w with no damping, unity gain at zero frequency.
inline Response SampledNotch(double w, double zeta, double t) {
    return [=](std::complex<double> zi) {
        return MatchedPair(w, zeta, t, 1.0) / MatchedPair(w, 0.0, t, 1.0) *
               MatchedPair(w, 0.0, t, zi) / MatchedPair(w, zeta, t, zi);
    };
}

inline double GainAt(const Response& h, double hz, double t) {
    return std::abs(h(std::polar(1.0, -6.2831852 * hz * t)));
}

} // namespace model_rig
