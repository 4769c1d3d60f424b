#include "instruments/xfer/ExcitationSection.h"

#include <cmath>

// The sine in A1 (where a textbook resonator has a cosine) is the analyzer's own shaping of
// the noise; B0 keeps the gain at a constant input exactly 1.
ExcitationSection::ExcitationSection(double wT, double zeta)
    : A1(-2 * std::exp(-zeta * wT) * std::sin(std::sqrt(1 - zeta * zeta) * wT)),
      A2(std::exp(-2 * zeta * wT)) {
    B0 = 1 + A1 + A2;
}
