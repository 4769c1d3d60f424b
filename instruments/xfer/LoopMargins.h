#pragma once
// Stability margins of a measured open loop and the bandwidth and peak of a measured closed
// loop, read from the analyzer's bins. Between two bins a response is taken as linear in the
// bin, as the analyzer's cursors read it.

#include <cstddef>
#include <span>
#include <string>

class XferMeasurement;

// A figure read at a frequency; Found is false when what defines it lies outside the band.
struct LoopReading {
    bool Found = false;
    double Hz = 0;
    double Value = 0;
};

struct OpenLoopMargins {
    // Gain margin in dB, read where the phase crosses -180 degrees (the phase crossover).
    LoopReading Gain;
    // Phase margin in degrees, read where the gain crosses 0 dB (the gain crossover).
    LoopReading Phase;
};

struct ClosedLoopFigures {
    // The first frequency at which the gain has fallen through -3 dB; Value is -3.
    LoopReading Bandwidth;
    // The highest gain in the band, in dB, at its bin.
    LoopReading Peak;
};

// hz, gainDb and phaseDeg hold one entry per bin in rising frequency. The phase may be wrapped
// (the analyzer keeps it in (-270, +90]); a step of more than 180 degrees between two bins is
// taken as a wrap. Where a crossover occurs more than once the lowest in frequency counts: it
// is the one the loop meets first as its gain is raised, and noise above the band cannot move
// it.
OpenLoopMargins MeasureOpenLoop(std::span<const double> hz, std::span<const double> gainDb,
                                std::span<const double> phaseDeg);
ClosedLoopFigures MeasureClosedLoop(std::span<const double> hz, std::span<const double> gainDb);

// The same for the selected pair of a measurement's slot, over every bin it measured.
OpenLoopMargins MeasureOpenLoop(XferMeasurement& m, int slot);
ClosedLoopFigures MeasureClosedLoop(XferMeasurement& m, int slot);

// A figure as the readings show it: four significant digits.
std::string LoopFigure(double v);
// What the readings show for a figure not Found.
inline constexpr const char* NoneInRange = "none in range";
