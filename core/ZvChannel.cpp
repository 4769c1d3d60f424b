/*
 * Keeps a variable's recent values as floats in a history, copies chosen ones into screen samples,
 * and maps those to pixel rows and columns. Samples stay unscaled, so a change of scale, offset or
 * screen size only needs a remap. The time channel differs in its prefilled history and in columns
 * counted from a start time.
 */
#include "core/ZvChannel.h"

#include "core/AxisMap.h"
#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "platform/MessageBoxes.h"

#include <algorithm>
#include <cmath>
#include <new>

// The history is never shorter than the screen: asking for 100 with a length of 500 gives 500.
ZvChannel::ZvChannel(ZvVar* var, int historyLength, int length)
    : Var(var), YScale(var->Scale), YOffset(var->Offset), XScale(var->Scale), XOffset(var->Offset),
      Showing(var->ShowOnScope), HistoryLength(std::max(historyLength, length)), Length(length) {
    try {
        History.assign(HistoryLength, 0.0f);
        Samples.assign(Length, 0.0f);
        YPixels.assign(Length, 0);
        XPixels.assign(Length, 0);
    } catch (const std::bad_alloc&) {
        ShowFatal("Fault ZvChannel :: Zvchannel");
    }
}

void ZvChannel::MapY(int j) {
    if (!DimensionsSet) {
        ShowError("Internal Error: ScreenDimensions not initialized");
        return;
    }
    const int H = ScreenHeight;
    // Eight divisions, never the edge rows; a NaN sample lands on the bottom one.
    const AxisMap rows{YOffset, YScale, H, 0.125, H / 2, true, 1, H - 2};
    YPixels[j] = rows.Pixel(static_cast<double>(Samples[j]) * Var->DisplayFactor);
}

void ZvChannel::MapX(int j) {
    if (!DimensionsSet) {
        ShowError("Internal Error: ScreenHeight not initialized");
        return;
    }
    const int W = ScreenWidth;
    const AxisMap columns{XOffset, XScale, W, 0.1, W / 2, false, 0, W - 1};
    XPixels[j] = columns.Pixel(static_cast<double>(Samples[j]) * Var->DisplayFactor);
}

// Pixels of an axis not in use go stale; Show and SetXMapped remap the whole array when it comes
// into use.
void ZvChannel::Remap(int j) {
    if (Showing) MapY(j);
    if (XMapped) MapX(j);
}

// Whole-array remaps wait for the screen size; single samples report a missing size.
void ZvChannel::RemapRows() {
    if (!DimensionsSet) return;
    for (int j = 0; j < Length; ++j)
        MapY(j);
}

void ZvChannel::RemapColumns() {
    if (!DimensionsSet) return;
    for (int j = 0; j < Length; ++j)
        MapX(j);
}

void ZvChannel::StoreSample(int i) {
    History[i] = static_cast<float>(Var->Value);
}

void ZvChannel::CopyToScreen(int i, int j) {
    Samples[j] = History[i];
    Remap(j);
}

void ZvChannel::StoreAndShow(int i, int j) {
    float v = static_cast<float>(Var->Value);
    History[i] = v;
    Samples[j] = v;
    Remap(j);
}

void ZvChannel::SetDimensions(int height, int width) {
    // Set before the remaps below, which return at once without it.
    DimensionsSet = true;
    ScreenHeight = height;
    if (Showing) RemapRows();
    ScreenWidth = width;
    if (XMapped) RemapColumns();
}

void ZvChannel::SetYScale(double scale) {
    // The pixel mapping divides by the scale, so zero is ignored and the old scale stays.
    if (scale == 0) return;
    YScale = scale;
    if (Showing) RemapRows();
}

void ZvChannel::SetYOffset(double offset) {
    YOffset = offset;
    if (Showing) RemapRows();
}

void ZvChannel::SetXScale(double scale) {
    if (scale == 0) return;
    XScale = scale;
    if (XMapped) RemapColumns();
}

void ZvChannel::SetXOffset(double offset) {
    XOffset = offset;
    if (XMapped) RemapColumns();
}

void ZvChannel::Show() {
    Showing = true;
    RemapRows();
}

void ZvChannel::SetXMapped() {
    XMapped = true;
    RemapColumns();
}

// Walks a ring of n samples and leaves out to: with n 10, from 8 and to 2 it reads 8, 9, 0 and 1.
// Equal ends give the single sample at from. Otherwise to must lie in 0 to n - 1, or the loop
// never meets it.
double ZvChannel::MaxInRange(int from, int to, int n) const {
    float best = Samples[from];
    for (int i = from; i != to; i = (i + 1) % n)
        best = std::max(best, Samples[i]);
    return best;
}

double ZvChannel::MinInRange(int from, int to, int n) const {
    float best = Samples[from];
    for (int i = from; i != to; i = (i + 1) % n)
        best = std::min(best, Samples[i]);
    return best;
}

ZvTimeChannel::ZvTimeChannel(ZvVar* timeVar, int historyLength, int length)
    : ZvChannel(timeVar, historyLength, length) {
    // A run of negative times ending one step before 0, so the first screen has a time axis.
    double dt = std::fabs(XScale) * 10 / Length;
    for (int i = 0; i < HistoryLength; ++i)
        History[i] = static_cast<float>((i - HistoryLength) * dt);
    XMapped = true;
}

void ZvTimeChannel::MapX(int j) {
    if (!DimensionsSet) {
        ShowError("Internal Error: Uninit ScreenDimension");
        return;
    }
    const int W = ScreenWidth;
    // Time runs from the screen's start at the left edge; the edge columns stay free.
    const AxisMap columns{-StartTime, XScale, W, 0.1, 0, false, 1, W - 2};
    XPixels[j] = columns.Pixel(static_cast<double>(Samples[j]) * Var->DisplayFactor);
}

// Takes an index into Samples, not a time; all columns move with the new start.
void ZvTimeChannel::SetStartTime(int j) {
    StartTime = Samples[j];
    RemapColumns();
}
