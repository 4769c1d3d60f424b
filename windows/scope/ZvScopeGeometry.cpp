/*
 * Maps grid lines, trigger marker, zero rows and the scale panel to whole pixels, with integer or
 * truncating arithmetic and no state.
 */
#include "windows/scope/ZvScopeGeometry.h"

#include "core/AxisMap.h"
#include "core/ZvUtils.h"

int GridColumn(int width, int i) {
    return width * i / 10;
}

int GridRow(int height, int i) {
    return height * i / 8;
}

// Position 50 on a width of 400 gives 199. The right-hand limit is applied last, so it wins on a
// screen under four pixels wide.
int TriggerMarkerX(double position, int width) {
    const int percent = TruncateToInt(position, 0, 100, 100);
    int x = percent * width / 100 - 1;
    if (x < 3) x = 3;
    if (x > width - 1) x = width - 1;
    return x;
}

namespace {

// The rows of a channel's values, as its samples are drawn, held to [low, high].
AxisMap ChannelRows(double yOffset, double yScale, int height, int low, int high) {
    return {yOffset, yScale, height, 0.125, height / 2, true, low, high};
}

} // namespace

int TriggerMarkerY(double level, double yOffset, double yScale, int height) {
    return ChannelRows(yOffset, yScale, height, 0, height - 1).Pixel(level);
}

int ZeroRow(double yOffset, double yScale, int height) {
    return ChannelRows(yOffset, yScale, height, -1, height).Pixel(0);
}

// Font size 8, two channels and 96 pixels per inch give 58.67, cut to 58.
int ScalePanelHeight(int fontPoints, int showingChannels, int pixelsPerInch) {
    return static_cast<int>(fontPoints * (showingChannels + 3.5) * pixelsPerInch / 72);
}
