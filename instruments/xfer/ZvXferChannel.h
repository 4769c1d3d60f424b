#pragma once
// The analyzer's record of one variable: the samples of the current measurement and of up to
// four memories, each transformed to a spectrum in place when it is first read.

#include <memory>
#include <string>

class ZvVar;

class ZvXferChannel {
public:
    // Values of Status.
    static constexpr int Raw = 1;
    static constexpr int Transformed = 3;
    // Slot 0 is the current measurement, slots 1 to 4 the window's memories.
    static constexpr int SlotCount = 5;
    // 2^30 floats is the most an int count can address.
    static constexpr int LargestOrder = 30;

    ZvXferChannel(ZvVar* var, int maxOrder);
    ZvXferChannel(const ZvXferChannel&) = delete;
    ZvXferChannel& operator=(const ZvXferChannel&) = delete;

    virtual const std::string& GetName() const;
    virtual std::string GetLabel() const;
    virtual void Sample(int i);
    virtual double GetGain(int slot, int k);
    virtual double GetPhase(int slot, int k);
    virtual ~ZvXferChannel();
    virtual void SetOrder(int n);
    virtual void MarkRaw() { Status[0] = Raw; }
    void RunFFT(int slot);
    void StoreData(int slot);
    // Transforms the slot if it still holds samples; false when it cannot be read.
    bool EnsureSpectrum(int slot);

    bool Windowed = false;
    ZvVar* Var;
    int Status[SlotCount] = {Raw, Raw, Raw, Raw, Raw};
    std::unique_ptr<float[]> Re[SlotCount];
    std::unique_ptr<float[]> Im[SlotCount];
    int Points = 0;
    int Order = 0;
    int MaxOrder = 0;
};

// Gain in dB (-200 for nothing at all) and phase in degrees, in (-270, +90], of the spectrum
// entry r + j q: the analyzer's one reading of a complex value.
double SpectrumGain(double r, double q);
double SpectrumPhase(double r, double q);

// Forward DFT of re + j im in place (no 1/N scaling) by radix-2 decimation in time, with the
// reordering at the end; 2 pi is taken as 6.2831852.
void XferTransform(float* re, float* im, int order);
