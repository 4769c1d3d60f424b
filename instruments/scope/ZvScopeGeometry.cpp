/*
 * Turns scope values into pixel positions on a screen ten divisions wide and eight high, with rows
 * counted down from the top.
 */
#include "instruments/scope/ZvScopeGeometry.h"

#include "core/ZvUtils.h"

int GridColumn(int width, int i) {
    return width * i / 10;
}

int GridRow(int height, int i) {
    return height * i / 8;
}

int TriggerMarkerX(double position, int width) {
    const int percent = TruncateToInt(position, 0, 100, 100);
    int x = percent * width / 100 - 1;
    if (x < 3) x = 3;
    if (x > width - 1) x = width - 1;
    return x;
}

// At height 400, scale 1 and offset 0, a level of 2 gives 200 - 2 * 400 * 0.125, which is row 100.
int TriggerMarkerY(double level, double yOffset, double yScale, int height) {
    const double y = height / 2 - (level + yOffset) / yScale * height * 0.125;
    return TruncateToInt(y, 0, height - 1, height - 1);
}

int ZeroRow(double yOffset, double yScale, int height) {
    const double y = height / 2 - yOffset / yScale * height * 0.125;
    return TruncateToInt(y, -1, height, height);
}

int ScalePanelHeight(int fontPoints, int showingChannels, int pixelsPerInch) {
    return static_cast<int>(fontPoints * (showingChannels + 3.5) * pixelsPerInch / 72);
}
