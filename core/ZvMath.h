#pragma once
// Arithmetic for the per-stage paths, where a library call or a slow conversion would cost more
// than the equation around it.

// The largest integer not above x, exactly as std::floor (signed zeros, infinities and NaN
// included). Without SSE4.1 (the x86-64 baseline) the compiler's inline floor goes through two
// integer conversions; adding and taking away 2^52 rounds with plain additions instead, and the
// comparison corrects the rounding. Positive x, the common case, takes the first branch.
inline double FloorOf(double x) {
    constexpr double twoTo52 = 4503599627370496.0;
    if (x > 0) {
        if (!(x < twoTo52)) return x; // integral already, or +infinity
        const double rounded = (x + twoTo52) - twoTo52;
        return rounded > x ? rounded - 1.0 : rounded;
    }
    if (!(x > -twoTo52) || x == 0) return x; // integral, -infinity, NaN or a zero
    const double rounded = (x - twoTo52) + twoTo52;
    return rounded > x ? rounded - 1.0 : rounded;
}
