/*
 * Keeps acquired and displayed data apart: History and Samples hold values, YPixels and XPixels
 * the screen positions belonging to Samples, and the scales, offsets and screen size are the
 * settings for mapping one to the other. MapX is virtual, so a ZvTimeChannel used through a
 * ZvChannel pointer still maps columns its own way.
 */
#pragma once
// One scope channel: the acquired samples of a variable and their pixel positions on a screen
// of 8 vertical and 10 horizontal divisions.

#include <vector>

class ZvVar;

class ZvChannel {
public:
    ZvChannel(ZvVar* var, int historyLength, int length);
    virtual ~ZvChannel() = default;
    // Recomputes the column of on-screen sample j.
    virtual void MapX(int j);

    void MapY(int j);
    void StoreSample(int i);
    // Writes straight into History with no range check, so i must lie within the vector; no pixel
    // is touched.
    void SetHistorySample(float v, int i) { History[i] = v; }
    void CopyToScreen(int i, int j);
    void StoreAndShow(int i, int j);
    void SetDimensions(int height, int width);
    void SetYScale(double scale);
    void SetYOffset(double offset);
    void SetXScale(double scale);
    void SetXOffset(double offset);
    void Show();
    // Only the flag drops; samples and pixel positions stay as they are.
    void Hide() { Showing = false; }
    void SetXMapped();
    double MaxInRange(int from, int to, int n) const;
    double MinInRange(int from, int to, int n) const;

    float Sample(int j) const { return Samples[j]; }
    float HistorySample(int i) const { return History[i]; }
    int YPixel(int j) const { return YPixels[j]; }
    int XPixel(int j) const { return XPixels[j]; }

    ZvVar* Var;
    double YScale;
    double YOffset;
    double XScale;
    double XOffset;
    bool Showing;
    bool XMapped = false;
    std::vector<float> History;
    std::vector<float> Samples;
    int HistoryLength;
    int Length;
    std::vector<int> YPixels;
    std::vector<int> XPixels;
    int ScreenHeight = 0;
    int ScreenWidth = 0;
    bool DimensionsSet = false;

protected:
    void RemapRows();
    void RemapColumns();
    void Remap(int j);
};

class ZvTimeChannel : public ZvChannel {
public:
    ZvTimeChannel(ZvVar* timeVar, int historyLength, int length);
    void MapX(int j) override;
    void SetStartTime(int j);

    double StartTime = 0.0;
};
