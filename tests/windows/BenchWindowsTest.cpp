// The desktop's windows of a bench: one attached to every instrument and to every meter added
// later, arranged and sized as the main window asks, and gone again without the engines.

#include "core/ZvModel.h"
#include "instruments/meter/MeterMeasurement.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/xfer/XferMeasurement.h"
#include "support/RecordingSink.h"
#include "support/TestModel.h"
#include "windows/ZvBenchWindows.h"
#include "windows/meter/TZvMeterF.h"
#include "windows/scope/TZvScopeF.h"
#include "windows/xfer/TZvXferF.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {
// Loads a sample model or a small test model, puts a ZvBenchWindows on its bench and checks where
// the windows land and which instruments they are attached to. Each test makes the bench before
// the windows, so the windows go first and the engines they refer to outlive them. Arrange and
// CascadeWaveGens take a left, top, width and height, from which the expected positions follow.
std::unique_ptr<ZvModel> Load(const char* title) {
    return std::unique_ptr<ZvModel>(LoadModel(FindModel(title)));
}

// An instrument of a class with no window of its own.
struct PlainInstrument : ZvInstrument {
    // Enters itself in the bench's scope list, so windows made afterwards find it; 1 becomes the
    // left edge of its window and 4 the height.
    explicit PlainInstrument(ZvBenchTop& bench)
        : ZvInstrument("plain", "Scope", {platform::WindowState::Normal, 1, 2, 3, 4}) {
        bench.AddScope(this);
    }
    bool SweepPending() const override { return Pending; }
    void SweepShown() override { Pending = false; }
    // Nothing but SweepShown clears this, so a false value proves that the call arrived.
    bool Pending = true;
};
} // namespace

TEST(BenchWindows, ArrangesScopesBesideTheAnalyzer) {
    RecordingSink sink;
    auto model = Load("4-1 Digital PI Controller");
    ZvBenchWindows windows(*model->Bench, nullptr);
    ASSERT_EQ(windows.Scopes.size(), 1u);
    ASSERT_EQ(windows.Xfers.size(), 1u);
    // The bench's lists hold base pointers and the cast is unchecked: it holds for this model's
    // scope, but a PlainInstrument must not go through it.
    TZvScopeF* scope = windows.WindowOf(static_cast<ScopeAcquisition&>(*model->Bench->Scopes[0]));
    TZvXferF* xfer = windows.WindowOf(static_cast<XferMeasurement&>(*model->Bench->Xfers[0]));
    ASSERT_NE(scope, nullptr);
    ASSERT_NE(xfer, nullptr);
    // The frame comes off the height before the plots share it: 600 - 30 = 570, and 5 * 570 / 11
    // is 259 in integer division.
    xfer->Window.FrameHeight = 30;
    const int cursorLeft = scope->CursorWindow()->Left;
    windows.Arrange(0, 50, 1000, 600);
    EXPECT_EQ(scope->Window.Width, 550);
    EXPECT_EQ(xfer->Window.Left, 550);
    EXPECT_EQ(xfer->UpperPlotHeight, 5 * 570 / 11);
    EXPECT_EQ(scope->CursorWindow()->Left, cursorLeft) << "beside an analyzer it stays put";
    windows.SetScopeSizes(256, 256);
    EXPECT_EQ(scope->Window.Height, 256);
    windows.SetXferSizes(400, 256);
    EXPECT_EQ(xfer->Window.Width, 400);
    EXPECT_EQ(xfer->Window.Height, 256);
    EXPECT_EQ(xfer->UpperPlotHeight, 92);
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST(BenchWindows, ScopesAloneTakeTheirCursorWindowsAlong) {
    auto model = Load("5-1 Aliasing");
    ZvBenchWindows windows(*model->Bench, nullptr);
    ASSERT_TRUE(windows.Xfers.empty());
    // With no analyzer on the bench, the cursor window moves to the corner of the area, here 5,
    // 50.
    windows.Arrange(5, 50, 1000, 600);
    const platform::Form* cursor = windows.Scopes[0]->CursorWindow();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->Left, 5);
    EXPECT_EQ(cursor->Top, 50);
}

TEST(BenchWindows, GeneratorsShareTheirBand) {
    auto model = Load("7-1 Dist. Response of PI Controller");
    ZvBenchWindows windows(*model->Bench, nullptr);
    ASSERT_EQ(windows.WaveGens.size(), 2u);
    // Two generators split the height of 100 into 50 each at full width, so the second starts at
    // 400 + 50 = 450.
    windows.CascadeWaveGens(0, 400, 1000, 100);
    EXPECT_EQ(windows.WaveGens[0]->Window.Width, 1000);
    EXPECT_EQ(windows.WaveGens[0]->Window.Height, 50);
    EXPECT_EQ(windows.WaveGens[1]->Window.Left, 0);
    EXPECT_EQ(windows.WaveGens[1]->Window.Top, 450);
}

TEST(BenchWindows, AMeterMadeByARecordGetsAWindowUntilTheWindowsGo) {
    RecordingSink sink;
    auto model = Load("4-1 Digital PI Controller");
    ZvBenchTop& bench = *model->Bench;
    {
        // The inner block ends the windows while the bench lives on, so the detaching can be seen
        // on the instruments afterwards.
        ZvBenchWindows windows(bench, nullptr);
        bench.LoadRecord({"Meter", "M", "VariableVar", "vF"}, "Meter,M,VariableVar,vF", false);
        ASSERT_EQ(bench.Meters.size(), 1u);
        ASSERT_EQ(windows.Meters.size(), 1u);
        EXPECT_EQ(&windows.Meters[0]->Instrument, bench.Meters[0]);
        EXPECT_NE(windows.WindowOf(static_cast<MeterMeasurement&>(*bench.Meters[0])), nullptr);
        for (const ZvInstrument* i : {bench.Scopes[0], bench.Xfers[0], bench.Meters[0]})
            EXPECT_NE(i->AttachedWindow(), nullptr);
    }
    for (const ZvInstrument* i : {bench.Scopes[0], bench.Xfers[0], bench.Meters[0]})
        EXPECT_EQ(i->AttachedWindow(), nullptr);
    // Without windows the next meter is the engine alone.
    bench.LoadRecord({"Meter", "N", "VariableVar", "vC"}, "Meter,N,VariableVar,vC", false);
    ASSERT_EQ(bench.Meters.size(), 2u);
    EXPECT_EQ(bench.Meters[1]->AttachedWindow(), nullptr);
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST(BenchWindows, APlainWindowHasAPlaceAndLetsASweepGo) {
    TestModel model;
    // Must exist before the windows are made, as their constructor is what gives it a window here.
    auto* plain = new PlainInstrument(*model.Bench);
    ZvBenchWindows windows(*model.Bench, nullptr);
    ASSERT_EQ(windows.Scopes.size(), 1u);
    EXPECT_EQ(windows.Scopes[0]->Window.Left, 1);
    EXPECT_EQ(windows.Scopes[0]->Window.Height, 4);
    windows.Refresh();
    EXPECT_FALSE(plain->Pending);
}
