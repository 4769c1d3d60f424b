#pragma once
// Several records of one measurement added up per bin against one input channel: the H1
// estimate of each channel's response to the input (the sum of Y X* over the sum of |X|^2) and
// its coherence (|sum Y X*|^2 over sum |X|^2 times sum |Y|^2), which falls below 1 where the
// output is not a linear response to the input (noise, quantization, nonlinearity).

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

class ZvXferChannel;

class RecordAverage {
public:
    // Empties the sums for channels against input, over bins 0 .. bins - 1.
    void Reset(const ZvXferChannel* input, std::size_t channels, std::size_t bins);
    void Clear() { *this = RecordAverage(); }
    // Adds a record of every channel; each must hold its spectrum in slot 0.
    void Add(const std::vector<std::unique_ptr<ZvXferChannel>>& channels);

    // More than one record of input is added up: the readings below are the average's.
    bool Averages(const ZvXferChannel* input) const { return Records > 1 && input == Input; }
    int Count() const { return Records; }
    double Gain(std::size_t channel, std::size_t k) const;
    double Phase(std::size_t channel, std::size_t k) const;
    // 0 where input or output carried nothing at all.
    double Coherence(std::size_t channel, std::size_t k) const;

private:
    const ZvXferChannel* Input = nullptr;
    int Records = 0;
    std::size_t Bins = 0;
    std::vector<double> Sxx;
    // Per channel, bins after bins.
    std::vector<std::complex<double>> Syx;
    std::vector<double> Syy;
};
