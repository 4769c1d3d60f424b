#include "instruments/xfer/LoopMargins.h"

#include "instruments/xfer/XferMeasurement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
// d brought into (-180, +180].
double Wrapped(double d) {
    d = std::fmod(d, 360.0);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

double Between(double a, double b, double t) {
    return a + t * (b - a);
}

struct SlotBins {
    std::vector<double> Hz, Gain, Phase;
    SlotBins(XferMeasurement& m, int slot) {
        for (int k = 1; k <= m.BinCount(); ++k) {
            Hz.push_back(m.BinFrequency(k));
            Gain.push_back(m.BinGain(slot, k));
            Phase.push_back(m.BinPhase(slot, k));
        }
    }
};
} // namespace

OpenLoopMargins MeasureOpenLoop(std::span<const double> hz, std::span<const double> gainDb,
                                std::span<const double> phaseDeg) {
    OpenLoopMargins m;
    const std::size_t n = std::min({hz.size(), gainDb.size(), phaseDeg.size()});
    if (n == 0) return m;
    // The phase made continuous from the first bin on, so that a crossing of -180 degrees is
    // told apart from the analyzer's own wrap.
    double prev = phaseDeg[0];
    for (std::size_t i = 0; i + 1 < n && !(m.Gain.Found && m.Phase.Found); ++i) {
        const double next = prev + Wrapped(phaseDeg[i + 1] - phaseDeg[i]);
        if (!m.Gain.Found) {
            // In turns from -180 degrees: the phase meets -180 (mod 360) at a whole number. A
            // step is at most half a turn, so at most one lies between two bins.
            const double a = (prev + 180) / 360, b = (next + 180) / 360;
            const double boundary = std::floor(std::max(a, b));
            if (boundary >= std::min(a, b)) {
                const double level = 360 * boundary - 180;
                const double t = next == prev ? 0.0 : (level - prev) / (next - prev);
                m.Gain = {true, Between(hz[i], hz[i + 1], t),
                          -Between(gainDb[i], gainDb[i + 1], t)};
            }
        }
        if (!m.Phase.Found && (gainDb[i] >= 0) != (gainDb[i + 1] >= 0)) {
            const double t = -gainDb[i] / (gainDb[i + 1] - gainDb[i]);
            m.Phase = {true, Between(hz[i], hz[i + 1], t), Wrapped(Between(prev, next, t) + 180)};
        } else if (!m.Phase.Found && gainDb[i] == 0) {
            m.Phase = {true, hz[i], Wrapped(prev + 180)};
        }
        prev = next;
    }
    return m;
}

ClosedLoopFigures MeasureClosedLoop(std::span<const double> hz, std::span<const double> gainDb) {
    ClosedLoopFigures f;
    const std::size_t n = std::min(hz.size(), gainDb.size());
    if (n == 0) return f;
    std::size_t top = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (gainDb[i] > gainDb[top]) top = i;
    f.Peak = {true, hz[top], gainDb[top]};
    // Below -3 dB already at the lowest bin, the bandwidth lies under the band.
    const double level = -3;
    if (!(gainDb[0] >= level)) return f;
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (gainDb[i + 1] < level) {
            const double t = (level - gainDb[i]) / (gainDb[i + 1] - gainDb[i]);
            f.Bandwidth = {true, Between(hz[i], hz[i + 1], t), level};
            break;
        }
    return f;
}

OpenLoopMargins MeasureOpenLoop(XferMeasurement& m, int slot) {
    const SlotBins b(m, slot);
    return MeasureOpenLoop(b.Hz, b.Gain, b.Phase);
}

ClosedLoopFigures MeasureClosedLoop(XferMeasurement& m, int slot) {
    const SlotBins b(m, slot);
    return MeasureClosedLoop(b.Hz, b.Gain);
}

std::string LoopFigure(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", v);
    return text;
}
