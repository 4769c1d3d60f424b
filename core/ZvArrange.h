#pragma once
// Window arrangement arithmetic of the bench, kept pure so it is checked without windows.

#include <vector>

struct ZvRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const ZvRect&) const = default;
};

struct ZvArrangement {
    std::vector<ZvRect> Scopes;
    std::vector<ZvRect> Xfers;
    // Cursor read-out windows follow their scopes only when no analyzer shares the area.
    bool MoveCursorWindows = false;
};

ZvArrangement ArrangeWindowRects(int scopes, int xfers, int left, int top, int width, int height);
// n windows stepped 20 pixels right and down, shrunk so the last one ends inside the area.
std::vector<ZvRect> CascadeRects(int n, int left, int top, int width, int height);
// The analyzer's upper plot share of a client height after ArrangeWindows and SetXferSizes.
int ArrangedUpperPlotHeight(int clientHeight);
int SizedUpperPlotHeight(int height);
