/*
 * Records a variable's samples and turns them into gain and phase. Sample fills slot 0 and marks
 * it raw; the first GetGain or GetPhase on a raw slot runs the transform in place, after which the
 * samples are gone and later reads use the stored spectrum. StoreData copies slot 0 to a memory
 * together with its status, so a copy taken before the transform is transformed on its own first
 * read.
 */
#include "instruments/xfer/ZvXferChannel.h"

#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "platform/MessageBoxes.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

int BitReverse(int k, int bits) {
    int r = 0;
    for (int i = 0; i < bits; ++i) {
        r = (r << 1) | (k & 1);
        k >>= 1;
    }
    return r;
}

// Triangle rising from 0 to 2 at the middle sample and back, so its samples sum to N.
double TriangleWindow(int i, int points) {
    int h = points / 2;
    if (i < h) return 4.0 * i / points;
    if (i == h) return 2.0;
    return 2 - 4.0 * (i - h) / points;
}

constexpr double DegreesPerRadian = 57.295780490442965;

} // namespace

void XferTransform(float* re, float* im, int order) {
    const int n = 1 << order;
    int span = n / 2;
    int shift = order - 1;
    for (int stage = 0; stage < order; ++stage) {
        for (int group = 0; group < n; group += 2 * span) {
            // k >> shift is the same for every butterfly of a group, so one twiddle serves it.
            int p = BitReverse(group >> shift, order);
            // For order 3 at stage 1, shift is 1 and group 4 gives BitReverse(2, 3) = 2, so theta
            // is 2/8 of a turn, 90 degrees.
            double theta = 6.2831852 * p / n;
            double c = std::cos(theta);
            double s = std::sin(theta);
            for (int k = group; k < group + span; ++k) {
                double tr = re[k + span] * c + im[k + span] * s;
                double ti = im[k + span] * c - re[k + span] * s;
                re[k + span] = static_cast<float>(re[k] - tr);
                im[k + span] = static_cast<float>(im[k] - ti);
                re[k] = static_cast<float>(re[k] + tr);
                im[k] = static_cast<float>(im[k] + ti);
            }
        }
        --shift;
        span /= 2;
    }
    for (int k = 0; k < n; ++k) {
        int j = BitReverse(k, order);
        // Swapping only when j is above k exchanges a pair once; without the test the second visit
        // would undo the first.
        if (j > k) {
            std::swap(re[k], re[j]);
            std::swap(im[k], im[j]);
        }
    }
}

ZvXferChannel::ZvXferChannel(ZvVar* var, int maxOrder) : Var(var) {
    // A refused order leaves Points at 0 and the arrays null, so Sample and the reads reject any
    // index.
    if (maxOrder < 0 || maxOrder > LargestOrder) {
        ShowFatal("Fault in ZvXferChannel :: ZvXferChannel");
        return;
    }
    MaxOrder = maxOrder;
    SetOrder(maxOrder);
    try {
        Re[0].reset(new float[std::size_t{1} << MaxOrder]());
        Im[0].reset(new float[std::size_t{1} << MaxOrder]());
    } catch (const std::bad_alloc&) {
        // One array may have been allocated before the other failed; both are dropped so that
        // neither is used alone.
        Re[0].reset();
        Im[0].reset();
        // Nothing can be sampled or read without the arrays.
        Points = 0;
        ShowFatal("Fault in ZvXferChannel :: ZvXferChannel");
    }
}

ZvXferChannel::~ZvXferChannel() = default;

const std::string& ZvXferChannel::GetName() const {
    return Var->Name;
}

std::string ZvXferChannel::GetLabel() const {
    return Label(*Var);
}

void ZvXferChannel::SetOrder(int n) {
    if (n > MaxOrder) {
        ShowError("ZvXferChannel:  Attempt to set order > MaxOrder");
        return;
    }
    if (n < 0) return;
    Order = n;
    Points = 1 << n;
}

void ZvXferChannel::Sample(int i) {
    if (i < 0 || i >= Points) {
        ShowFatal("ZvXferChannel:  Attempt to sample outside range");
        return;
    }
    Status[0] = Raw;
    double v = Var->Value * Var->DisplayFactor;
    if (Windowed) v *= TriangleWindow(i, Points);
    Re[0][i] = static_cast<float>(v);
    // The transform overwrites Im as well, so a new sample must clear its entry again.
    Im[0][i] = 0;
}

void ZvXferChannel::RunFFT(int slot) {
    // A slot is transformed once: a second pass over a spectrum would not give the spectrum of the
    // samples, so any status but Raw is refused.
    if (slot < 0 || slot >= SlotCount || Status[slot] != Raw) {
        ShowFatal("Attempt to execute RunFFT in illegal state");
        return;
    }
    bool missing = false;
    if (!Re[slot]) {
        ShowFatal("Internal Error:  Running FFT on unitiilized vector");
        missing = true;
    }
    if (!Im[slot]) {
        ShowFatal("Internal Error:  Running FFT on unitiilized vector");
        missing = true;
    }
    if (missing) return;
    XferTransform(Re[slot].get(), Im[slot].get(), Order);
    Status[slot] = Transformed;
}

bool ZvXferChannel::EnsureSpectrum(int slot) {
    if (Status[slot] == Raw) RunFFT(slot);
    return Status[slot] == Transformed;
}

double ZvXferChannel::GetGain(int slot, int k) {
    if (k < 0 || k >= Points || slot < 0 || slot >= SlotCount) {
        ShowFatal("ZvXferChannel:  Attempt to get gain outside range");
        return -200;
    }
    if (!EnsureSpectrum(slot)) return -200;
    return SpectrumGain(Re[slot][k], Im[slot][k]);
}

double SpectrumGain(double r, double q) {
    double m = std::sqrt(r * r + q * q);
    if (m == 0) return -200;
    return 20 * Log10(m);
}

double SpectrumPhase(double r, double q) {
    if (r == 0) return q < 0 ? -90 : 90;
    if (r > 0) return std::atan(q / r) * DegreesPerRadian;
    // atan covers only -90 to 90 degrees, so the left half plane is turned by -180: r = -1, q = 1
    // gives -45 - 180 = -225.
    return std::atan(q / r) * DegreesPerRadian - 180;
}

double ZvXferChannel::GetPhase(int slot, int k) {
    if (k < 0 || k >= Points || slot < 0 || slot >= SlotCount) {
        ShowFatal("ZvXferChannel:  Attempt to get phase outside range");
        return 0;
    }
    if (!EnsureSpectrum(slot)) return 0;
    return SpectrumPhase(Re[slot][k], Im[slot][k]);
}

void ZvXferChannel::StoreData(int slot) {
    if (slot < 1 || slot >= SlotCount || !Re[0] || !Im[0]) return;
    const std::size_t size = std::size_t{1} << MaxOrder;
    try {
        if (!Re[slot]) Re[slot].reset(new float[size]);
        if (!Im[slot]) Im[slot].reset(new float[size]);
    } catch (const std::bad_alloc&) {
        ShowFatal("Fault in ZvXferChannel :: StoreData");
        return;
    }
    // The whole allocation is copied, not just Points entries, so the copy does not depend on the
    // order in force.
    std::copy_n(Re[0].get(), size, Re[slot].get());
    std::copy_n(Im[0].get(), size, Im[slot].get());
    Status[slot] = Status[0];
}
