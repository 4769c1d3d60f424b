#include "models/MEncResolution.h"

#include "ModelRig.h"
#include "blocks/ZvContinuous.h"
#include "blocks/ZvSampled.h"
#include "blocks/ZvWave.h"
#include "core/ZvConst.h"
#include "core/ZvSolver.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/xfer/XferMeasurement.h"
#include "support/RecordingSink.h"
#include "support/RetuneCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

using namespace model_rig;

namespace {

constexpr double TSample = 0.00025;
constexpr double Rpm = 9.549296748407162;

struct Spread {
    double Mean;
    double Rms;
};

Spread SpreadOf(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v)
        sum += x;
    const double mean = sum / v.size();
    double squares = 0;
    for (double x : v)
        squares += (x - mean) * (x - mean);
    return {mean, std::sqrt(squares / v.size())};
}

class EncResolution : public ModelTest<MEncResolution> {
protected:
    EncResolution() : ModelTest("13-1 Motor Feedback") {}

    // A steady speed command; the loop settles within 0.3 s.
    void HoldSpeed(double rpm) {
        m->WaveGen->SetWaveform(ZvWave::DC);
        m->WaveGen->SetOffset(rpm);
        RunUntil(*m, 0.3);
    }

    // Calls sample() halfway between n consecutive controller samples, where the held values
    // of the last sample are visible.
    template <class Sample> void EverySample(int n, Sample sample) {
        const double start = std::ceil(m->GetTime() / TSample) * TSample + 0.5 * TSample;
        SampleEvery(*m, start, TSample, n, sample);
    }
};

TEST_F(EncResolution, BuildsWithItsConstantsVariablesAndInstruments) {
    const std::vector<std::string> noYes{"No", "Yes"};
    ExpectConstants(*m->Bench, {
                                   {"Res", "Counts/rev", 4000, 100, 1e10, {}},
                                   {"KVP", "", 0.72, 0, 1000, {}},
                                   {"KVI", "", 100, 0, 10000, {}},
                                   {"Use FbFilt?", "", 1, 0, 0, noYes},
                                   {"Use LPF1?", "", 0, 0, 0, noYes},
                                   {"LPF1", "Hz", 800, 0, 10000, {}},
                                   {"Use LPF2?", "", 0, 0, 0, noYes},
                                   {"LPF2", "Hz", 800, 0, 10000, {}},
                                   {"CLoop", "Hz", 800, 100, 10000, {}},
                                   {"TSample", "Sec", 0.00025, 0.0001, 100, {}},
                                   {"TCalc", "%", 65, 0, 95, {}},
                                   {"KT", "Nm/Amp", 1.0, 0.1, 10000, {}},
                                   {"J", "kg-m^2", 0.002, 1e-06, 10000, {}},
                                   {"Pos Err", "arc-min", 0, -100, 100, {}},
                                   {"Err Harm", "", 2, 0, 64, {}},
                               });
    const double deg = 0.017453292222222222;
    ExpectVariables(*m->Bench, "sec", 0.0005,
                    {
                        {"vC", "RPM", 10, 20, Rpm, false, false},
                        {"vM", "RPM", 10, 20, Rpm, false, true},
                        {"vE", "RPM", 10, 20, Rpm, false, false},
                        {"vF", "RPM", 50, 50, Rpm, true, false},
                        {"vF-Filt", "RPM", 50, 0, Rpm, true, false},
                        {"pM", "Deg", 1, 0, deg, false, true},
                        {"pF", "Deg", 1, 0, deg, false, false},
                        {"pE", "Deg", 1, 0, deg, false, false},
                        {"pC", "Deg", 1, 0, deg, false, false},
                        {"iC", "Amps", 5, 0, 1.0, false, false},
                        {"iF", "Amps", 5, -10, 1.0, true, false},
                        {"tM", "Nm", 1, 0, 1.0, false, false},
                    });
    EXPECT_EQ(static_cast<RK*>(m->Solver)->StepSize, 1e-5);
    EXPECT_EQ(m->Clock->Blocks,
              (std::vector<ZvDLibraryClass*>{m->Controller, m->FeedbackFilter, m->CommandFilter1,
                                             m->CommandFilter2}));
    EXPECT_EQ(Names(m->Bench->Xfers), std::vector<std::string>{"MainXFer"});
    ExpectAnalyzer(*m->Bench, 13, 10, 0.0005, {{1, "Closed", "vC", "vF"}, {2, "Open", "vE", "vF"}});
    ExpectSelectedPair(*m->Xfer, "vC", "vF");
    ASSERT_TRUE(m->Xfer->SelectPair(2));
    ExpectSelectedPair(*m->Xfer, "vE", "vF");
    ExpectGenerators(*m->Bench, {{"MainWaveGen", "Waveform Generator", 10, 10, 1, 50}});
    ExpectMainScope(*m->Bench, false, "vF");
    EXPECT_EQ(Label(*m->Scope->Trigger->GetSource()->Var), "vF (RPM)");
    EXPECT_EQ(m->BitmapFile, "Lamx13-01.bmp");
    EXPECT_EQ(m->TextFile, "Lamx13-01.txt");
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(EncResolution, TheSquareCommandTurnsTheMotorAndItsCommandedPosition) {
    RunUntil(*m, 2.0);
    EXPECT_GT(std::fabs(m->V.vM->Value * Rpm), 5);
    // pC integrates the command, so it follows the motor position.
    EXPECT_NEAR(m->pC->Value, m->V.pM->Value, 0.01);
}

TEST_F(EncResolution, ResolutionRippleAndTheFeedbackFilter) {
    // 610 RPM with 4000 counts/rev is 10 1/6 counts per sample: the sensor reads 11 counts
    // (660 RPM) in one sample of six and 10 (600 RPM) in the others.
    const double count = 6.2831852 / 4000 / TSample;
    const double p = 1.0 / 6;
    const double rawRipple = 60 * std::sqrt(p * (1 - p));
    // The first-order filter at 400 Hz turns that pulse train into a periodic decay.
    const double a = std::exp(-400 * 6.2831852 * TSample);
    double filteredSquares = 0;
    for (int n = 0; n < 6; ++n) {
        const double y = 60 * (1 - a) * std::pow(a, n) / (1 - std::pow(a, 6)) - 10;
        filteredSquares += y * y / 6;
    }
    const double filteredRipple = std::sqrt(filteredSquares);
    struct Result {
        Spread vF;
        Spread vFFilt;
        Spread iF;
        int NotWholeCounts = 0;
        int Unfiltered = 0;
    };
    auto run = [&](int useFilter) {
        m->UseFbFilt->SetIndex(useFilter);
        HoldSpeed(610);
        std::vector<double> vF, vFFilt, iF;
        Result r;
        EverySample(1600, [&] {
            vF.push_back(m->V.vF->Value * Rpm);
            vFFilt.push_back(m->vFFilt->Value * Rpm);
            iF.push_back(m->V.iF->Value);
            const double counts = m->V.vF->Value / count;
            r.NotWholeCounts += std::fabs(counts - std::round(counts)) > 1e-6;
            r.Unfiltered += m->vFFilt->Value == m->V.vF->Value;
        });
        r.vF = SpreadOf(vF);
        r.vFFilt = SpreadOf(vFFilt);
        r.iF = SpreadOf(iF);
        return r;
    };

    const Result plain = run(0);
    EXPECT_EQ(plain.NotWholeCounts, 0);
    EXPECT_EQ(plain.Unfiltered, 1600);
    EXPECT_NEAR(plain.vF.Mean, 610, 1);
    EXPECT_NEAR(plain.vF.Rms, rawRipple, 0.03 * rawRipple);

    ASSERT_NO_FATAL_FAILURE(Reload());
    const Result filtered = run(1);
    EXPECT_EQ(filtered.NotWholeCounts, 0);
    EXPECT_NEAR(filtered.vF.Rms, rawRipple, 0.03 * rawRipple);
    EXPECT_NEAR(filtered.vFFilt.Mean, 610, 1);
    EXPECT_NEAR(filtered.vFFilt.Rms, filteredRipple, 0.03 * filteredRipple);
    // Less ripple fed back, less current ripple in the motor.
    EXPECT_LT(filtered.iF.Rms, 0.7 * plain.iF.Rms);
}

TEST_F(EncResolution, CyclicSensorErrorAddsVelocityRippleAtItsHarmonic) {
    // e = E sin(h pM) with E = "Pos Err"/21600 of a turn; the sensor's velocity then reads
    // vM (1 + h E cos(h pM)). The sensor is made fine enough for its counts not to matter.
    struct Case {
        double PosErr;
        double Harm;
    };
    for (Case c : {Case{100, 2}, Case{50, 4}, Case{-100, 1}, Case{100, 0}}) {
        SCOPED_TRACE(testing::Message() << c.PosErr << " arc-min, harmonic " << c.Harm);
        ASSERT_NO_FATAL_FAILURE(Reload());
        m->Res->SetValue(1e10);
        m->PosErr->SetValue(c.PosErr);
        m->ErrHarm->SetValue(c.Harm);
        HoldSpeed(610);
        std::complex<double> correlation = 0;
        const int n = 1600;
        EverySample(n, [&] {
            const double relative = (m->V.vF->Value - m->V.vM->Value) / m->V.vM->Value;
            correlation += relative * std::polar(2.0 / n, c.Harm * m->V.pM->Value);
        });
        const double expected = c.Harm * std::fabs(c.PosErr) / 21600 * 6.2831852;
        EXPECT_NEAR(std::abs(correlation), expected, 0.004);
    }
}

TEST_F(EncResolution, AnalyzerSeesTheLoopOnlyWithAFineSensor) {
    // With the default 4000 counts the 1 RPM excitation is lost in the 60 RPM counts.
    ASSERT_TRUE(Measure(*m, *m->Xfer));
    double worst = 0;
    for (int k = 1; k <= 8; ++k)
        worst = std::max(worst, std::fabs(m->Xfer->BinGain(0, k)));
    EXPECT_GT(worst, 10);

    // A fine sensor: the closed loop passes low frequencies, and the open loop, the PI times
    // the motor's KT / (J s), crosses 0 dB where (KVP KT / J)^2 (1 + KVI^2 / w^2) = w^4.
    // Single samples that the clock takes half a solver step late or early make the
    // measurement noisy, hence the loose tolerances.
    ASSERT_NO_FATAL_FAILURE(Reload());
    m->Res->SetValue(1e10);
    ASSERT_TRUE(Measure(*m, *m->Xfer));
    XferMeasurement& x = *m->Xfer;
    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR(x.BinGain(0, k), 0, 1.0) << x.BinFrequency(k);
    ASSERT_TRUE(x.SelectPair(2));
    const double g = std::pow(0.72 * 1.0 / 0.002, 2);
    const double crossover = std::sqrt((g + std::sqrt(g * g + 4 * g * 100 * 100)) / 2) / 6.2831852;
    EXPECT_NEAR(CrossingHz(x, 0), crossover, 0.05 * crossover);
}

// A retuned constant reaches its block at the very next stage, between samples too.
TEST_F(EncResolution, ARetunedConstantTakesEffectAtTheNextStage) {
    const std::vector<RetuneCase> cases = {
        {m->TSample, 0.0005, [&] { return m->Clock->GetTSample(); }},
        {m->CLoop, 400, [&] { return m->CurrentLoop->FreqHz; }},
        {m->LPF1, 500, [&] { return m->CommandFilter1->W; }},
        {m->LPF2, 500, [&] { return m->CommandFilter2->W; }},
    };
    m->Solver->RunUntil(0.00011);
    ExpectRetunedAtTheNextStage(*m, cases);
}

} // namespace
