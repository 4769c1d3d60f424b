#pragma once
// The analyzer's stepped sine: for each frequency of a logarithmic list it excites the loop
// with a sine evaluated at every solver stage, waits whole cycles for the loop to settle, then
// correlates the input and output channels with the excitation's sine and cosine over a set
// number of whole cycles. Each point gives gain, phase and the share of the output's power
// that is not at the excitation frequency.

#include <cstdint>
#include <vector>

struct SineSettings {
    // The ends of the list in Hz, both measured.
    double From = 0.0;
    double To = 0.0;
    int PointsPerDecade = 10;
    // Peak value of the excitation.
    double Amplitude = 1.0;
    // Before integrating, at least this many cycles and this many seconds, in whole cycles.
    int SettleCycles = 5;
    double SettleTime = 0.1;
    // Whole cycles integrated per point.
    int Cycles = 10;

    bool operator==(const SineSettings&) const = default;
};

struct SinePoint {
    double Hz = 0.0;
    double GainDb = 0.0;
    // Output phase minus input phase in degrees, in [-270, 90] as the analyzer shows phases.
    double PhaseDeg = 0.0;
    // The output's power about its mean over the integrated cycles that the fitted sine does
    // not explain, 0 to 1.
    double Distortion = 0.0;
};

// A * sin(w (t - t0)) at stage times. The solver's stages fall on a grid of half steps from
// the start, so a new stage time is one or two turns of a fixed angle: the phasor is turned
// by its cached cosine and sine and renormalised now and then, with no transcendental on the
// way. A time off the grid (or far ahead) is evaluated directly.
class SineExcitation {
public:
    void Begin(double hz, double amplitude, double t0, double halfStep);
    double At(double t) const {
        if (t != Time) MoveTo(t);
        return Amplitude * S;
    }
    // cos and sin of the phase at the last time asked for.
    double Cos() const { return C; }
    double Sin() const { return S; }

private:
    void MoveTo(double t) const;

    double Amplitude = 0.0;
    double Omega = 0.0;
    double T0 = 0.0;
    double HalfStep = 1.0;
    double InvHalfStep = 1.0;
    double TurnC = 1.0;
    double TurnS = 0.0;
    // The phasor is a cache of a function of time, moved by whoever reads it.
    mutable double C = 1.0;
    mutable double S = 0.0;
    mutable double Time = 0.0;
    mutable std::int64_t Index = 0;
    mutable int TurnsSinceNorm = 0;
};

// The running sums of one point: the shared ones of the reference, and each channel's against
// cosine, sine and one.
struct SineSums {
    double Cc = 0, Ss = 0, Cs = 0, C = 0, S = 0, N = 0;
    double InC = 0, InS = 0, In = 0;
    double OutC = 0, OutS = 0, Out = 0, OutOut = 0;

    void Add(double c, double s, double in, double out) {
        Cc += c * c;
        Ss += s * s;
        Cs += c * s;
        C += c;
        S += s;
        N += 1;
        InC += in * c;
        InS += in * s;
        In += in;
        OutC += out * c;
        OutS += out * s;
        Out += out;
        OutOut += out * out;
    }
    // Gain, phase and distortion at hz from the sums.
    SinePoint Point(double hz) const;
};

class SineSweep {
public:
    // Samples per cycle the correlation takes at least, where the solver step allows.
    static constexpr int SamplesPerCycle = 64;

    // The list: From, To and round(PointsPerDecade * decades) - 1 frequencies evenly spaced in
    // logarithm between them (one point when they are equal).
    static std::vector<double> Frequencies(const SineSettings& s);
    // Settling plus integration at hz, in whole cycles, in seconds.
    static double PointDuration(const SineSettings& s, double hz);
    // The set-up dialog's checks of s for a solver of fixed step `step` whose clock stands
    // still beyond `clockReach`, measuring from `now`; false after the Error box.
    static bool Accepted(const SineSettings& s, double step, double now, double clockReach);

    // Begins the list at now; s must have been accepted for this step.
    void Start(const SineSettings& s, double step, double now);
    void Stop() { Running = false; }
    bool IsRunning() const { return Running; }
    // The next instant a sample is due; valid while running.
    double NextSampleTime() const { return NextSample; }
    // Takes the channels' values at bench time t (a step boundary at or after NextSampleTime).
    // True when that sample completed the list.
    bool Sample(double t, double in, double out);
    // The excitation at a stage time.
    double Excitation(double stageTime) const { return Exc.At(stageTime); }
    int ProgressPercent(double now) const;
    // The points measured so far, in list order.
    const std::vector<SinePoint>& Points() const { return Done; }

private:
    void BeginPoint(double t);

    SineSettings Set;
    std::vector<double> List;
    std::vector<SinePoint> Done;
    SineExcitation Exc;
    SineSums Sums;
    double Step = 0.0;
    bool Running = false;
    std::size_t Current = 0;
    double NextSample = 0.0;
    double SampleSpacing = 0.0;
    long SamplesLeft = 0;
    long SamplesPerPoint = 0;
    double StartTime = 0.0;
    double TotalDuration = 0.0;
    double DurationDone = 0.0;
    double PointStart = 0.0;
};
