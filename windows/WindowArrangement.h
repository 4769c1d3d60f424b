#pragma once
// Window arrangement arithmetic of the bench and of the small windows, kept pure so it is
// checked without windows, and the one step that applies a small window's place.

#include "platform/Form.h"

#include <vector>

struct ZvRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const ZvRect&) const = default;
};

struct WindowArrangement {
    std::vector<ZvRect> Scopes;
    std::vector<ZvRect> Xfers;
    // Cursor read-out windows follow their scopes only when no analyzer shares the area.
    bool MoveCursorWindows = false;
};

// A waveform generator's window at its design size: one row of controls.
constexpr int WaveGenDesignWidth = 636;
constexpr int WaveGenDesignHeight = 85;

WindowArrangement ArrangeWindowRects(int scopes, int xfers, int left, int top, int width,
                                     int height);
// n windows stepped 20 pixels right and down, shrunk so the last one ends inside the area.
std::vector<ZvRect> CascadeRects(int n, int left, int top, int width, int height);
// n waveform generators sharing a band without overlap: one fills it, as a cascade of one
// does; more stand side by side while each keeps its design width, else one above the other.
std::vector<ZvRect> WaveGenRects(int n, int left, int top, int width, int height);
// The analyzer's upper plot share of a client height after ArrangeWindows and SetXferSizes.
int ArrangedUpperPlotHeight(int clientHeight);
int SizedUpperPlotHeight(int height);

// Where a small window of width x height opens beside its owner: to the right if it fits on
// the screen there, else to the left, else below, else above; pulled onto the screen in
// every case (a window larger than the screen keeps its top-left corner on it).
ZvRect BesideRect(const ZvRect& owner, int width, int height, int screenWidth, int screenHeight);
// True when the two rectangles share pixels.
bool RectsOverlap(const ZvRect& a, const ZvRect& b);
// Where a small window of width x height opens beside its owner without covering any of the
// taken rectangles (the other windows on the screen): to the right, else left, below or above
// (first level with the owner, then slid along that side past the windows in the way), all on
// the screen. BesideRect's place when nothing is in the way. With no free place beside it, the
// owner's own top right corner when that covers no other window, else the place that covers
// the least of them.
ZvRect FreeRectBeside(const ZvRect& owner, int width, int height, int screenWidth, int screenHeight,
                      const std::vector<ZvRect>& taken);
// The windows on the host's screen but window's own.
std::vector<ZvRect> TakenRects(const platform::Form& window);
// Moves a window that has no place yet beside its owner on the host's screen, in free space,
// leaving room for width x height, and records in placed that it has one; a window with a
// place (an earlier one, or one its caller fixed) keeps it.
void PlaceBeside(platform::Form& window, bool& placed, const platform::Form& owner, int width,
                 int height);
inline void PlaceBeside(platform::Form& window, bool& placed, const platform::Form& owner) {
    PlaceBeside(window, placed, owner, window.Width, window.Height);
}
// A window whose place covers another window on the screen moves beside its owner into free
// space; one that covers none keeps its place.
void KeepClearOfOthers(platform::Form& window, const platform::Form& owner);
