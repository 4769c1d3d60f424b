/*
 * Provides filters and PI/PID controllers that work at a fixed sample period. A ZvDController
 * holds that period and owns the blocks registered with it; changing the period makes each block
 * recompute its coefficients. The filters map their poles and zeros from the continuous plane and
 * scale for unity gain at zero frequency. The controllers read their gains afresh on each Calc,
 * which also advances their memory, so it must run once per sample.
 */
#include "blocks/ZvSampled.h"

#include "core/ZvBenchTop.h"
#include "core/ZvConst.h"
#include "platform/MessageBoxes.h"

#include <cmath>
#include <exception>

namespace {

// Coefficients of 1 + P1 z^-1 + P2 z^-2: P1 is minus the sum of the two roots, P2 their product.
struct PairCoefficients {
    double P1;
    double P2;
};

// Places a pair at z = e^(sT) of the continuous pair with natural frequency w and damping
// zeta; the caller decides the branch, since the two users test damping differently.
PairCoefficients MatchedPair(double w, double zeta, double t, bool underdamped) {
    double sigma = zeta * w;
    // For w = 100, zeta = 0.5 and t = 0.01, sigma * t is 0.5, so P1 = -2 * 0.607 * cos(0.866),
    // about -0.786, and P2 = e^-1, about 0.368. At zeta = 1 the cosh is 1 and both forms agree.
    double p1 = underdamped
                    ? -2.0 * std::exp(-sigma * t) * std::cos(w * std::sqrt(1 - zeta * zeta) * t)
                    : -2.0 * std::exp(-sigma * t) * std::cosh(w * std::sqrt(zeta * zeta - 1) * t);
    if (!underdamped && !std::isfinite(p1)) {
        // Legal extremes (high frequency, damping and period) make the factors 0 and inf. The
        // same sum of the two real poles, formed without the product, is its finite limit.
        const double beta = w * std::sqrt(zeta * zeta - 1);
        p1 = -(std::exp(-(sigma - beta) * t) + std::exp(-(sigma + beta) * t));
    }
    return {p1, std::exp(-2.0 * sigma * t)};
}

double Limit(double u, double sat) {
    if (u > sat) return sat;
    if (u < -sat) return -sat;
    return u;
}

// Sets the integrator so that the proportional path alone sits at the clamp; the derivative
// and the addend are left out on purpose.
void ClampIntegral(double u, double kvi, double kvp, double sat, double windupFactor, double error,
                   double& integral) {
    // With sat = 10, windupFactor = 1, kvp = 2 and error = 1 the integral becomes 4, and (1 + 4) *
    // 2 is again 10. A factor above 1 lets the integral wind up past the output limit before it is
    // held.
    if (kvi == 0) {
        integral = 0;
    } else if (u > sat * windupFactor) {
        integral = sat * windupFactor / kvp - error;
    } else if (u < -sat * windupFactor) {
        integral = -sat * windupFactor / kvp - error;
    }
}

bool CheckConst(const ZvConst* c, const char* text) {
    if (c) return true;
    ShowError(text);
    return false;
}

} // namespace

ZvDController::ZvDController(ZvBenchTop* bench, double tSample) : TSample(tSample), Bench(bench) {
    try {
        Blocks.reserve(8);
        bench->AddStageObject(this);
    } catch (const std::exception&) {
        ShowFatal("Fault in ZvDController :: ZvDController");
    }
}

// Registered blocks belong to the controller, so they must come from new and must not be deleted
// elsewhere.
ZvDController::~ZvDController() {
    for (ZvDLibraryClass* block : Blocks)
        delete block;
}

void ZvDController::SetTSample(double tSample) {
    // Stored before the loop, because the blocks read the period back through their Clock.
    TSample = tSample;
    for (ZvDLibraryClass* block : Blocks)
        block->UpdateCoefficients();
}

ZvDLibraryClass::ZvDLibraryClass(ZvDController* clock) : Clock(clock) {
    // Only the base part exists at this point, so a virtual call could not reach the derived
    // UpdateCoefficients; the filter constructors call it themselves.
    if (clock) clock->AddBlock(this);
}

ZvDLowPass1::ZvDLowPass1(ZvDController* clock, double freqHz, double initial)
    : ZvDLibraryClass(clock), Y(initial), W(freqHz * 6.2831852) {
    UpdateCoefficients();
}

void ZvDLowPass1::SetFreq(double freqHz) {
    W = freqHz * 6.2831852;
    UpdateCoefficients();
}

void ZvDLowPass1::UpdateCoefficients() {
    // A1 is minus the pole, and B0 = 1 + A1 makes the gain at zero frequency 1. For 100 Hz at 1 ms
    // the pole is about 0.533 and B0 about 0.467.
    A1 = -std::exp(-W * Clock->TSample);
    B0 = 1 + A1;
}

ZvDLowPass2::ZvDLowPass2(ZvDController* clock, double freqHz, double zeta, double initial)
    : ZvDSecondOrder(clock, freqHz * 6.2831852, initial), Zeta(zeta) {
    UpdateCoefficients();
}

void ZvDLowPass2::SetFreq(double freqHz) {
    W = freqHz * 6.2831852;
    UpdateCoefficients();
}

void ZvDLowPass2::SetZeta(double zeta) {
    Zeta = zeta;
    UpdateCoefficients();
}

void ZvDLowPass2::UpdateCoefficients() {
    PairCoefficients poles = MatchedPair(W, Zeta, Clock->TSample, 1 - Zeta * Zeta > 0);
    A1 = poles.P1;
    A2 = poles.P2;
    B0 = 1 + A1 + A2;
    B1 = 0;
    B2 = 0;
}

ZvDNotch::ZvDNotch(ZvDController* clock, double freqHz, double zeta, double initial)
    : ZvDNotch(clock, freqHz, zeta, freqHz, 0.0, initial) {}

ZvDNotch::ZvDNotch(ZvDController* clock, double poleFreqHz, double poleZeta, double zeroFreqHz,
                   double zeroZeta, double initial)
    : ZvDSecondOrder(clock, poleFreqHz * 6.2831852, initial), WZ(zeroFreqHz * 6.2831852),
      ZetaP(poleZeta), ZetaZ(zeroZeta) {
    UpdateCoefficients();
}

void ZvDNotch::SetFreq(double freqHz) {
    W = freqHz * 2.0 * 3.1415926;
    WZ = W;
    UpdateCoefficients();
}

void ZvDNotch::SetZeroFreq(double freqHz) {
    WZ = freqHz * 2.0 * 3.1415926;
    UpdateCoefficients();
}

void ZvDNotch::SetZeta(double zeta) {
    ZetaP = zeta;
    // The zeros become undamped even if the constructor was given a zero damping.
    ZetaZ = 0;
    UpdateCoefficients();
}

void ZvDNotch::UpdateCoefficients() {
    double t = Clock->TSample;
    if (W == 0 && WZ == 0) {
        // A notch at 0 Hz is a legal setting, but its unity-DC-gain factor is then 0/0. Both
        // sums shrink as (w t)^2, so the limit is the cancelled pair: the filter passes its
        // input, without the double pole at z = 1 that would let rounding grow.
        A1 = A2 = B1 = B2 = 0;
        B0 = 1;
        return;
    }
    PairCoefficients poles = MatchedPair(W, ZetaP, t, ZetaP < 1);
    PairCoefficients zeros = MatchedPair(WZ, ZetaZ, t, ZetaZ < 1);
    A1 = poles.P1;
    A2 = poles.P2;
    // Makes B0 + B1 + B2 equal 1 + A1 + A2, hence unity gain at zero frequency. At 1 ms,
    // critically damped poles and undamped zeros at 100 Hz give sums of about 0.218 and 0.382, so
    // g is about 0.57.
    double g = (1 + A1 + A2) / (1 + zeros.P1 + zeros.P2);
    B0 = g;
    B1 = g * zeros.P1;
    B2 = g * zeros.P2;
}

double ZvCachedDecay::Of(double k, double t) {
    // One pair of arguments is remembered, so each decay in a controller needs its own instance;
    // sharing one would recompute the exponential on every call.
    if (!Valid || k != K || t != T) {
        Value = std::exp(-k * t);
        K = k;
        T = t;
        Valid = true;
    }
    return Value;
}

ZvDPid::ZvDPid(ZvDController* clock, ZvConst* kVI, ZvConst* kVP, ZvConst* kVD, ZvConst* kVFR,
               ZvConst* fDHz, double sat, double windupFactor)
    : ZvDLibraryClass(clock), KVI(kVI), KVP(kVP), KVD(kVD), KVFR(kVFR), FD(fDHz), Sat(sat),
      WindupFactor(windupFactor) {
    Usable = CheckConst(kVI, "Constant kVI in ZvPid not initialized.");
    // The check stands before Usable so that it runs even after an earlier failure, and each
    // missing constant gets its own message.
    Usable = CheckConst(kVP, "Constant kVP in ZvPid not initialized.") && Usable;
    Usable = CheckConst(kVD, "Constant kVD in ZvPid not initialized.") && Usable;
    Usable = CheckConst(kVFR, "Constant kVFR in ZvPid not initialized.") && Usable;
    Usable = CheckConst(fDHz, "Constant fDHz in ZvPid not initialized.") && Usable;
    if (!clock) {
        ShowError("DController in ZvPid not initialized.");
        Usable = false;
    }
}

double ZvDPid::Calc(double command, double feedback, double addend) {
    if (!Usable) return 0.0;
    const double t = Clock->TSample;
    // A new integral gain restarts the integral from zero, since the stored sum already contains
    // the old gain.
    if (KVI->TakeChanged()) Integral = 0;
    const double kvi = KVI->Value;
    const double kvp = KVP->Value;
    const double kvfr = KVFR->Value;

    double e1 = CmdDecay.Of(kvi, t);
    CmdFilt = e1 * CmdFilt + (1 - e1) * command;
    // kvfr blends the raw command with its filtered copy: 1 uses the raw command alone, 0 the
    // filtered one. With kvi = 0 the decay is 1 and the filtered copy stays where it is.
    Error = (1 - kvfr) * CmdFilt + kvfr * command - feedback;

    double e2 = DerivDecay.Of(6.2831852 * FD->Value, t);
    // The derivative is a difference quotient smoothed by a first-order low-pass at FD hertz.
    // ErrorPrev may only be replaced after this line.
    Deriv = e2 * Deriv + (1 - e2) * (Error - ErrorPrev) * KVD->Value / t;
    ErrorPrev = Error;

    Integral = Integral + Error * t * kvi;
    double u = (Error + Integral + Deriv) * kvp + addend;
    // Runs after u is formed, so the corrected integral first counts in the next sample; this one
    // is bounded by Limit.
    ClampIntegral(u, kvi, kvp, Sat, WindupFactor, Error, Integral);
    return Limit(u, Sat);
}

ZvDPiPlus::ZvDPiPlus(ZvDController* clock, ZvConst* kVI, ZvConst* kVP, ZvConst* kVFR, double sat,
                     double windupFactor)
    : ZvDPiPlus(clock, kVI, kVP, kVFR, sat, windupFactor, true) {}

ZvDPiPlus::ZvDPiPlus(ZvDController* clock, ZvConst* kVI, ZvConst* kVP, ZvConst* kVFR, double sat,
                     double windupFactor, bool plusMode)
    : ZvDLibraryClass(clock), KVI(kVI), KVP(kVP), KVFR(kVFR), Sat(sat), WindupFactor(windupFactor),
      PlusMode(plusMode) {
    Usable = CheckConst(kVI, "Constant kVI in ZvPI_Plus not initialized.");
    Usable = CheckConst(kVP, "Constant kVP in ZvPI_Plus not initialized.") && Usable;
    // Without plus mode kVFR may be null, since Calc reads it only in that mode.
    if (plusMode)
        Usable = CheckConst(kVFR, "Constant kVFR in ZvPI_Plus not initialized.") && Usable;
    if (!clock) {
        ShowError("DController in ZvPI_Plus not initialized.");
        Usable = false;
    }
}

double ZvDPiPlus::Calc(double command, double feedback, double addend) {
    if (!Usable) return 0.0;
    const double t = Clock->TSample;
    if (KVI->TakeChanged()) Integral = 0;
    const double kvi = KVI->Value;
    const double kvp = KVP->Value;

    double c = command;
    if (PlusMode) {
        // This constant is a percentage, unlike the kVFR of ZvDPid, which is used as a plain
        // fraction.
        double kf = 0.01 * KVFR->Value;
        // With no integral gain the recursion below would carry any old offset on for good, so the
        // command is scaled directly.
        if (kvi == 0)
            c = kf * command;
        else
            c = ((kf + kvi * t) * command + CmdFilt - kf * CmdPrev) / (kvi * t + 1);
        CmdFilt = c;
    }
    CmdPrev = command;
    Error = c - feedback;

    Integral = Integral + Error * t * kvi;
    double u = (Error + Integral) * kvp + addend;
    ClampIntegral(u, kvi, kvp, Sat, WindupFactor, Error, Integral);
    return Limit(u, Sat);
}

// A plain PI: plus mode is off, so the command reaches the error unfiltered and the null kVFR is
// neither checked nor read.
ZvDPi::ZvDPi(ZvDController* clock, ZvConst* kVI, ZvConst* kVP, double sat, double windupFactor)
    : ZvDPiPlus(clock, kVI, kVP, nullptr, sat, windupFactor, false) {}
