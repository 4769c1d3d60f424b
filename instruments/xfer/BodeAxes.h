#pragma once
// Value-to-pixel arithmetic of the analyzer's Bode plots: a logarithmic frequency axis across
// the plot and linear dB or degree rows around its middle. Every result is truncated toward
// zero as the plots expect; values far off the plot are held to a range an int can take.

#include "core/AxisMap.h"

namespace BodeAxes {

// Column of frequency f on an axis from fMin (column 0) to fMax (column width).
int FrequencyColumn(double f, double fMin, double fMax, int width);
// Frequency shown at column x of a plot of the given width.
double ColumnFrequency(int x, double fMin, double fMax, int width);
// Rows of values (dB or degrees) with an offset and a scale per division, held to [low, high]; a
// positive offset moves the curve up.
AxisMap ValueRows(double offset, double scale, int height, int divisions, int low, int high);
// The row of value v, held only to a range an int can take.
int ValueRow(double v, double offset, double scale, int height, int divisions);
// Row of the solid zero line for an offset and scale.
int ZeroLineRow(double offset, double scale, int height, int divisions);
// Row of the dotted line between divisions i and i + 1.
int DivisionRow(int i, int height, int divisions);
// A phase difference brought once into [-270, 90].
double WrapPhase(double p);

} // namespace BodeAxes
