#pragma once
// Draws the model pictures from small text descriptions, at build time.
//
// A description has one statement per line; blank lines and lines starting with '#' are
// skipped. Positions and sizes are in grid cells and may be fractional; texts are quoted,
// and '|' in a text breaks the line.
//
//   canvas COLS ROWS CELL            picture size in cells, pixels per cell (first statement)
//   box ID X Y W H "TEXT" [fill RRGGBB]   block centred on X,Y, W by H cells
//   sum ID X Y [SIDE SIGN]...        summing junction; signs such as w+ s- beside its inputs
//   dot ID X Y                       branch point
//   text X Y "TEXT" [left|right] [bold]   centred on X,Y unless aligned to a side
//   group X1 Y1 X2 Y2 "TEXT"         dashed frame with its caption inside the top left
//   arrow POINT POINT...             connection with a head at the last point
//   line POINT POINT...              connection without a head
//
// SIDE is one of n e s w. A POINT is ID.SIDE (a box or sum port, optionally shifted along
// its side, as in b.e+0.25), ID (a dot) or X,Y. Between two points that are not in line the
// route turns once, or twice through the middle when both ends leave sideways.

#include <cstdint>
#include <string>
#include <vector>

namespace diagram {

constexpr std::uint32_t Paper = 0xFFFFFF;
constexpr std::uint32_t Ink = 0x000000;

struct Image {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels; // 0xRRGGBB, top row first

    std::uint32_t Pixel(int x, int y) const {
        return Pixels[static_cast<std::size_t>(y) * Width + x];
    }
};

struct RenderResult {
    Image Picture;
    std::string Error; // "line N: ...", empty when the picture was drawn
};

RenderResult Render(const std::string& description);

// A 24-bit uncompressed Windows bitmap: bottom-up rows, each padded to four bytes.
std::string EncodeBmp(const Image& image);

// A PNG file: 8-bit indexed colour when the picture has at most 256 colours (the palette in the
// order the colours first appear, top row first), else 8-bit RGB; rows unfiltered, deflated at
// zlib's best compression, no chunk beyond IHDR, PLTE, IDAT and IEND, so the same picture
// always gives the same bytes.
std::string EncodePng(const Image& image);

} // namespace diagram
