// The analyzer's set-up besides its timing: the selected pair and the measurement pairs that
// select one, the plots' axes, and the record-length checks the set-up dialog and the command
// line make before they change order or sample time.

#include "instruments/xfer/XferMeasurement.h"

#include "core/ZvUtils.h"
#include "platform/MessageBoxes.h"

#include <cmath>

namespace {

// The share is copied out even when it is empty, so a refused value also clears whatever the
// caller held from an earlier check.
bool Checked(const std::optional<float>& share, std::optional<float>* activeShare) {
    if (activeShare) *activeShare = share;
    return share.has_value();
}

} // namespace

std::optional<float> XferMeasurement::CheckActiveTime(double ts, int order, double te) {
    // The record lasts 2^order samples of ts, and te is the part at its end without excitation.
    // With order 10, ts 0.001 and te 0.2 the record is 1.024 s long and the share is (1 - 0.2 /
    // 1.024) * 100, about 80.5. SampleTimeAccepted turns away a ts of zero or less before it
    // calls, which keeps the division meaningful.
    const float pct = static_cast<float>((1 - te / (std::ldexp(1.0, order) * ts)) * 100);
    if (pct < 0) {
        ShowError("Active Sample Time < 0%.  Raise Order or SampleTime, or Reduce End Zero Time.");
        return std::nullopt;
    }
    // From here on the boxes only warn and the share is still returned, so a share of exactly 0
    // passes. The two warnings do not meet: te = 0 makes the share 100.
    if (pct < 25)
        ShowWarning("Active Sample Time < 25%.  You may want to raise Order or SampleTime, or "
                    "Reduce End Zero Time.");
    if (te == 0) ShowWarning("End Zero Time = 0.  Most systems require some End Zero Time.");
    return pct;
}

// n is a double, so a typed value is compared before any rounding: with a minimum of 3, 2.9 is
// refused rather than becoming 2 or 3.
bool XferMeasurement::OrderInRange(double n, int minOrder, int maxOrder) {
    if (n < minOrder) {
        ShowError("Minimum Order = " + std::to_string(minOrder));
        return false;
    }
    if (n > maxOrder) {
        ShowError("Maximum Order = " + std::to_string(maxOrder));
        return false;
    }
    return true;
}

bool XferTiming::SampleTimeAccepted(double v, std::optional<float>* activeShare) const {
    // The present value passes before any check, without a message and with activeShare left
    // untouched, even if its share would now draw a warning.
    if (v == tSample) return true;
    if (v <= 0) {
        ShowError("Sample Time must be > 0");
        return false;
    }
    return Checked(XferMeasurement::CheckActiveTime(v, Order, tEndDelay), activeShare);
}

bool XferTiming::OrderAccepted(int n, std::optional<float>* activeShare) const {
    // The range is tested even for the present order; only the share check, with its boxes, is
    // skipped when n equals Order.
    if (!XferMeasurement::OrderInRange(n, MinOrder, MaxOrder)) return false;
    return n == Order ||
           Checked(XferMeasurement::CheckActiveTime(tSample, n, tEndDelay), activeShare);
}

// Both names are looked up before either end is set, so an unknown name leaves the old selection
// whole. The setters then report each end separately, and only if it changed.
bool XferMeasurement::SelectPair(const std::string& inputName, const std::string& outputName) {
    ZvXferChannel* input = FindChannel(inputName);
    if (!input) {
        ShowError("Cannot find channel " + inputName);
        return false;
    }
    ZvXferChannel* output = FindChannel(outputName);
    if (!output) {
        ShowError("Cannot find channel " + outputName);
        return false;
    }
    SetInputChannel(input);
    SetOutputChannel(output);
    return true;
}

bool XferMeasurement::SelectPair(int n) {
    if (!PairShown(n)) return false;
    // The positions in a pair default to 0 and would index an empty list, so without channels the
    // pair counts as accepted and nothing is selected.
    if (Channels.empty()) return true;
    const XferPair& p = Pairs[n - 1];
    InputChannel = Channels[p.Input].get();
    OutputChannel = Channels[p.Output].get();
    // The ends are assigned directly rather than through the setters, which gives one call for
    // both and also reports a pair that was already selected.
    if (OnSelection) OnSelection(true, true);
    return true;
}

void XferMeasurement::SetInputChannel(ZvXferChannel* c) {
    if (!c || c == InputChannel) return;
    InputChannel = c;
    if (OnSelection) OnSelection(true, false);
}

void XferMeasurement::SetOutputChannel(ZvXferChannel* c) {
    if (!c || c == OutputChannel) return;
    OutputChannel = c;
    if (OnSelection) OnSelection(false, true);
}

void XferMeasurement::SetPair(int n, const std::string& caption, const std::string& inputName,
                              const std::string& outputName, ZvLoopKind loop) {
    // Pairs keep positions in Channels, not pointers. All three checks come before the first
    // write, and the output is looked up first, so its message is the one shown when both names
    // are unknown.
    const int output = ChannelPosition(outputName);
    if (output < 0) {
        ShowError("Call to Set Xfer Channel with unknown output channel: " + outputName);
        return;
    }
    const int input = ChannelPosition(inputName);
    if (input < 0) {
        ShowError("Call to Set Xfer Channel with with unknown input channel: " + inputName);
        return;
    }
    if (n < 1 || n > PairCount) {
        ShowError("Call to Set Xfer Channel Button with Button out of range");
        return;
    }
    XferPair& p = Pairs[n - 1];
    // This has to be read before the assignment below, which makes the pair visible.
    const bool wasHidden = !p.Visible;
    p = {caption, input, output, true, loop};
    // Redefining a pair does not move the selection, so a model that changes its pairs keeps
    // the user's choice.
    if (n == 1 && wasHidden) SelectPair(1);
    Notify(OnPairsChanged);
}

void XferMeasurement::ShowPair(int n, bool visible) {
    if (n < 1 || n > PairCount) {
        ShowError("Call to Enable Xfer Channel Button with Illegal Value");
        return;
    }
    // Hiding keeps the caption, the positions and the loop, so showing the pair again brings its
    // definition back. The selection stays where it is; SelectedPair gives 0 if no other shown
    // pair has the same ends.
    Pairs[n - 1].Visible = visible;
    Notify(OnPairsChanged);
}

bool XferMeasurement::PairSelected(const XferPair& p) const {
    return !Channels.empty() && Channels[p.Input].get() == InputChannel &&
           Channels[p.Output].get() == OutputChannel;
}

int XferMeasurement::SelectedPair() const {
    for (int n = 1; n <= PairCount; ++n)
        if (Pairs[n - 1].Visible && PairSelected(Pairs[n - 1])) return n;
    return 0;
}

int XferMeasurement::FindPair(const std::string& caption) const {
    for (int n = 1; n <= PairCount; ++n)
        if (Pairs[n - 1].Visible && Pairs[n - 1].Caption == caption) return n;
    return 0;
}

// Pairs without a loop are passed over, so this can answer from another pair than SelectedPair: if
// pairs 1 and 4 share their channels and only 4 is marked Closed, SelectedPair gives 1 and this
// gives Closed.
ZvLoopKind XferMeasurement::SelectedLoop() const {
    for (const XferPair& p : Pairs)
        if (p.Visible && p.Loop != ZvLoopKind::None && PairSelected(p)) return p.Loop;
    return ZvLoopKind::None;
}

void XferMeasurement::SetAxis(XferAxis axis, double& value, double v) {
    // The comparison must precede the store, since value refers to the member being replaced.
    const bool changed = v != value;
    value = v;
    if (OnAxisSet) OnAxisSet(axis, changed);
}

bool XferMeasurement::AutoFrequency() {
    if (tSample <= 0) return false;
    // With tSample 0.001 and 1024 points the maximum is 250 Hz, and the lowest bin, 1 / 1.024 or
    // about 0.977 Hz, is raised to 1 Hz.
    double fMax = 0.25 / tSample;
    double fMin = NextHighest(1 / (tSample * Points));
    // The maximum is never set below the current minimum, so when the axis moves down past
    // its old minimum the minimum has to go first.
    if (fMax < 1.01 * FreqMin) {
        // If FreqMin is 50 and the new maximum is 25, setting the maximum first would leave it at
        // 50.5.
        SetFreqMin(fMin);
        SetFreqMax(fMax);
    } else {
        // Here the maximum leads, because SetFreqMin would cut the new minimum to 0.99 of the old
        // one. At construction that old maximum is still 0.
        SetFreqMax(fMax);
        SetFreqMin(fMin);
    }
    return true;
}

bool XferMeasurement::SetFreqMin(double f) {
    if (f <= 0) {
        ShowError("Attempt to set Xfer FreqMin <= 0");
        return false;
    }
    // The value is lowered silently and still counts as accepted: 150 against a maximum of 100
    // becomes 99.
    if (f > 0.99 * FreqMax) f = 0.99 * FreqMax;
    SetAxis(XferAxis::FreqMin, FreqMin, f);
    return true;
}

bool XferMeasurement::SetFreqMax(double f) {
    // Once FreqMin is positive, this also lifts a zero or negative request to a positive maximum,
    // so no error is needed.
    if (f < 1.01 * FreqMin) f = 1.01 * FreqMin;
    SetAxis(XferAxis::FreqMax, FreqMax, f);
    return true;
}

bool XferMeasurement::SetGainScale(double s) {
    if (s <= 0) {
        ShowError("Attempt to set Xfer Gain Scale <= 0");
        return false;
    }
    SetAxis(XferAxis::GainScale, GainScale, s);
    return true;
}

bool XferMeasurement::SetGainOffset(double o) {
    SetAxis(XferAxis::GainOffset, GainOffset, o);
    return true;
}

bool XferMeasurement::SetPhaseScale(double s) {
    if (s <= 0) {
        ShowError("Attempt to set Xfer Phase Scale <= 0");
        return false;
    }
    SetAxis(XferAxis::PhaseScale, PhaseScale, s);
    return true;
}

bool XferMeasurement::SetPhaseOffset(double o) {
    SetAxis(XferAxis::PhaseOffset, PhaseOffset, o);
    return true;
}
