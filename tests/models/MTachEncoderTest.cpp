/*
 * Exercises the velocity loops "4-1 Digital PI Controller" and "6-1 PID Controller", from the
 * lists they build to scope sweeps, feedback choices, timing and the analyzer window. The fixture
 * serves the first model, while the DigitalPid and VelocityLoopModels tests load their own. Most
 * tests change constants through their text, advance the model with RunUntil and inspect its
 * signals in the callback after each advance. The build tests of both models share the variable
 * and generator tables.
 */
#include "models/MTachEncoder.h"
#include "models/MDigitalPID.h"
#include "models/ModelRig.h"
#include "support/RecordingSink.h"

#include "blocks/ZvContinuous.h"
#include "blocks/ZvSampled.h"
#include "platform/Canvas.h"
#include "windows/ZvBenchWindows.h"
#include "windows/xfer/TZvXferF.h"

using namespace model_rig;

namespace {
// Both build tests compare against this table, in order. A variable added to only one of the
// models means that the table has to be split.
const std::vector<VarRow> LoopVariables = {
    {"vC", "RPM", 10, 20, 9.549296748407162, true, false},
    {"vM", "RPM", 5, 0, 9.549296748407162, false, true},
    {"vE", "RPM", 5, 0, 9.549296748407162, false, false},
    {"vF", "RPM", 10, -20, 9.549296748407162, true, false},
    {"pM", "Revs", 1, 0, 6.2831852, false, true},
    {"pF", "Revs", 1, 0, 57.295780490442965, false, false},
    {"iC", "Amps", 5, 0, 1.0, false, false},
    {"iF", "Amps", 5, 0, 1.0, false, false},
    {"tM", "Nm", 1, 0, 1.0, false, false},
};
const GeneratorRow SquareCommand = {"MainWaveGen", "Waveform Generator", 10, 10, 1, 50};

// The cast is unchecked, so the title has to remain one that builds an MTachEncoder. The sink
// comes first so that it also records boxes raised during loading.
class TachEncoderTest : public ::testing::Test {
protected:
    RecordingSink sink;
    std::unique_ptr<ZvModel> owner = Load("4-1 Digital PI Controller");
    MTachEncoder& model = static_cast<MTachEncoder&>(*owner);

    // Works for numbers and for choices alike, which are picked by their label, such as "Tach" or
    // "Yes".
    void Set(ZvConst* c, const char* text) { c->SetFromText(text); }
};
} // namespace

TEST_F(TachEncoderTest, BuildsFromTheCatalogueInItsOrder) {
    ExpectConstants(*model.Bench, {
                                      {"KVP", "", 0.72, 0, 1000, {}},
                                      {"KVI", "", 100, 0, 10000, {}},
                                      {"CLoop", "Hz", 800, 100, 10000, {}},
                                      {"TSample", "Sec", 0.00025, 0.0001, 100, {}},
                                      {"TCalc", "%", 65, 0, 95, {}},
                                      {"KT", "Nm/Amp", 1.0, 0.1, 10, {}},
                                      {"J", "kg-m^2", 0.002, 1e-06, 1, {}},
                                      {"Feedback", "", 1, 0, 0, {"Tach", "Encoder"}},
                                      {"Use Res?", "", 0, 0, 0, {"No", "Yes"}},
                                      {"Res", "Lines/rev", 1000, 100, 1e10, {}},
                                      {"a (Inv Trap)", "", 0, 0, 1, {}},
                                  });
    ExpectVariables(*model.Bench, "sec", 0.02, LoopVariables);
    ExpectAnalyzer(*model.Bench, 14, 10, 0.0005,
                   {{1, "Closed", "vC", "vF"}, {2, "Open", "vE", "vF"}});
    ExpectGenerators(*model.Bench, {SquareCommand});
    ExpectMainScope(*model.Bench, false, "vC");
    EXPECT_EQ(model.BitmapFile, "Lamx04-01.bmp");
    EXPECT_EQ(model.TextFile, "Lamx04-01.txt");
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
}

TEST_F(TachEncoderTest, SweepsStartWhereTheSquareCommandRises) {
    auto& scope = static_cast<ScopeAcquisition&>(*model.Bench->Scopes.front());
    const ZvChannel& vC = *scope.Channels[0];
    ASSERT_EQ(vC.Var->Name, "vC");
    for (int sweep = 0; sweep < 3; ++sweep) {
        // The loop has no time limit, so the test relies on the trigger firing.
        while (!model.AnyScopeSweepPending())
            model.Advance();
        // The channel memory is a ring of n samples and ScreenStart is its oldest one on the
        // screen, so every index wraps. With n = 400 and a start of 390, screen position 80 is
        // sample 470 % 400 = 70.
        const int n = scope.Length;
        int rise = -1;
        // The search starts at 1 because it also reads the sample before k, and it stops at the
        // first rise. If there is none, rise stays at -1 and the comparison with 80 fails.
        for (int k = 1; k < n && rise < 0; ++k)
            if (vC.Sample((scope.ScreenStart + k - 1) % n) <= 0 &&
                vC.Sample((scope.ScreenStart + k) % n) > 0)
                rise = k;
        // A fifth of the screen comes from before the trigger.
        EXPECT_NEAR(rise, 80, 1) << "sweep " << sweep;
        // The 10 Hz square wave rises every 0.1 s.
        const double riseTime = scope.TimeChannel->Sample((scope.ScreenStart + rise) % n);
        // Measures the distance to the nearest multiple of 0.1 s: a rise at 0.30004 s rounds to 3
        // periods and leaves 0.00004. One sample interval is the finest the scope can resolve.
        EXPECT_NEAR(riseTime - 0.1 * std::round(riseTime / 0.1), 0, scope.SampleInterval);
        // Without the release the sweep would still be pending, and the next pass would examine
        // the same one again.
        model.Bench->ReleaseSweeps();
    }
}

TEST_F(TachEncoderTest, TachFeedsBackTheMotorVelocity) {
    // The default is "Encoder", so the choice has to be made before the first step.
    Set(model.Feedback, "Tach");
    // vF is the vM of the last sample: never further from vM than one sample's acceleration.
    double worst = 0;
    RunUntil(model, 0.2,
             [&] { worst = std::max(worst, std::fabs(model.V.vF->Value - model.V.vM->Value)); });
    // The limit of 20 A gives 20 * 1 / 0.002 = 10000 rad/s^2, which is 2.5 rad/s within one sample
    // of 0.00025 s. The extra 1 percent absorbs rounding.
    const double maxAcceleration = 20 * model.KT->Value / model.J->Value;
    EXPECT_LE(worst, maxAcceleration * model.TSample->Value * 1.01);
    EXPECT_NEAR(model.V.vF->Value * RadPerSecToRpm, model.V.vC->Value * RadPerSecToRpm, 3)
        << "the loop follows the command once settled";
}

TEST_F(TachEncoderTest, EncoderResolutionQuantizesTheFeedbackPosition) {
    Set(model.UseRes, "Yes");
    // The default of 1000 lines gives four counts per line, so one count is about 0.00157 rad.
    // "Use Res?" is off by default, and without it the position is not rounded.
    const double quantum = 6.2831852 / 4000;
    double seen = 0;
    RunUntil(model, 0.05, [&] {
        const double steps = model.V.pF->Value / quantum;
        EXPECT_NEAR(steps, std::round(steps), 1e-6);
        seen = std::max(seen, std::fabs(model.V.pF->Value));
    });
    // A motor at rest would satisfy the whole-count check with zeros. At 10 RPM it turns about
    // 0.052 rad in 0.05 s, some 33 counts, so ten is easily reached.
    EXPECT_GT(seen, 10 * quantum) << "the motor moved";
}

TEST_F(TachEncoderTest, CalculationDelayHoldsTheCurrentCommand) {
    // A step of KVP at the sample: the current loop sees the new command only TCalc percent of
    // TSample later.
    for (const char* tCalc : {"0", "95"}) {
        RecordingSink local;
        std::unique_ptr<ZvModel> fresh = Load("4-1 Digital PI Controller");
        auto& m = static_cast<MTachEncoder&>(*fresh);
        m.TCalc->SetFromText(tCalc);
        // Stops just after the sample at 0.00125 s, the fifth after the start.
        RunUntil(m, 0.0013);
        // Taking the delay off HoldTime gives back the moment of sampling. At 95 percent the delay
        // is 0.95 * 0.00025 = 0.0002375 s, so a sample at 0.00125 s is held until 0.0014875 s.
        const double sampled = m.HoldTime - 0.01 * m.TCalc->Value * m.TSample->Value;
        EXPECT_NEAR(m.HoldTime - sampled, 0.01 * std::stod(tCalc) * 0.00025, 1e-12);
        // The added 1e-9 guards against a time that rounding has left just below a multiple, whose
        // remainder would be close to 0.00025 instead of 0.
        EXPECT_NEAR(std::fmod(sampled + 1e-9, 0.00025), 0, 1e-7) << "samples fall on the clock";
    }
}

TEST_F(TachEncoderTest, AnalyzerMeasuresTheClosedLoop) {
    XferMeasurement& xfer = *model.Xfer;
    ASSERT_TRUE(xfer.SelectPair(1));
    xfer.Start();
    // Five seconds is only an upper limit. Setting the time to 1e9 makes RunUntil return as soon
    // as the measurement is complete, so the model's clock has no meaning afterwards. If the
    // measurement never finishes, the assertion below fails.
    RunUntil(model, 5, [&] {
        if (xfer.MeasurementComplete()) model.Bench->Time = 1e9;
    });
    ASSERT_TRUE(xfer.MeasurementComplete());
    double low = 0;
    for (int k = 1; k <= 8; ++k)
        low += xfer.BinGain(0, k) / 8;
    EXPECT_NEAR(low, 0, 1.0) << "the loop follows slow commands";
    double high = 0;
    // Averaging a hundred bins smooths out the scatter of single bins, which is larger where the
    // signal is weak.
    for (int k = 400; k < 500; ++k)
        high += xfer.BinGain(0, k) / 100;
    EXPECT_LT(high, -10) << "and attenuates above its bandwidth";
}

TEST_F(TachEncoderTest, FindSearchesThePlotOnShowInEitherScreen) {
    // The windows work on the fixture's own bench, so the measurement made through
    // xfer.Measurement is the one that Find searches.
    ZvBenchWindows windows(*model.Bench, nullptr);
    TZvXferF& xfer = *windows.WindowOf(*model.Xfer);
    ASSERT_TRUE(xfer.Measurement.SelectPair(1));
    // The plots as the analyzer arranged on a 1920 x 1080 screen has them. The single plot
    // has never been shown, so the toolkit has never sized its canvas.
    platform::RasterCanvas top(720, 343), bottom(720, 330), single(0, 0);
    xfer.PBTopScreen.Canvas = &top;
    xfer.PBBottomScreen.Canvas = &bottom;
    xfer.PBScreen.Canvas = &single;
    ASSERT_TRUE(Measure(model, xfer.Measurement));
    ASSERT_TRUE(xfer.CBColorCurrent.Checked);
    // The crossing is found from the measurement without using the window, which gives the gain
    // cases an independent reference. It has to lie inside the plotted range, or no column could
    // show it.
    const double bandwidth = CrossingHz(xfer.Measurement, -3);
    ASSERT_GT(bandwidth, xfer.Measurement.FreqMin);
    ASSERT_LT(bandwidth, xfer.Measurement.FreqMax);

    struct Case {
        bool split;
        const char* findType;
        bool phase;
        double level;
    };
    const Case cases[] = {
        {true, "-3 dB", false, -3},
        {true, "-90 deg", true, -90},
        {false, "-3 dB", false, -3},
        {false, "-90 deg", true, -90},
        // Back to split: the single plot's canvas now has a size of its own.
        {true, "-3 dB", false, -3},
    };
    // The cases depend on their order: the last needs the single canvas to have been given a size
    // by the two before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.split ? "split " : "single ") + c.findType);
        // Boxes left from an earlier case would otherwise be counted against this one.
        sink.Clear();
        xfer.SetSplit(c.split);
        // Shown, a plot gets a canvas of its area's size.
        if (!c.split) single.Resize(720, 690);
        // Every search starts from the same column, so a result above 10 shows that Find moved the
        // cursor and did not keep the previous case's answer.
        xfer.Cursor1X = 10;
        xfer.CmBFindType.SetText(c.findType);
        xfer.SBFind.UserClick();
        EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
        const int x = xfer.Cursor1X;
        EXPECT_GT(x, 10);
        EXPECT_LE(x, xfer.GainScreen->Width() - 4);
        // The first column at or past the level, which the curve starts above.
        auto value = [&](int column) {
            // Multiplying a frequency by the record length gives a bin number that need not be
            // whole. With a record of 8 s, for example, 10.1 Hz would be bin 80.8.
            const double bin =
                xfer.ColumnFrequency(column) * xfer.Measurement.tSample * xfer.Measurement.Points;
            return c.phase ? xfer.Measurement.GetPhaseAt(0, bin)
                           : xfer.Measurement.GetGainAt(0, bin);
        };
        // These two checks together pin the column: this one has reached the level and its left
        // neighbour has not. A cursor one column too far to the right fails the second.
        EXPECT_LE(value(x), c.level);
        EXPECT_GT(value(x - 1), c.level);
        if (!c.phase) {
            EXPECT_LT(xfer.ColumnFrequency(x - 1), bandwidth);
            EXPECT_GE(xfer.ColumnFrequency(x), bandwidth);
        }
    }
}

TEST(DigitalPid, BuildsFromTheCatalogueInItsOrder) {
    RecordingSink sink;
    std::unique_ptr<ZvModel> owner = Load("6-1 PID Controller");
    auto& model = static_cast<MDigitalPID&>(*owner);
    ExpectConstants(*model.Bench, {
                                      {"KVP", "", 0.72, 0, 1000, {}},
                                      {"KVI", "", 100, 0, 10000, {}},
                                      {"KVD", "", 0, 0, 0.01, {}},
                                      {"KVFR", "", 1.0, 0, 1.0, {}},
                                      {"fD", "Hz", 2000, 1, 10000, {}},
                                      {"CLoop", "Hz", 800, 100, 10000, {}},
                                      {"TSample", "Sec", 0.00025, 0.0001, 100, {}},
                                      {"TCalc", "%", 65, 0, 95, {}},
                                      {"KT", "Nm/Amp", 1.0, 0.1, 10, {}},
                                      {"J", "kg-m^2", 0.002, 1e-06, 1, {}},
                                      {"Feedback", "", 1, 0, 0, {"Tach", "Encoder"}},
                                      {"Use Res?", "", 0, 0, 0, {"No", "Yes"}},
                                      {"Res", "Lines/rev", 1000, 100, 1e10, {}},
                                  });
    // Apart from KVD, KVFR and fD in place of "a (Inv Trap)", the loop has the same layout, so the
    // same variables are expected.
    ExpectVariables(*model.Bench, "sec", 0.02, LoopVariables);
    ExpectAnalyzer(*model.Bench, 14, 11, 0.00025,
                   {{1, "Closed", "vC", "vF"}, {2, "Open", "vE", "vF"}});
    ExpectGenerators(*model.Bench, {SquareCommand});
    ExpectMainScope(*model.Bench, false, "vC");
    EXPECT_EQ(model.BitmapFile, "Lamx06-01.bmp");
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
}

TEST(DigitalPid, DerivativeGainDampsTheStepResponse) {
    // The overshoot of vF after the command's first fall, without and with derivative action.
    auto overshoot = [](const char* kvd) {
        RecordingSink sink;
        std::unique_ptr<ZvModel> owner = Load("6-1 PID Controller");
        auto& m = static_cast<MDigitalPID&>(*owner);
        m.KVD->SetFromText(kvd);
        double lowest = 0;
        RunUntil(m, 0.09, [&] {
            // The command falls from 10 to -10 RPM at 0.05 s and rises again at 0.1 s. The run
            // ends at 0.09 s, so only the response to the fall is recorded.
            if (m.GetTime() > 0.05) lowest = std::min(lowest, m.V.vF->Value * RadPerSecToRpm);
        });
        // std::min keeps the old value when the new one is not a number, so a diverged run could
        // pass for one without overshoot. This check catches it.
        ExpectAllFinite(*m.Bench);
        // A lowest value of -12.5 RPM gives an overshoot of 2.5. The result is negative if vF
        // never reaches -10.
        return -10 - lowest;
    };
    const double without = overshoot("0");
    const double with = overshoot("0.002");
    // Makes sure that there is an overshoot to damp, since the comparison below would say little
    // about two runs that barely overshoot.
    EXPECT_GT(without, 1) << "the PI alone overshoots";
    EXPECT_LT(with, without);
}

// Both models skip the retuning on ordinary stages; a constant changed mid-run must still reach
// its block at the next evaluation, whichever of the two changes alone.
TEST(VelocityLoopModels, RetuneAtTheNextEvaluationAfterAMidRunChange) {
    // The accessors are plain function pointers, so the lambdas that fill them cannot capture
    // anything. Each casts to the type its title builds, and the two have to be kept in step.
    struct Model {
        const char* Title;
        ZvConst* (*CLoop)(ZvModel&);
        ZvConst* (*TSample)(ZvModel&);
        ZvLowPass2* (*Loop)(ZvModel&);
        ZvDController* (*Clock)(ZvModel&);
    };
    const Model models[] = {
        {"4-1 Digital PI Controller",
         [](ZvModel& m) { return static_cast<MTachEncoder&>(m).CLoop; },
         [](ZvModel& m) { return static_cast<MTachEncoder&>(m).TSample; },
         [](ZvModel& m) { return static_cast<MTachEncoder&>(m).CurrentLoop; },
         [](ZvModel& m) { return static_cast<MTachEncoder&>(m).Clock; }},
        {"6-1 PID Controller", [](ZvModel& m) { return static_cast<MDigitalPID&>(m).CLoop; },
         [](ZvModel& m) { return static_cast<MDigitalPID&>(m).TSample; },
         [](ZvModel& m) { return static_cast<MDigitalPID&>(m).CurrentLoop; },
         [](ZvModel& m) { return static_cast<MDigitalPID&>(m).Clock; }},
    };
    for (const Model& c : models) {
        SCOPED_TRACE(c.Title);
        RecordingSink sink;
        std::unique_ptr<ZvModel> m = Load(c.Title);
        // Between samples (every 0.25 ms), so the next stages are ordinary ones.
        m->Solver->RunUntil(0.0011);
        // Both starting values are confirmed first, so the later checks see a real change.
        ASSERT_EQ(c.Loop(*m)->FreqHz, 800);
        ASSERT_EQ(c.Clock(*m)->GetTSample(), 0.00025);

        c.CLoop(*m)->SetFromText("2000");
        // Advances far less than the time left until the sample at 0.00125 s, so the new value can
        // only have arrived through an ordinary stage.
        m->Solver->RunUntil(m->GetTime() + 1e-5);
        EXPECT_EQ(c.Loop(*m)->FreqHz, 2000);
        // The constant that was not touched has to keep its effect.
        EXPECT_EQ(c.Clock(*m)->GetTSample(), 0.00025);

        // Now TSample changes alone. A test for changes that looked only at CLoop would pass the
        // first half and fail here.
        c.TSample(*m)->SetFromText("0.0005");
        m->Solver->RunUntil(m->GetTime() + 1e-5);
        EXPECT_EQ(c.Clock(*m)->GetTSample(), 0.0005);
        EXPECT_EQ(c.Loop(*m)->FreqHz, 2000);
    }
}
