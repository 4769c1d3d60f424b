/*
 * Sums power and cross-power per bin over many records and turns them into gain, phase and
 * coherence on request. Reset sizes the arrays, Add fills them, and the readings index them
 * unchecked as channel * Bins + k. With channels of 100 bins, bin 5 of channel 2 is entry 205.
 */
#include "instruments/xfer/RecordAverage.h"

#include "instruments/xfer/ZvXferChannel.h"

void RecordAverage::Reset(const ZvXferChannel* input, std::size_t channels, std::size_t bins) {
    Input = input;
    Records = 0;
    Bins = bins;
    Sxx.assign(bins, 0.0);
    Syx.assign(channels * bins, {});
    Syy.assign(channels * bins, 0.0);
}

void RecordAverage::Add(const std::vector<std::unique_ptr<ZvXferChannel>>& channels) {
    // Without an input, or with another channel count than Reset sized for, the record is dropped
    // uncounted.
    if (!Input || channels.size() * Bins != Syy.size()) return;
    const float* xr = Input->Re[0].get();
    const float* xi = Input->Im[0].get();
    for (std::size_t k = 0; k < Bins; ++k)
        Sxx[k] += double(xr[k]) * xr[k] + double(xi[k]) * xi[k];
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const float* yr = channels[c]->Re[0].get();
        const float* yi = channels[c]->Im[0].get();
        std::complex<double>* syx = &Syx[c * Bins];
        double* syy = &Syy[c * Bins];
        for (std::size_t k = 0; k < Bins; ++k) {
            const std::complex<double> x(xr[k], xi[k]), y(yr[k], yi[k]);
            syx[k] += y * std::conj(x);
            syy[k] += std::norm(y);
        }
    }
    ++Records;
}

double RecordAverage::Gain(std::size_t channel, std::size_t k) const {
    // The negated test also catches NaN.
    if (!(Sxx[k] > 0)) return -200;
    const std::complex<double> h = Syx[channel * Bins + k] / Sxx[k];
    return SpectrumGain(h.real(), h.imag());
}

// Sxx is real and positive, so dividing by it would not turn the angle.
double RecordAverage::Phase(std::size_t channel, std::size_t k) const {
    const std::complex<double> s = Syx[channel * Bins + k];
    return SpectrumPhase(s.real(), s.imag());
}

// One record alone gives 1 wherever both carry power.
double RecordAverage::Coherence(std::size_t channel, std::size_t k) const {
    const double power = Sxx[k] * Syy[channel * Bins + k];
    if (!(power > 0)) return 0;
    return std::norm(Syx[channel * Bins + k]) / power;
}
