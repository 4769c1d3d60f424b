/*
 * Rasterises lines, rectangles and fills into a row-by-row pixel buffer, clipping them to its
 * bounds. Text goes only into a list, so it never affects pixel counts.
 */
#include "platform/Canvas.h"

#include <algorithm>

namespace platform {

RasterCanvas::RasterCanvas(int width, int height, Colour background) {
    Resize(width, height, background);
}

void RasterCanvas::Resize(int w, int h, Colour background) {
    width = std::max(w, 0);
    height = std::max(h, 0);
    // The cast comes before the multiplication so the product is formed in size_t, not int.
    pixels.assign(static_cast<std::size_t>(width) * height, background);
    Texts.clear();
}

void RasterCanvas::Plot(int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    Colour& p = pixels[static_cast<std::size_t>(y) * width + x];
    // Drawing the same pixel twice in Xor restores it: white with pen 0x0000FF gives 0xFFFF00,
    // then white again.
    p = Mode == PenMode::Xor ? (p ^ PenColour) : PenColour;
}

void RasterCanvas::Line(int x0, int y0, int x1, int y1) {
    ForEachLinePixel(x0, y0, x1, y1, Style, PenWidth, [this](int x, int y) { Plot(x, y); });
}

void RasterCanvas::FillRect(int left, int top, int right, int bottom) {
    for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, width); ++x)
            pixels[static_cast<std::size_t>(y) * width + x] = BrushColour;
}

void RasterCanvas::Rectangle(int left, int top, int right, int bottom) {
    // For (0, 0, 10, 5) the brush fills x 1 to 8 and y 1 to 3, leaving the border to the pen.
    FillRect(left + 1, top + 1, right - 1, bottom - 1);
    MoveTo(left, top);
    LineTo(right - 1, top);
    LineTo(right - 1, bottom - 1);
    LineTo(left, bottom - 1);
    LineTo(left, top);
}

void RasterCanvas::TextOut(int x, int y, const std::string& text) {
    Texts.push_back({x, y, text, FontColour});
}

// Clips the area first because Pixel does no bounds check.
int RasterCanvas::CountColour(Colour c, int left, int top, int right, int bottom) const {
    int n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, width); ++x)
            if (Pixel(x, y) == c) ++n;
    return n;
}

} // namespace platform
