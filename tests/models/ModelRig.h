#pragma once
// Helpers for the model tests: load a model from the catalogue, check its constants and
// variables against a table, run it as the main window would and measure with its analyzer.

#include "core/ZvModel.h"
#include "instruments/xfer/TZvXferF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace model_rig {

inline std::unique_ptr<ZvModel> Load(const std::string& title) {
    return std::unique_ptr<ZvModel>(LoadModel(FindModel(title), nullptr));
}

// A numeric constant, or a list constant when Items is not empty (Default is then the index).
struct ConstRow {
    const char* Name;
    const char* Units;
    double Default;
    double Min;
    double Max;
    std::vector<std::string> Items;
};

struct VarRow {
    const char* Name;
    const char* Units;
    double Scale;
    double Offset;
    double DisplayFactor;
    bool Shown;
    bool State;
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

// "Time" first, then the rows in creation order.
inline void ExpectVariables(const ZvBenchTop& bench, double timeScale,
                            const std::vector<VarRow>& rows) {
    ASSERT_NE(bench.TimeVar, nullptr);
    EXPECT_EQ(bench.TimeVar->Name, "Time");
    EXPECT_EQ(bench.TimeVar->Units, "sec");
    EXPECT_EQ(bench.TimeVar->Scale, timeScale);
    std::vector<const ZvVar*> visible;
    for (const ZvVar* v : bench.Vars)
        if (!v->Internal) visible.push_back(v);
    ASSERT_EQ(visible.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ZvVar& v = *visible[i];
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

// One event at a time, drawing completed sweeps as the display timer would.
inline void Step(ZvModel& model) {
    if (model.AnyScopeSweepPending()) model.RefreshInstruments();
    model.Advance();
}

inline void RunUntil(ZvModel& model, double t) {
    while (model.GetTime() < t)
        Step(model);
}

// Runs the model with its default commands and checks that no variable left the finite range.
inline void ExpectFiniteRun(ZvModel& model, double until) {
    RunUntil(model, until);
    EXPECT_FALSE(model.Overflowed());
    for (const ZvVar* v : model.Bench->Vars)
        EXPECT_TRUE(std::isfinite(v->Value)) << v->Name;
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
inline bool Measure(ZvModel& model, TZvXferF& xfer) {
    xfer.PressRun();
    const double limit = model.GetTime() + xfer.tStartDelay + xfer.Points * xfer.tSample + 1.0;
    while (!xfer.MeasurementComplete() && model.GetTime() < limit)
        Step(model);
    return xfer.MeasurementComplete();
}

// The first frequency at which the selected pair's gain falls through level, interpolated
// linearly between bins; NaN when it never does.
inline double CrossingHz(TZvXferF& xfer, double levelDb) {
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
inline int BinAt(const TZvXferF& xfer, double hz) {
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
