/*
 * Maps frequencies, decibels and degrees to plot pixels and back, passing pixel results through
 * one truncation that also bounds them.
 */
#include "instruments/xfer/BodeAxes.h"

#include "core/ZvUtils.h"

#include <cmath>

namespace BodeAxes {

namespace {

// Off any plot by far, with room to spare inside an int.
constexpr int Far = 1000000000;

// A NaN, which no plot can show, gives 0.
int Truncate(double v) {
    return TruncateToInt(v, -Far, Far, 0);
}

} // namespace

int FrequencyColumn(double f, double fMin, double fMax, int width) {
    // Equal ratios take equal widths: 100 Hz on an axis from 10 to 1000 Hz falls at the middle.
    return Truncate(width * std::log(f / fMin) / std::log(fMax / fMin));
}

double ColumnFrequency(int x, double fMin, double fMax, int width) {
    return fMin * std::pow(fMax / fMin, static_cast<double>(x) / width);
}

AxisMap ValueRows(double offset, double scale, int height, int divisions, int low, int high) {
    return {offset, scale, height / divisions, 1, height / 2, true, low, high, false};
}

int ValueRow(double v, double offset, double scale, int height, int divisions) {
    return ValueRows(offset, scale, height, divisions, -Far, Far).Pixel(v);
}

int ZeroLineRow(double offset, double scale, int height, int divisions) {
    // The 2 counts divisions from the top. With 4 divisions, height 200, offset 10 and scale 20,
    // the row is (2 - 0.5) / 4 * 200 = 75.
    return Truncate((2 - offset / scale) / divisions * height);
}

int DivisionRow(int i, int height, int divisions) {
    return i * height / divisions;
}

double WrapPhase(double p) {
    if (p > 90) return p - 360;
    if (p < -270) return p + 360;
    return p;
}

} // namespace BodeAxes
