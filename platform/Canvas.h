#pragma once
// The drawing surface of the engine's plots. The engine issues pixel-exact primitives; the Qt
// layer paints them with QPainter on a QImage, and RasterCanvas rasterises them headless so
// tests can look at pixels.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Colours as 0x00BBGGRR, the order the plots' colour tables are written in.
using Colour = std::uint32_t;
constexpr Colour Black = 0x000000;
constexpr Colour White = 0xFFFFFF;

enum class PenStyle { Solid, Dot, Dash };
enum class PenMode { Copy, Xor };

// The pixels of a line as every canvas draws it: Bresenham with the end point excluded, the
// pen's pattern restarting with each line, thick pens widened across the major axis. Sharing
// this is what keeps the desktop canvas pixel-exact with the headless one.
template <class PlotPixel>
void ForEachLinePixel(int x0, int y0, int x1, int y1, PenStyle style, int width, PlotPixel&& plot) {
    const int dx = x1 > x0 ? x1 - x0 : x0 - x1;
    const int dy = -(y1 > y0 ? y1 - y0 : y0 - y1);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    const bool steep = -dy > dx;
    int err = dx + dy;
    int step = 0;
    while (x0 != x1 || y0 != y1) {
        bool on =
            style == PenStyle::Solid || (style == PenStyle::Dot ? step % 2 == 0 : step % 6 < 4);
        if (on)
            for (int k = 0; k < width; ++k) {
                int offset = k - (width - 1) / 2;
                steep ? plot(x0 + offset, y0) : plot(x0, y0 + offset);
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

class Canvas {
public:
    virtual ~Canvas() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;

    Colour PenColour = Black;
    int PenWidth = 1;
    PenStyle Style = PenStyle::Solid;
    PenMode Mode = PenMode::Copy;
    Colour BrushColour = White;
    Colour FontColour = Black;

    void MoveTo(int x, int y) {
        PenX = x;
        PenY = y;
    }
    // Draws from the pen position to (x, y), excluding the end point, as the toolkit's lines do.
    void LineTo(int x, int y) {
        Line(PenX, PenY, x, y);
        MoveTo(x, y);
    }
    // Outline in the pen, inside filled with the brush; right and bottom edges are exclusive.
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;
    // Fills with the brush, no outline; right and bottom edges are exclusive.
    virtual void FillRect(int left, int top, int right, int bottom) = 0;
    virtual void TextOut(int x, int y, const std::string& text) = 0;
    virtual int TextWidth(const std::string& text) const = 0;
    virtual int TextHeight(const std::string& text) const = 0;

protected:
    virtual void Line(int x0, int y0, int x1, int y1) = 0;
    int PenX = 0;
    int PenY = 0;
};

// A headless canvas: a plain pixel buffer, with the texts drawn kept as a list.
class RasterCanvas : public Canvas {
public:
    RasterCanvas(int width, int height, Colour background = White);

    int Width() const override { return width; }
    int Height() const override { return height; }
    void Resize(int width, int height, Colour background = White);

    void Rectangle(int left, int top, int right, int bottom) override;
    void FillRect(int left, int top, int right, int bottom) override;
    void TextOut(int x, int y, const std::string& text) override;
    // A fixed cell per character, so layouts are the same on every machine.
    int TextWidth(const std::string& text) const override {
        return 7 * static_cast<int>(text.size());
    }
    int TextHeight(const std::string&) const override { return 13; }

    Colour Pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // Number of pixels of the given colour inside [left, right) x [top, bottom).
    int CountColour(Colour c, int left, int top, int right, int bottom) const;

    struct Text {
        int X, Y;
        std::string Value;
        platform::Colour Ink;
    };
    std::vector<Text> Texts;

protected:
    void Line(int x0, int y0, int x1, int y1) override;

private:
    void Plot(int x, int y);
    int width;
    int height;
    std::vector<Colour> pixels;
};

} // namespace platform
