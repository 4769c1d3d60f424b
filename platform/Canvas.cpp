#include "platform/Canvas.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

RasterCanvas::RasterCanvas(int width, int height, Colour background) {
    Resize(width, height, background);
}

void RasterCanvas::Resize(int w, int h, Colour background) {
    width = std::max(w, 0);
    height = std::max(h, 0);
    pixels.assign(static_cast<std::size_t>(width) * height, background);
    Texts.clear();
}

void RasterCanvas::Plot(int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    Colour& p = pixels[static_cast<std::size_t>(y) * width + x];
    p = Mode == PenMode::Xor ? (p ^ PenColour) : PenColour;
}

void RasterCanvas::Line(int x0, int y0, int x1, int y1) {
    // Bresenham, end point excluded; thick pens widen the line across its major axis.
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    const bool steep = -dy > dx;
    int err = dx + dy;
    int step = 0;
    while (x0 != x1 || y0 != y1) {
        bool on =
            Style == PenStyle::Solid || (Style == PenStyle::Dot ? step % 2 == 0 : step % 6 < 4);
        if (on)
            for (int k = 0; k < PenWidth; ++k) {
                int offset = k - (PenWidth - 1) / 2;
                steep ? Plot(x0 + offset, y0) : Plot(x0, y0 + offset);
            }
        ++step;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void RasterCanvas::FillRect(int left, int top, int right, int bottom) {
    for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, width); ++x)
            pixels[static_cast<std::size_t>(y) * width + x] = BrushColour;
}

void RasterCanvas::Rectangle(int left, int top, int right, int bottom) {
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

int RasterCanvas::CountColour(Colour c, int left, int top, int right, int bottom) const {
    int n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, width); ++x)
            if (Pixel(x, y) == c) ++n;
    return n;
}

} // namespace platform
