#include "instruments/xfer/SineSweep.h"

#include "core/ZvUtils.h"
#include "instruments/xfer/BodeAxes.h"
#include "platform/MessageBoxes.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace {

// Beyond this the list is a typing error, not a measurement anyone waits for.
constexpr long MostPoints = 10000;
// Turns between renormalisations: each turn may change the length by an ulp or so.
constexpr int TurnsPerNorm = 64;
// A stage time is on the half-step grid when within this share of a half step of it: the
// bench's clock is a running sum and drifts from the grid by its roundings, far less than this
// over any point.
constexpr double GridSlack = 0.25;

long IntervalCount(const SineSettings& s) {
    if (!(s.To > s.From)) return 0;
    const double n = std::round(s.PointsPerDecade * std::log10(s.To / s.From));
    return n < 1 ? 1 : n > MostPoints ? MostPoints : static_cast<long>(n);
}

// In a double: a settling time no clock reaches must still be counted, to be refused.
double SettleCyclesAt(const SineSettings& s, double hz) {
    return std::max<double>(s.SettleCycles, std::ceil(s.SettleTime * hz - 1e-9));
}

// Solves the normal equations of y = a cos + b sin + d over the sums (Cramer's rule: the
// matrix is close to diag(N/2, N/2, N) over whole cycles).
struct Fit {
    double A, B, D;
};
Fit Solve(const SineSums& m, double yc, double ys, double y) {
    const double a11 = m.Cc, a12 = m.Cs, a13 = m.C;
    const double a22 = m.Ss, a23 = m.S, a33 = m.N;
    const double det = a11 * (a22 * a33 - a23 * a23) - a12 * (a12 * a33 - a23 * a13) +
                       a13 * (a12 * a23 - a22 * a13);
    if (det == 0) return {0, 0, m.N > 0 ? y / m.N : 0};
    const double a =
        yc * (a22 * a33 - a23 * a23) - a12 * (ys * a33 - a23 * y) + a13 * (ys * a23 - a22 * y);
    const double b =
        a11 * (ys * a33 - a23 * y) - yc * (a12 * a33 - a23 * a13) + a13 * (a12 * y - ys * a13);
    const double d =
        a11 * (a22 * y - ys * a23) - a12 * (a12 * y - ys * a13) + yc * (a12 * a23 - a22 * a13);
    return {a / det, b / det, d / det};
}

} // namespace

void SineExcitation::Begin(double hz, double amplitude, double t0, double halfStep) {
    Amplitude = amplitude;
    Omega = 2 * std::numbers::pi * hz;
    T0 = t0;
    HalfStep = halfStep;
    InvHalfStep = 1 / halfStep;
    TurnC = std::cos(Omega * halfStep);
    TurnS = std::sin(Omega * halfStep);
    C = 1;
    S = 0;
    Time = t0;
    Index = 0;
    TurnsSinceNorm = 0;
}

void SineExcitation::MoveTo(double t) const {
    const double x = (t - T0) * InvHalfStep;
    const double nearest = std::floor(x + 0.5);
    Time = t;
    if (std::abs(x - nearest) > GridSlack) {
        // Off the grid: no turn reaches it, and the next time on it is evaluated afresh.
        const double phase = Omega * (t - T0);
        C = std::cos(phase);
        S = std::sin(phase);
        Index = -1;
        return;
    }
    const auto to = static_cast<std::int64_t>(nearest);
    const std::int64_t turns = to - Index;
    if (Index < 0 || turns < 0 || turns > 4) {
        const double phase = Omega * HalfStep * static_cast<double>(to);
        C = std::cos(phase);
        S = std::sin(phase);
        Index = to;
        TurnsSinceNorm = 0;
        return;
    }
    for (std::int64_t k = 0; k < turns; ++k) {
        const double c = C * TurnC - S * TurnS;
        S = S * TurnC + C * TurnS;
        C = c;
    }
    Index = to;
    TurnsSinceNorm += static_cast<int>(turns);
    if (TurnsSinceNorm >= TurnsPerNorm) {
        // One Newton step towards length 1: the error is squared, no square root needed.
        const double k = 1.5 - 0.5 * (C * C + S * S);
        C *= k;
        S *= k;
        TurnsSinceNorm = 0;
    }
}

SinePoint SineSums::Point(double hz) const {
    const Fit in = Solve(*this, InC, InS, In);
    const Fit out = Solve(*this, OutC, OutS, Out);
    // a cos + b sin is the real part of (a - j b) e^(j w t).
    const std::complex<double> u(in.A, -in.B), y(out.A, -out.B);
    SinePoint p;
    p.Hz = hz;
    const double ratio = std::abs(u) > 0 ? std::abs(y) / std::abs(u) : 0.0;
    p.GainDb = ratio > 0 ? 20 * std::log10(ratio) : -200;
    p.PhaseDeg = BodeAxes::WrapPhase(std::arg(y * std::conj(u)) * 180 / std::numbers::pi);
    const double ac = N > 0 ? OutOut - Out * Out / N : 0.0;
    const double residual = OutOut - (out.A * OutC + out.B * OutS + out.D * Out);
    p.Distortion = ac > 0 ? std::clamp(residual / ac, 0.0, 1.0) : 0.0;
    return p;
}

std::vector<double> SineSweep::Frequencies(const SineSettings& s) {
    const long n = IntervalCount(s);
    std::vector<double> list;
    list.reserve(static_cast<std::size_t>(n) + 1);
    list.push_back(s.From);
    for (long i = 1; i < n; ++i)
        list.push_back(s.From * std::pow(s.To / s.From, static_cast<double>(i) / n));
    if (n > 0) list.push_back(s.To);
    return list;
}

double SineSweep::PointDuration(const SineSettings& s, double hz) {
    return (SettleCyclesAt(s, hz) + s.Cycles) / hz;
}

bool SineSweep::Accepted(const SineSettings& s, double step, double now, double clockReach) {
    if (!(s.Amplitude > 0)) {
        ShowError("Sine Amplitude must be > 0");
        return false;
    }
    if (!(s.From > 0)) {
        ShowError("From Frequency must be > 0");
        return false;
    }
    if (!(s.To >= s.From)) {
        ShowError("To Frequency must be >= From Frequency");
        return false;
    }
    if (s.PointsPerDecade < 1) {
        ShowError("Points per Decade must be >= 1");
        return false;
    }
    if (s.Cycles < 1) {
        ShowError("Integration Cycles must be >= 1");
        return false;
    }
    if (s.SettleCycles < 0 || !(s.SettleTime >= 0)) {
        ShowError("Settle Cycles and Settle Time must be >= 0");
        return false;
    }
    if (!(step > 0)) {
        ShowError("A sine sweep needs a solver with a fixed step");
        return false;
    }
    const double limit = 0.5 / step;
    if (s.To >= limit) {
        ShowError("To Frequency must be < " + FormatRecordNumber(limit) +
                  " Hz, half the solver's rate");
        return false;
    }
    if (s.To > s.From && std::round(s.PointsPerDecade * std::log10(s.To / s.From)) > MostPoints) {
        ShowError("A sine sweep takes at most " + std::to_string(MostPoints + 1) + " points");
        return false;
    }
    double lasts = 0;
    for (double f : Frequencies(s))
        lasts += PointDuration(s, f);
    if (!(now + lasts <= clockReach)) {
        ShowError("A sine sweep would last " + FormatRecordNumber(lasts) + " s: beyond " +
                  FormatRecordNumber(clockReach) + " s the model's clock stands still.");
        return false;
    }
    return true;
}

void SineSweep::Start(const SineSettings& s, double step, double now) {
    Set = s;
    Step = step;
    List = Frequencies(s);
    Done.clear();
    Done.reserve(List.size());
    TotalDuration = 0;
    for (double f : List)
        TotalDuration += PointDuration(s, f);
    DurationDone = 0;
    StartTime = now;
    Current = 0;
    Running = !List.empty();
    if (Running) BeginPoint(now);
}

void SineSweep::BeginPoint(double t) {
    const double hz = List[Current];
    Exc.Begin(hz, Set.Amplitude, t, 0.5 * Step);
    PointStart = t;
    Sums = {};
    const double period = 1 / hz;
    const double steps = std::max(1.0, std::floor(period / (SamplesPerCycle * Step)));
    SampleSpacing = steps * Step;
    SamplesPerPoint = std::max(1L, std::lround(Set.Cycles * period / SampleSpacing));
    SamplesLeft = SamplesPerPoint;
    // Half a step early: the bench's clock is a running sum, and the sample belongs to the
    // step boundary nearest the instant.
    NextSample = t + SettleCyclesAt(Set, hz) * period - 0.5 * Step;
}

bool SineSweep::Sample(double t, double in, double out) {
    if (!Running) return false;
    Exc.At(t);
    Sums.Add(Exc.Cos(), Exc.Sin(), in, out);
    if (--SamplesLeft > 0) {
        NextSample = t + SampleSpacing - 0.5 * Step;
        return false;
    }
    const double hz = List[Current];
    Done.push_back(Sums.Point(hz));
    DurationDone += PointDuration(Set, hz);
    if (++Current >= List.size()) {
        Running = false;
        return true;
    }
    BeginPoint(t);
    return false;
}

int SineSweep::ProgressPercent(double now) const {
    if (!Running || TotalDuration <= 0) return 0;
    const double point = std::clamp(now - PointStart, 0.0, PointDuration(Set, List[Current]));
    return static_cast<int>(std::min(99.0, (DurationDone + point) * 100 / TotalDuration));
}
