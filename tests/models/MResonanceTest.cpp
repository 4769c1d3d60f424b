/*
 * Runs the two-inertia "15-1 Resonance" model and compares its measured frequency response with
 * the closed-form response of the shaft. The constants at the top feed ResonanceHz,
 * AntiResonanceHz and MotorMobility, which give the expected values the tests check against. The
 * fixture supplies the model as m, and a test that needs several settings calls Reload between
 * them. Constants are set before the run or measurement they should affect, and after a
 * measurement another signal pair can be selected without running again.
 */
#include "models/MResonance.h"

#include "ModelRig.h"
#include "blocks/Zv2JMech.h"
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

constexpr double Rpm = 9.549296748407162;
// JM, JL and KS have to equal the defaults the model is built with, because the expected
// frequencies are worked out from them rather than read from the model. The build test compares
// them exactly after the first evaluation. Together the two inertias make 0.002 kg-m^2.
constexpr double JM = 0.0002;
constexpr double JL = 0.0018;
constexpr double KS = 2000;

// The shaft resonance and the anti-resonance of the motor side, in hertz.
const double ResonanceHz = std::sqrt(KS * (1 / JM + 1 / JL)) / 6.2831852;
// With these values the resonance is sqrt(2000 * 5555.6) = 3333 rad/s, or about 530.5 Hz. The
// anti-resonance is sqrt(2000 / 0.0018) = 1054 rad/s, or about 167.8 Hz. The search ranges of 300
// to 1000 Hz and 50 to 300 Hz used below each hold exactly one of them.
const double AntiResonanceHz = std::sqrt(KS / JL) / 6.2831852;

// Motor velocity per motor torque of two inertias on a shaft with stiffness KS and damping c.
std::complex<double> MotorMobility(double hz, double c) {
    // The frequency must not be zero, since the result is divided by s. Far below both frequencies
    // the KS terms dominate and this tends to 1 / (s (JM + JL)), the two inertias turning as one.
    // The numerator is smallest near the anti-resonance and the second factor of the denominator
    // near the resonance.
    const std::complex<double> s(0, 6.2831852 * hz);
    return (JL * s * s + c * s + KS) / (s * (JM * JL * s * s + (JM + JL) * (c * s + KS)));
}

// Select the pair before calling ExtremeBin, which reads whatever pair the analyzer currently has
// selected. Both of its frequency limits are turned into bins and both end bins are searched.
class Resonance : public ModelTest<MResonance> {
protected:
    Resonance() : ModelTest("15-1 Resonance") {}

    // The bin of the selected pair's largest (or smallest) gain between two frequencies.
    int ExtremeBin(double fromHz, double toHz, bool largest) {
        XferMeasurement& x = *m->Xfer;
        int best = BinAt(x, fromHz);
        // One comparison serves both searches: for the largest gain a bin wins when it is greater,
        // for the smallest when it is not greater. With equal gains the first bin is therefore
        // kept for a maximum and the last for a minimum.
        for (int k = best; k <= BinAt(x, toHz); ++k)
            if ((x.BinGain(0, k) > x.BinGain(0, best)) == largest) best = k;
        return best;
    }
};

TEST_F(Resonance, BuildsWithItsConstantsVariablesAndInstruments) {
    ExpectConstants(*m->Bench, {
                                   {"KVP", "", 0.72, 0, 1000, {}},
                                   {"KVI", "", 0, 0, 10000, {}},
                                   {"KVFR", "", 100, 0, 100, {}},
                                   {"KS", "Nm/rad", 2000, 0, 100000000, {}},
                                   {"KCV", "Nm-s/rad", 0.5, 0, 100, {}},
                                   {"CLoop", "Hz", 800, 100, 10000, {}},
                                   {"TSample", "Sec", 0.00025, 0.0001, 100, {}},
                                   {"TCalc", "%", 65, 0, 95, {}},
                                   {"KT", "Nm/Amp", 1.0, 0.1, 10, {}},
                                   {"JM", "kg-m^2", 0.0002, 0.0001, 1, {}},
                                   {"JL", "kg-m^2", 0.0018, 0.0001, 10, {}},
                                   {"LPF", "Hz", 800, 10, 5000, {}},
                                   {"Use Notch?", "", 0, 0, 0, {"No", "Yes"}},
                                   {"Notch", "Hz", 800, 10, 5000, {}},
                                   {"VMix", "", 1.0, 0, 2, {}},
                                   {"KCVA", "", 0, -5, 5, {}},
                               });
    const double deg = 57.295780490442965;
    ExpectVariables(*m->Bench, "sec", 0.02,
                    {
                        {"vC", "RPM", 5, 0, Rpm, false, false},
                        {"vM", "RPM", 5, 0, Rpm, true, false},
                        {"vE", "RPM", 5, 0, Rpm, false, false},
                        {"vMF", "RPM", 5, 0, Rpm, false, false},
                        {"vF", "RPM", 5, 0, Rpm, false, false},
                        {"pM", "Deg", 1, 0, deg, false, false},
                        {"vL", "RPM", 5, 0, Rpm, false, false},
                        {"vLF", "RPM", 5, 0, Rpm, false, false},
                        {"pL", "Deg", 1, 0, deg, false, false},
                        {"iC", "Amps", 5, 0, 1.0, false, false},
                        {"iF", "Amps", 5, 0, 1.0, false, false},
                    });
    // The cast is unchecked, so the solver has to remain an RK. A step of 5e-5 s puts five steps
    // into each 0.00025 s sample.
    EXPECT_EQ(static_cast<RK*>(m->Solver)->StepSize, 5e-5);
    // The constants reach the mechanism at the first evaluation, not before.
    EXPECT_EQ(m->Mechanism->jM, 0.001);
    EXPECT_EQ(m->Mechanism->kS, 1000);
    m->ResetVariables();
    EXPECT_EQ(m->Mechanism->jM, JM);
    EXPECT_EQ(m->Mechanism->jL, JL);
    EXPECT_EQ(m->Mechanism->kS, KS);
    EXPECT_EQ(m->Mechanism->kCV, 0.5);
    // The comparison covers order as well as membership, so adding a sampled block or moving one
    // in the clock's list fails here.
    EXPECT_EQ(m->Clock->Blocks,
              (std::vector<ZvDLibraryClass*>{m->Controller, m->CommandLowPass, m->CommandNotch}));
    EXPECT_EQ(Names(m->Bench->Xfers), std::vector<std::string>{"MainXFer"});
    ExpectAnalyzer(*m->Bench, 13, 10, 0.00025,
                   {{1, "Closed", "vC", "vF"}, {2, "Open", "vE", "vF"}});
    ExpectSelectedPair(*m->Xfer, "vC", "vF");
    ExpectGenerators(*m->Bench,
                     {{"Command Source", "Waveform Generator--Command Source", 10, 10, 1, 50}});
    ExpectMainScope(*m->Bench, false, "vC");
    EXPECT_EQ(Label(*m->Scope->Trigger->GetSource()->Var), "vC (RPM)");
    EXPECT_EQ(m->BitmapFile, "Lamx15-01.bmp");
    EXPECT_EQ(m->TextFile, "Lamx15-01.txt");
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(Resonance, TheSquareCommandMovesTheLoad) {
    RunUntil(*m, 2.0);
    // Two seconds is twenty whole periods of the 10 Hz command, so the run ends at an edge. The
    // absolute value accepts either direction, and the load has to reach half of the 10 RPM
    // amplitude.
    EXPECT_GT(std::fabs(m->vL->Value * Rpm), 5);
}

TEST_F(Resonance, FeedbackMixesMotorAndLoadVelocity) {
    struct Case {
        double VMix;
        double MotorShare;
    };
    // At VMix = 2 the load's share is 1 - 2 = -1, so vF must equal 2 vMF - vLF. The mix
    // extrapolates beyond the motor instead of being clamped to it.
    for (Case c : {Case{1.0, 1.0}, Case{0.0, 0.0}, Case{0.5, 0.5}, Case{2.0, 2.0}}) {
        SCOPED_TRACE(c.VMix);
        ASSERT_NO_FATAL_FAILURE(Reload());
        m->VMix->SetValue(c.VMix);
        int checked = 0;
        while (m->GetTime() < 0.05) {
            Step(*m);
            const double mixed = (1 - c.MotorShare) * m->vLF->Value + c.MotorShare * m->vMF->Value;
            EXPECT_NEAR(m->vF->Value, mixed, 1e-12);
            // Counts the steps at which the two filtered velocities differ. If they were equal
            // throughout, every mix would give the same vF and the comparison above would prove
            // nothing.
            checked += m->vMF->Value != m->vLF->Value;
        }
        EXPECT_GT(checked, 0);
    }
}

TEST_F(Resonance, AnalyzerShowsTheShaftResonance) {
    ASSERT_TRUE(Measure(*m, *m->Xfer));
    XferMeasurement& x = *m->Xfer;
    // "Closed": the loop follows at low frequency and peaks close to the shaft resonance.
    for (int k = 1; k <= 2; ++k)
        EXPECT_NEAR(x.BinGain(0, k), 0, 0.1) << x.BinFrequency(k);
    // The closed loop shifts its peak slightly from the bare shaft frequency, so 5 percent, about
    // 27 Hz, is allowed here. The mechanism's own dip below is held to one and a half bins.
    const int peak = ExtremeBin(300, 1000, true);
    EXPECT_NEAR(x.BinFrequency(peak), ResonanceHz, 0.05 * ResonanceHz);
    EXPECT_GT(x.BinGain(0, peak), 10);

    // Current to motor velocity is the mechanism alone: KT times its mobility, in RPM.
    ASSERT_TRUE(x.SelectPair("iF", "vM"));
    // The gain is compared in display units, hence the RPM factor; the 1.0 is KT. Every eighth bin
    // is enough to follow the curve through both the dip and the peak.
    for (int k = BinAt(x, 30); k <= BinAt(x, 700); k += 8)
        EXPECT_NEAR(x.BinGain(0, k),
                    Db(Rpm * 1.0 * std::abs(MotorMobility(x.BinFrequency(k), 0.5))), 0.2)
            << x.BinFrequency(k);
    const int dip = ExtremeBin(50, 300, false);
    EXPECT_NEAR(x.BinFrequency(dip), AntiResonanceHz, 1.5 / (x.Points * x.tSample));
}

TEST_F(Resonance, NotchStabilisesALightlyDampedShaft) {
    // Without the notch the loop oscillates at the controller's 20 A limit; with it the
    // 10 RPM square command needs little more than an ampere.
    struct Case {
        int UseNotch;
        double LeastPeakAmps;
        double MostPeakAmps;
    };
    for (Case c : {Case{0, 15, 25}, Case{1, 0.5, 3}}) {
        SCOPED_TRACE(c.UseNotch);
        // Each case needs a new model, because the oscillation of the first would otherwise still
        // be present when the second starts.
        ASSERT_NO_FATAL_FAILURE(Reload());
        m->KCV->SetValue(0.05);
        m->UseNotch->SetIndex(c.UseNotch);
        m->Notch->SetValue(ResonanceHz);
        RunUntil(*m, 0.1);
        double peak = 0;
        // The first 0.1 s is left out as start-up. The next 0.1 s is one full period of the
        // command, so both of its edges count towards the peak.
        while (m->GetTime() < 0.2) {
            Step(*m);
            peak = std::max(peak, std::fabs(m->iF->Value));
        }
        EXPECT_GT(peak, c.LeastPeakAmps);
        EXPECT_LT(peak, c.MostPeakAmps);
    }
}

TEST_F(Resonance, LightlyDampedShaftResonatesAtTheTwoInertiaFrequency) {
    // The notch keeps the loop stable; the mechanism's own response does not depend on it.
    m->KCV->SetValue(0.05);
    m->UseNotch->SetIndex(1);
    m->Notch->SetValue(ResonanceHz);
    ASSERT_TRUE(Measure(*m, *m->Xfer));
    XferMeasurement& x = *m->Xfer;
    EXPECT_NEAR(x.BinGain(0, 1), 0, 0.1);
    ASSERT_TRUE(x.SelectPair("iF", "vM"));
    // Points * tSample is the length of the record in seconds, and its inverse is the spacing of
    // the bins. With a tenth of the default damping the extremes are sharp enough to be placed
    // within one bin.
    const double bin = 1 / (x.Points * x.tSample);
    EXPECT_NEAR(x.BinFrequency(ExtremeBin(300, 1000, true)), ResonanceHz, bin);
    EXPECT_NEAR(x.BinFrequency(ExtremeBin(50, 300, false)), AntiResonanceHz, bin);
}

TEST_F(Resonance, NotchAtTheResonanceRemovesThePeak) {
    ASSERT_TRUE(Measure(*m, *m->Xfer));
    XferMeasurement& x = *m->Xfer;
    ASSERT_TRUE(x.SelectPair(2));
    // The gains are copied out because Reload replaces the model that x belongs to. Bin 1 is
    // stored at index 0, which is why later lookups use k - 1.
    std::vector<double> plainOpen;
    for (int k = 1; k <= x.BinCount(); ++k)
        plainOpen.push_back(x.BinGain(0, k));

    ASSERT_NO_FATAL_FAILURE(Reload());
    m->UseNotch->SetIndex(1);
    m->Notch->SetValue(ResonanceHz);
    ASSERT_TRUE(Measure(*m, *m->Xfer));
    XferMeasurement& y = *m->Xfer;
    // "Closed" no longer rises above the low-frequency gain anywhere near the resonance.
    for (int k = BinAt(y, 300); k <= BinAt(y, 1000); ++k)
        EXPECT_LT(y.BinGain(0, k), 0) << y.BinFrequency(k);
    // The notch sits in the current command path: the open loop changes by its gain alone
    // (checked where the excitation is still strong).
    ASSERT_TRUE(y.SelectPair(2));
    const Response notch = SampledNotch(ResonanceHz * 2.0 * 3.1415926, 0.4, 0.00025);
    // The gains are in decibels, so the difference of the two open loops is the notch's gain
    // alone. The points 450 and 650 Hz lie on either side of the 530.5 Hz centre.
    for (double f : {100.0, 300.0, 450.0, 650.0}) {
        SCOPED_TRACE(f);
        const int k = BinAt(y, f);
        EXPECT_NEAR(y.BinGain(0, k) - plainOpen[k - 1],
                    Db(GainAt(notch, y.BinFrequency(k), 0.00025)), 0.1);
    }
    // At the centre the gain changes too steeply from bin to bin for a close comparison, so only a
    // minimum depth is required.
    EXPECT_LT(y.BinGain(0, BinAt(y, ResonanceHz)) - plainOpen[BinAt(y, ResonanceHz) - 1], -30);
}

// A retuned constant reaches its block at the very next stage, between samples too.
TEST_F(Resonance, ARetunedConstantTakesEffectAtTheNextStage) {
    // Each row holds a constant, its new value and a function that reads the block's field afresh
    // on every call, so the value can be compared before and after the change.
    const std::vector<RetuneCase> cases = {
        {m->KS, 3000, [&] { return m->Mechanism->kS; }},
        {m->KCV, 0.25, [&] { return m->Mechanism->kCV; }},
        {m->JM, 0.0004, [&] { return m->Mechanism->jM; }},
        {m->JL, 0.003, [&] { return m->Mechanism->jL; }},
        {m->LPF, 500, [&] { return m->CommandLowPass->W; }},
        {m->Notch, 500, [&] { return m->CommandNotch->W; }},
        {m->TSample, 0.0005, [&] { return m->Clock->GetTSample(); }},
        {m->CLoop, 400, [&] { return m->CurrentLoop->FreqHz; }},
    };
    // This time is past the sample at zero and well short of the next at 0.00025 s. A retuning
    // that happened only at samples would therefore be caught.
    m->Solver->RunUntil(0.00011);
    ExpectRetunedAtTheNextStage(*m, cases);
}

} // namespace
