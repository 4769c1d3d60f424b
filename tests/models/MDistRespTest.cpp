#include "ModelRig.h"

#include "models/MDistResp.h"
#include "support/RecordingSink.h"

#include <cmath>
#include <complex>

using namespace model_rig;

namespace {
const char* const Title = "7-1 Dist. Response of PI Controller";
const double RpmFactor = 9.549296748407162;
constexpr int Cmd = 0;

struct DistResp : ::testing::Test {
    RecordingSink sink;
    std::unique_ptr<ZvModel> owner = Load(Title);
    MDistResp& m = dynamic_cast<MDistResp&>(*owner);

    // One event: the equations have run at least once.
    void Evaluate() { RunUntil(m, m.GetTime() + 1e-9); }
};

// vM / tD of the continuous loop, s / (J s^2 + KT KVP s + KT KVP KVI), in RPM per N m.
double DisturbanceGainDb(double f) {
    const std::complex<double> s(0, 6.2831852 * f);
    return 20 * std::log10(std::abs(s / (0.002 * s * s + 0.72 * s + 72.0)) * RpmFactor);
}

double DisturbancePhaseDeg(double f) {
    const std::complex<double> s(0, 6.2831852 * f);
    return std::arg(s / (0.002 * s * s + 0.72 * s + 72.0)) * 180 / 3.1415926;
}

const std::vector<ButtonRow> CmdButtons = {{1, "Closed", "vC", "vM"}, {2, "Open", "vE", "vF"}};
const std::vector<ButtonRow> DistButtons = {{1, "Closed", "tD", "vM"}, {2, "Open+180", "tM", "tE"}};
} // namespace

TEST_F(DistResp, BuildsWithItsConstantsVariablesAndInstruments) {
    ExpectConstants(*m.Bench, {{"KVP", "", 0.72, 0, 1000},
                               {"KVI", "", 100, 0, 10000},
                               {"KDD", "", 0, 0, 2},
                               {"DD LPF", "Hz", 20, 2, 2000},
                               {"KT-Est", "Nm/Amp", 1.0, 0.1, 10},
                               {"CLoop", "Hz", 800, 100, 10000},
                               {"TSample", "Sec", 0.00025, 0.0001, 100},
                               {"TCalc", "%", 65, 0, 95},
                               {"KT", "Nm/Amp", 1.0, 0.1, 10},
                               {"J", "kg-m^2", 0.002, 1e-06, 1},
                               {"Bode type", "", 1, 0, 0, {"Cmd", "Dist"}},
                               {"Use Res?", "", 0, 0, 0, {"No", "Yes"}},
                               {"Res", "Lines/rev", 1000, 100, 1e10}});
    ExpectVariables(*m.Bench, "sec", 0.02,
                    {{"vC", "RPM", 10, 20, RpmFactor, false, false},
                     {"vM", "RPM", 5, 0, RpmFactor, false, true},
                     {"vE", "RPM", 5, 0, RpmFactor, false, false},
                     {"vF", "RPM", 10, -20, RpmFactor, true, false},
                     {"pM", "Revs", 1, 0, 6.2831852, false, true},
                     {"pF", "Revs", 1, 0, 57.295780490442965, false, false},
                     {"iC", "Amps", 5, 0, 1.0, false, false},
                     {"iF", "Amps", 5, 0, 1.0, false, false},
                     {"tE", "Nm", 1, 0, 1.0, false, false},
                     {"tD", "Nm", 1, 2, 1.0, true, false},
                     {"tM", "Nm", 1, 0, 1.0, false, false}});
    // The constructor's pairs; the first evaluation replaces them (below).
    ExpectAnalyzer(*m.Bench, 14, 10, 0.0005, CmdButtons);
    ExpectGenerators(*m.Bench, {{"Command Source", "Waveform Generator--Command Source", 0, 10,
                                 ZvWave::Square, 50},
                                {"Disturbance Source", "Waveform Generator--Disturbance Source", 1,
                                 10, ZvWave::Square, 50}});
    ExpectMainScope(*m.Bench, false, "vF");
    EXPECT_EQ(m.BitmapFile, "Lamx07-01.bmp");
    EXPECT_EQ(m.TextFile, "Lamx07-01.txt");
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(DistResp, FirstEvaluationDefinesAndSelectsTheDisturbancePair) {
    Evaluate();
    ExpectButtons(*m.Xfer, DistButtons);
    ExpectSelectedPair(*m.Xfer, "tD", "vM");
    EXPECT_EQ(m.Xfer->SelectedPair(), 1);
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(DistResp, BodeTypeRedefinesThePairsAndKeepsTheButtonChoice) {
    Evaluate();
    ASSERT_TRUE(m.Xfer->SelectPair(2));
    m.BodeType->SetIndex(Cmd);
    Evaluate();
    ExpectButtons(*m.Xfer, CmdButtons);
    ExpectSelectedPair(*m.Xfer, "vE", "vF");
    EXPECT_EQ(m.Xfer->SelectedPair(), 2);

    // Undo goes back to "Dist"; a pair chosen by name stays chosen.
    ASSERT_TRUE(m.Xfer->SelectPair("iC", "vF"));
    m.Bench->Undo->Undo();
    Evaluate();
    EXPECT_EQ(m.BodeType->Index, 1);
    ExpectButtons(*m.Xfer, DistButtons);
    ExpectSelectedPair(*m.Xfer, "iC", "vF");
}

TEST_F(DistResp, DisturbanceResponseRisesFromZeroAtLowFrequency) {
    // The integrator rejects a slow load torque: vM / tD ~ s / (KT KVP KVI), +20 dB a decade.
    ASSERT_TRUE(Measure(m, *m.Xfer));
    ExpectSelectedPair(*m.Xfer, "tD", "vM");
    for (int k = 1; k <= 5; ++k) {
        const double f = m.Xfer->BinFrequency(k);
        SCOPED_TRACE(f);
        EXPECT_NEAR(m.Xfer->BinGain(0, k), DisturbanceGainDb(f), 0.2);
        EXPECT_NEAR(m.Xfer->BinPhase(0, k), DisturbancePhaseDeg(f), 3.0);
    }
    EXPECT_NEAR(m.Xfer->BinGain(0, 4) - m.Xfer->BinGain(0, 1), 20 * std::log10(4.0), 1.5);
}

TEST_F(DistResp, DecouplingCancelsASlowDisturbance) {
    // The decoupled torque is late only by the filter, the sampling and the current loop.
    m.KDD->SetValue(1);
    m.DDLPF->SetValue(2000);
    ASSERT_TRUE(Measure(m, *m.Xfer));
    for (int k = 1; k <= 5; ++k) {
        const double f = m.Xfer->BinFrequency(k);
        SCOPED_TRACE(f);
        EXPECT_LT(m.Xfer->BinGain(0, k), DisturbanceGainDb(f) - 25);
    }
}

TEST_F(DistResp, CommandResponseFollowsTheContinuousPIAtLowFrequency) {
    // While it excites the command, the load torque is off. The lowest bin is left out; it
    // reads high from leakage.
    m.BodeType->SetIndex(Cmd);
    ASSERT_TRUE(Measure(m, *m.Xfer));
    ExpectSelectedPair(*m.Xfer, "vC", "vM");
    ExpectResponse(
        *m.Xfer, 2, 6,
        [](std::complex<double> s) { return 360.0 * (s + 100.0) / (s * s + 360.0 * s + 36000.0); },
        0.3, 1.5);
}
