#pragma once
// One second-order recursive section of the analyzer's excitation filter.

class ExcitationSection {
public:
    // wT is the normalized frequency in radians per sample, zeta the damping ratio.
    ExcitationSection(double wT, double zeta);

    double Filter(double x) {
        double y = B0 * x - A1 * Y1 - A2 * Y2;
        Y2 = Y1;
        Y1 = y;
        return y;
    }

    double Y1 = 0.0;
    double Y2 = 0.0;
    double B0;
    double A1;
    double A2;
};
