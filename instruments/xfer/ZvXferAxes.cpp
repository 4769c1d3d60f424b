/*
 * Maps between plot pixels and the values on a plot's axes, frequency on a logarithmic scale and
 * amplitudes on a linear one, with free functions that share no state.
 */
#include "instruments/xfer/ZvXferAxes.h"

#include <cmath>

namespace xferaxes {

namespace {

// Truncation toward zero, kept defined for values no plot could show.
int Truncate(double v) {
    if (std::isnan(v)) return 0;
    if (v > 1e9) return 1000000000;
    if (v < -1e9) return -1000000000;
    return static_cast<int>(v);
}

} // namespace

int FrequencyColumn(double f, double fMin, double fMax, int width) {
    return Truncate(width * std::log(f / fMin) / std::log(fMax / fMin));
}

double ColumnFrequency(int x, double fMin, double fMax, int width) {
    return fMin * std::pow(fMax / fMin, static_cast<double>(x) / width);
}

int ValueRow(double v, double offset, double scale, int height, int divisions) {
    return Truncate(static_cast<double>(-(height / divisions)) * (v + offset) / scale + height / 2);
}

int ZeroLineRow(double offset, double scale, int height, int divisions) {
    return Truncate((2 - offset / scale) / divisions * height);
}

int DivisionRow(int i, int height, int divisions) {
    return i * height / divisions;
}

double WrapPhase(double p) {
    // One turn is added or taken, so the result lies from -270 to 90 only for p from -630 to 450;
    // 100 becomes -260.
    if (p > 90) return p - 360;
    if (p < -270) return p + 360;
    return p;
}

} // namespace xferaxes
