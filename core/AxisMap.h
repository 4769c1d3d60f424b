#pragma once
// A linear plot axis as a value: where a value lands in pixels and what value a pixel shows.
// Offset is added to a value before it is scaled; Scale value units cover Span * PerScale
// pixels; Origin is the pixel of the value -Offset, and with Down the pixels grow as the values
// fall (a screen's rows). Pixels are truncated toward zero and held to [Low, High]: a value
// beyond either end lands on that end, infinities included, and a NaN on High, the last pixel.
// DivideFirst keeps each plot's own order of arithmetic, which decides the last bit before the
// truncation: the scope divides by the scale first, the analyzer multiplies by its pixels first.

#include "core/ZvUtils.h"

struct AxisMap {
    double Offset = 0;
    double Scale = 1;
    int Span = 0;
    double PerScale = 1;
    int Origin = 0;
    bool Down = false;
    int Low = 0;
    int High = 0;
    bool DivideFirst = true;

    int Pixel(double v) const {
        const double d = DivideFirst ? (v + Offset) / Scale * Span * PerScale
                                     : Span * PerScale * (v + Offset) / Scale;
        return TruncateToInt(Down ? Origin - d : Origin + d, Low, High, High);
    }
    // The value shown at the middle of pixel p, which Pixel maps back to p.
    double Value(int p) const {
        const double d = Down ? Origin - (p + 0.5) : (p + 0.5) - Origin;
        return d / (Span * PerScale) * Scale - Offset;
    }
};
