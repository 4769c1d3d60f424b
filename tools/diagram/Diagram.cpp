/*
 * Turns a line-by-line text description of a block diagram into a picture and encodes pictures as
 * BMP or PNG. Render has a Scene parse the whole description into lists of shapes in pixels, and
 * only if that succeeds are they drawn on a Canvas, layer by layer. The canvas statement must come
 * first, because the cell size it sets converts later coordinates, and a shape must be defined
 * before a connection names it. Sizes and positions are checked while parsing, so drawing has no
 * errors to report. The encoders need nothing but the finished image.
 */
#include "tools/diagram/Diagram.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include <zlib.h>

namespace diagram {
namespace {

// Each font dot becomes a square of two by two pixels, so the sizes in rows and columns below are
// doubled on the canvas.
constexpr int TextScale = 2;
constexpr int GlyphRows = 9; // seven above the base line, two for descenders
constexpr int CapRows = 7;
// Five glyph columns and one blank, so characters start 12 pixels apart.
constexpr int Advance = 6;
// Nine glyph rows and two blank ones, so the descenders of one line stay clear of the next, 22
// pixels further down.
constexpr int LineRows = 11;
constexpr int SumRadius = 12;
constexpr int DotRadius = 4;
// In pixels along the line. PathStatement and DrawPath both derive their limits from it, so a
// longer head also needs longer last legs.
constexpr int HeadLength = 12;
constexpr int DashOn = 6;
constexpr int DashOff = 4;
constexpr std::uint32_t GroupInk = 0x707070;

// ASCII 32 to 126, one byte per row, bit 4 the leftmost column.
const std::uint8_t Font[95][GlyphRows] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // ' '
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04, 0x00, 0x00}, // '!'
    {0x0A, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // '"'
    {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A, 0x00, 0x00}, // '#'
    {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04, 0x00, 0x00}, // '$'
    {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03, 0x00, 0x00}, // '%'
    {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D, 0x00, 0x00}, // '&'
    {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // '\''
    {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02, 0x00, 0x00}, // '('
    {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08, 0x00, 0x00}, // ')'
    {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00, 0x00, 0x00}, // '*'
    {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00, 0x00, 0x00}, // '+'
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08, 0x00}, // ','
    {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00}, // '-'
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C, 0x00, 0x00}, // '.'
    {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00, 0x00, 0x00}, // '/'
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E, 0x00, 0x00}, // '0'
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E, 0x00, 0x00}, // '1'
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F, 0x00, 0x00}, // '2'
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E, 0x00, 0x00}, // '3'
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02, 0x00, 0x00}, // '4'
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E, 0x00, 0x00}, // '5'
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E, 0x00, 0x00}, // '6'
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08, 0x00, 0x00}, // '7'
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E, 0x00, 0x00}, // '8'
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C, 0x00, 0x00}, // '9'
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00, 0x00, 0x00}, // ':'
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08, 0x00, 0x00}, // ';'
    {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02, 0x00, 0x00}, // '<'
    {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00, 0x00, 0x00}, // '='
    {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08, 0x00, 0x00}, // '>'
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04, 0x00, 0x00}, // '?'
    {0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E, 0x00, 0x00}, // '@'
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x00, 0x00}, // 'A'
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E, 0x00, 0x00}, // 'B'
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E, 0x00, 0x00}, // 'C'
    {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C, 0x00, 0x00}, // 'D'
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F, 0x00, 0x00}, // 'E'
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10, 0x00, 0x00}, // 'F'
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F, 0x00, 0x00}, // 'G'
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x00, 0x00}, // 'H'
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E, 0x00, 0x00}, // 'I'
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C, 0x00, 0x00}, // 'J'
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11, 0x00, 0x00}, // 'K'
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F, 0x00, 0x00}, // 'L'
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11, 0x00, 0x00}, // 'M'
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x00, 0x00}, // 'N'
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E, 0x00, 0x00}, // 'O'
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10, 0x00, 0x00}, // 'P'
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D, 0x00, 0x00}, // 'Q'
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11, 0x00, 0x00}, // 'R'
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E, 0x00, 0x00}, // 'S'
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x00}, // 'T'
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E, 0x00, 0x00}, // 'U'
    {0x11, 0x11, 0x11, 0x0A, 0x0A, 0x04, 0x04, 0x00, 0x00}, // 'V'
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A, 0x00, 0x00}, // 'W'
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11, 0x00, 0x00}, // 'X'
    {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04, 0x00, 0x00}, // 'Y'
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F, 0x00, 0x00}, // 'Z'
    {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E, 0x00, 0x00}, // '['
    {0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00, 0x00, 0x00}, // '\\'
    {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E, 0x00, 0x00}, // ']'
    {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // '^'
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F, 0x00}, // '_'
    {0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // '`'
    {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F, 0x00, 0x00}, // 'a'
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E, 0x00, 0x00}, // 'b'
    {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E, 0x00, 0x00}, // 'c'
    {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F, 0x00, 0x00}, // 'd'
    {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E, 0x00, 0x00}, // 'e'
    {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08, 0x00, 0x00}, // 'f'
    {0x00, 0x00, 0x0F, 0x11, 0x11, 0x11, 0x0F, 0x01, 0x0E}, // 'g'
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11, 0x00, 0x00}, // 'h'
    {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E, 0x00, 0x00}, // 'i'
    {0x02, 0x00, 0x06, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}, // 'j'
    {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12, 0x00, 0x00}, // 'k'
    {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E, 0x00, 0x00}, // 'l'
    {0x00, 0x00, 0x1A, 0x15, 0x15, 0x15, 0x15, 0x00, 0x00}, // 'm'
    {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11, 0x00, 0x00}, // 'n'
    {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E, 0x00, 0x00}, // 'o'
    {0x00, 0x00, 0x1E, 0x11, 0x11, 0x11, 0x1E, 0x10, 0x10}, // 'p'
    {0x00, 0x00, 0x0F, 0x11, 0x11, 0x11, 0x0F, 0x01, 0x01}, // 'q'
    {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10, 0x00, 0x00}, // 'r'
    {0x00, 0x00, 0x0F, 0x10, 0x0E, 0x01, 0x1E, 0x00, 0x00}, // 's'
    {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06, 0x00, 0x00}, // 't'
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D, 0x00, 0x00}, // 'u'
    {0x00, 0x00, 0x11, 0x11, 0x0A, 0x0A, 0x04, 0x00, 0x00}, // 'v'
    {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A, 0x00, 0x00}, // 'w'
    {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x00, 0x00}, // 'x'
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x11, 0x0F, 0x01, 0x0E}, // 'y'
    {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F, 0x00, 0x00}, // 'z'
    {0x02, 0x04, 0x04, 0x08, 0x04, 0x04, 0x02, 0x00, 0x00}, // '{'
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x00}, // '|'
    {0x08, 0x04, 0x04, 0x02, 0x04, 0x04, 0x08, 0x00, 0x00}, // '}'
    {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00, 0x00, 0x00}, // '~'
};

// Strokes are two pixels wide and centred on integer coordinates: a stroke at c covers the
// pixels c - 1 and c, so a box edge, a line and an arrow head meet without gaps.
class Canvas {
public:
    // The pixels are stored row by row from the top, all starting as paper. The width is widened
    // before the multiplication so that the product is formed in size_t.
    Canvas(int width, int height) {
        image.Width = width;
        image.Height = height;
        image.Pixels.assign(static_cast<std::size_t>(width) * height, Paper);
    }

    // Right and bottom are exclusive. The other drawing methods all end here, so this clipping is
    // what keeps them from writing outside the pixel array.
    void Fill(int left, int top, int right, int bottom, std::uint32_t colour) {
        for (int y = std::max(top, 0); y < std::min(bottom, image.Height); ++y)
            for (int x = std::max(left, 0); x < std::min(right, image.Width); ++x)
                image.Pixels[static_cast<std::size_t>(y) * image.Width + x] = colour;
    }
    void Plot(int x, int y, std::uint32_t colour) { Fill(x, y, x + 1, y + 1, colour); }

    // Fills the rectangle spanned by both ends, so it draws a line only when the ends share a row
    // or a column; a slanting pair would give a solid block. From (10, 20) to (30, 20) it covers
    // columns 9 to 30 and rows 19 to 20. The extra pixel at each end closes the corners where two
    // legs meet.
    void Segment(int xa, int ya, int xb, int yb) {
        Fill(std::min(xa, xb) - 1, std::min(ya, yb) - 1, std::max(xa, xb) + 1, std::max(ya, yb) + 1,
             Ink);
    }

    void Frame(int x0, int y0, int x1, int y1) {
        Segment(x0, y0, x1, y0);
        Segment(x0, y1, x1, y1);
        Segment(x0, y0, x0, y1);
        Segment(x1, y0, x1, y1);
    }

    // Unlike the other strokes this one is a single pixel wide and lies on x1 and y1 themselves.
    // Offsets 0 to 5 from the top left corner are drawn and 6 to 9 left blank, so opposite sides
    // have their dashes in step.
    void DashedFrame(int x0, int y0, int x1, int y1) {
        for (int x = x0; x <= x1; ++x)
            if ((x - x0) % (DashOn + DashOff) < DashOn) {
                Plot(x, y0, GroupInk);
                Plot(x, y1, GroupInk);
            }
        for (int y = y0; y <= y1; ++y)
            if ((y - y0) % (DashOn + DashOff) < DashOn) {
                Plot(x0, y, GroupInk);
                Plot(x1, y, GroupInk);
            }
    }

    // Distances are compared doubled, in integers, from the pixel centres to the centre (cx, cy).
    void Disc(int cx, int cy, int inner, int outer, std::uint32_t colour) {
        // The square searched reaches a pixel beyond the circle, and the distance test below
        // decides.
        for (int y = cy - outer - 1; y <= cy + outer; ++y)
            for (int x = cx - outer - 1; x <= cx + outer; ++x) {
                // A pixel's centre lies half a pixel past its coordinate, which doubling turns
                // into the odd number 2x + 1. With the centre at 0 and an outer radius of 12,
                // pixel 11 gives 23 and is in, pixel 12 gives 25 and is out; so the disc covers
                // -12 to 11 and is centred like the strokes.
                const int dx = 2 * x + 1 - 2 * cx;
                const int dy = 2 * y + 1 - 2 * cy;
                const int d = dx * dx + dy * dy;
                // Both limits are squares of doubled radii, hence the factor 4. An inner radius of
                // 0 gives a full disc, a larger one a ring.
                if (d >= 4 * inner * inner && d <= 4 * outer * outer) Plot(x, y, colour);
            }
    }

    // The head ends exactly at the tip; dx, dy is the unit direction it points in.
    void Head(int tipX, int tipY, int dx, int dy) {
        for (int i = 0; i < HeadLength; ++i) {
            // The head grows by a pixel on both sides at every second step, from 2 pixels wide at
            // the tip, the width of the line, to 12 at its base.
            const int half = i / 2;
            if (dx != 0) {
                // A coordinate lies between the pixels c - 1 and c, so the two directions start on
                // different columns: with the tip at 100 a head pointing right fills 99 down to
                // 88, one pointing left 100 up to 111.
                const int x = dx > 0 ? tipX - 1 - i : tipX + i;
                Fill(x, tipY - 1 - half, x + 1, tipY + 1 + half, Ink);
            } else {
                const int y = dy > 0 ? tipY - 1 - i : tipY + i;
                Fill(tipX - 1 - half, y, tipX + 1 + half, y + 1, Ink);
            }
        }
    }

    void Glyphs(int left, int top, const std::string& text, std::uint32_t colour) {
        for (std::size_t k = 0; k < text.size(); ++k) {
            // The table starts at the space, and the index is not checked here. Texts must hold
            // printable ASCII only, which Tokenize ensures for quoted text; the signs of a sum are
            // just + and -.
            const std::uint8_t* rows = Font[static_cast<unsigned char>(text[k]) - 32];
            const int x0 = left + static_cast<int>(k) * Advance * TextScale;
            for (int r = 0; r < GlyphRows; ++r)
                for (int c = 0; c < 5; ++c)
                    if (rows[r] & (0x10 >> c))
                        Fill(x0 + c * TextScale, top + r * TextScale, x0 + (c + 1) * TextScale,
                             top + (r + 1) * TextScale, colour);
        }
    }

    Image image;
};

// A bar in a text is a line break, so it cannot be printed as a character. There is at least one
// line, and empty ones are kept: "a||b" gives three, the middle one blank.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (;;) {
        const auto bar = text.find('|', start);
        // At the last line bar is npos and the length becomes huge; substr cuts it to what is
        // left.
        lines.push_back(text.substr(start, bar - start));
        if (bar == std::string::npos) return lines;
        start = bar + 1;
    }
}

int LineWidth(const std::string& line) {
    // The blank column after the last character is not counted, or centred text would sit too far
    // left. Three characters take (18 - 1) * 2 = 34 pixels.
    return line.empty() ? 0 : (Advance * static_cast<int>(line.size()) - 1) * TextScale;
}

struct Extent {
    int Width = 0;
    int Height = 0;
};

// The height runs from the top of the first line to the base line of the last, so that a
// block of text centres on its capitals.
Extent Measure(const std::string& text) {
    Extent e;
    // An empty text has no height either, where the formula below would give it one line.
    if (text.empty()) return e;
    const auto lines = SplitLines(text);
    for (const auto& line : lines)
        e.Width = std::max(e.Width, LineWidth(line));
    // One line is 14 pixels high, two are (11 + 7) * 2 = 36. Descenders hang below this height.
    e.Height = ((static_cast<int>(lines.size()) - 1) * LineRows + CapRows) * TextScale;
    return e;
}

enum class Align { Left, Centre, Right };

// X is the left edge, the centre or the right edge of the block, as Anchor says, while Y is its
// vertical centre in each case. The order of the fields matters: items are built from brace lists
// that stop early and leave the rest at centred, plain and ink.
struct TextItem {
    int X = 0;
    int Y = 0;
    std::string Value;
    Align Anchor = Align::Centre;
    bool Bold = false;
    std::uint32_t Colour = Ink;
};

// Left, top and size of a text anchored at (x, y), each line aligned like the block.
struct Placed {
    int Left = 0;
    int Top = 0;
    Extent Size;
};

// Used both for checking that a text fits and for drawing it, so the two agree. A single line at Y
// 100 is 14 high and runs from 93 to its base line at 107.
Placed Place(const TextItem& t) {
    Placed p;
    p.Size = Measure(t.Value);
    p.Top = t.Y - p.Size.Height / 2;
    p.Left = t.Anchor == Align::Left    ? t.X
             : t.Anchor == Align::Right ? t.X - p.Size.Width
                                        : t.X - p.Size.Width / 2;
    return p;
}

void DrawText(Canvas& canvas, const TextItem& t) {
    const Placed p = Place(t);
    int top = p.Top;
    for (const auto& line : SplitLines(t.Value)) {
        const int w = LineWidth(line);
        // The block is already placed by its widest line; a shorter line is moved within that
        // width, so right-aligned lines end together and centred ones share an axis.
        const int left = t.Anchor == Align::Left    ? p.Left
                         : t.Anchor == Align::Right ? p.Left + p.Size.Width - w
                                                    : p.Left + (p.Size.Width - w) / 2;
        canvas.Glyphs(left, top, line, t.Colour);
        // Bold is the same line drawn again one pixel to the right, which thickens the upright
        // strokes.
        if (t.Bold) canvas.Glyphs(left + 1, top, line, t.Colour);
        top += LineRows * TextScale;
    }
}

enum class Side { None, North, East, South, West };

// Leaves is the side of the shape a port belongs to and decides how Route bends the line. Free
// points, dots and the corners Route adds keep None.
struct Point {
    int X = 0;
    int Y = 0;
    Side Leaves = Side::None;
};

// The coordinates are the centres of the outline strokes, so the ink reaches one pixel further
// left and up.
struct Box {
    int X0, Y0, X1, Y1;
    std::string Label;
    std::uint32_t Fill;
};

// X and Y are the centre. Signs keeps the order of the statement, each entry naming the side of
// the incoming line and its sign.
struct Sum {
    int X, Y;
    std::vector<std::pair<Side, char>> Signs;
};

struct Group {
    int X0, Y0, X1, Y1;
    std::string Caption;
};

struct Path {
    std::vector<Point> Points;
    bool Head;
};

enum class ShapeKind { Box, Sum, Dot };

// An index into the list that Kind selects. The lists grow while parsing, which would leave a
// pointer into them dangling but keeps an index good.
struct Shape {
    ShapeKind Kind;
    std::size_t Index;
};

// Quoted separates a text from a keyword or number that reads the same, and lets a text be empty.
// An unquoted token has at least one character.
struct Token {
    std::string Text;
    bool Quoted = false;
};

bool Vertical(Side s) {
    return s == Side::North || s == Side::South;
}
bool Sideways(Side s) {
    return s == Side::East || s == Side::West;
}

// The parsed description in pixels, ready to draw.
class Scene {
public:
    // One pass, line by line, that stops at the first statement refused. Nothing is reset at the
    // start, so a Scene serves for a single description.
    bool Parse(const std::string& description) {
        std::istringstream in(description);
        std::string line;
        while (std::getline(in, line)) {
            ++lineNumber;
            // Lines ending in CR LF keep their CR after getline, and it would otherwise become
            // part of the last word.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::vector<Token> tokens;
            if (!Tokenize(line, tokens)) return false;
            // A # starts a comment only as the first character of the first word. The line has
            // been split by then, so quotes inside a comment must be closed too.
            if (tokens.empty() || (!tokens[0].Quoted && tokens[0].Text[0] == '#')) continue;
            if (!Statement(tokens)) return false;
        }
        if (cell == 0) {
            lineNumber = 0;
            return Fail("no canvas statement");
        }
        return true;
    }

    // The order makes the layers: groups lie at the back, connections run over them, and boxes and
    // sums cover any line passing beneath. Dots and free texts come last and stay visible on top.
    Image Draw() const {
        Canvas canvas(width, height);
        for (const auto& g : groups) {
            canvas.DashedFrame(g.X0, g.Y0, g.X1, g.Y1);
            DrawText(canvas, GroupCaption(g));
        }
        for (const auto& p : paths)
            DrawPath(canvas, p);
        for (const auto& b : boxes) {
            // The area starts after the frame's two pixels and stops before the opposite ones, so
            // fill and frame meet without overlapping.
            canvas.Fill(b.X0 + 1, b.Y0 + 1, b.X1 - 1, b.Y1 - 1, b.Fill);
            canvas.Frame(b.X0, b.Y0, b.X1, b.Y1);
            DrawText(canvas, {(b.X0 + b.X1) / 2, (b.Y0 + b.Y1) / 2, b.Label});
        }
        for (const auto& s : sums) {
            // A paper disc first hides the lines below the circle. The ring from 11 to 13 then
            // gives an outline two pixels wide, centred on the radius of 12.
            canvas.Disc(s.X, s.Y, 0, SumRadius - 1, Paper);
            canvas.Disc(s.X, s.Y, SumRadius - 1, SumRadius + 1, Ink);
            for (const auto& [side, sign] : s.Signs)
                DrawText(canvas, SignText(s, side, sign));
        }
        for (const auto& d : dots)
            canvas.Disc(d.X, d.Y, 0, DotRadius, Ink);
        for (const auto& t : texts)
            DrawText(canvas, t);
        return canvas.image;
    }

    std::string error;

private:
    // Returns false in every case, so a check can report and leave in one statement. The number is
    // that of the line being parsed.
    bool Fail(const std::string& message) {
        error = "line " + std::to_string(lineNumber) + ": " + message;
        return false;
    }

    bool Tokenize(const std::string& line, std::vector<Token>& tokens) {
        std::size_t i = 0;
        while (i < line.size()) {
            const unsigned char c = static_cast<unsigned char>(line[i]);
            if (c == ' ' || c == '\t') {
                ++i;
            } else if (c == '"') {
                // There is no escape character: the next quote ends the text, so a text cannot
                // contain one.
                const auto close = line.find('"', i + 1);
                if (close == std::string::npos) return Fail("unterminated text");
                Token t{line.substr(i + 1, close - i - 1), true};
                // Both limits are needed: bytes above 127 are negative where char is signed and
                // large where it is not. Tabs inside a text are refused as well. Glyphs relies on
                // this range.
                for (char ch : t.Text)
                    if (ch < 32 || ch > 126) return Fail("text outside printable ASCII");
                tokens.push_back(t);
                i = close + 1;
            } else {
                // A quote ends a word as a blank does, so a text may follow a word directly and
                // still be a token of its own.
                const auto end = line.find_first_of(" \t\"", i);
                tokens.push_back({line.substr(i, end - i), false});
                i = end == std::string::npos ? line.size() : end;
            }
        }
        return true;
    }

    static bool ParseDouble(const std::string& text, double& value) {
        const char* first = text.data();
        const char* last = first + text.size();
        // from_chars does not take a leading plus, so it is skipped here to allow shifts and
        // coordinates such as +0.5.
        if (first != last && *first == '+') ++first;
        // from_chars ignores the locale, so the decimal sign is a point everywhere. The whole text
        // has to be used up, which refuses 3x, and the limit on the value also turns away infinity
        // and NaN, which from_chars can read.
        const auto [end, ec] = std::from_chars(first, last, value);
        // Far beyond any picture, and small enough that pixel arithmetic cannot overflow.
        return first != last && ec == std::errc() && end == last && std::fabs(value) <= 1e5;
    }

    bool Number(const Token& t, double& value) {
        if (t.Quoted || !ParseDouble(t.Text, value)) return Fail("not a number: " + t.Text);
        return true;
    }

    // Converts a length in cells, rounding to the nearest pixel: with a cell of 20, 3.25 cells are
    // 65 pixels. It gives zero until the canvas statement has set the cell.
    int Pixels(double cells) const { return static_cast<int>(std::lround(cells * cell)); }

    // The right and bottom limits are exclusive, so they may equal the width and height. Callers
    // add the extent of the stroke themselves.
    bool Inside(int x0, int y0, int x1, int y1, const std::string& what) {
        if (x0 < 0 || y0 < 0 || x1 > width || y1 > height) return Fail(what + " leaves the canvas");
        return true;
    }

    bool TextInside(const TextItem& t, const std::string& what) {
        const Placed p = Place(t);
        return Inside(p.Left, p.Top, p.Left + p.Size.Width, p.Top + p.Size.Height, what);
    }

    // A comma marks a free point and a dot separates a name from its side, so Port could not find
    // a name containing either. Boxes, sums and dots share one set of names. The name is only
    // checked here and is entered once its statement has passed.
    bool NewName(const std::string& id) {
        if (id.empty() || id.find_first_of(".,") != std::string::npos)
            return Fail("bad name: " + id);
        if (named.count(id)) return Fail("name used twice: " + id);
        return true;
    }

    bool Statement(const std::vector<Token>& tokens) {
        const std::string& keyword = tokens[0].Text;
        if (tokens[0].Quoted) return Fail("statement expected");
        if (keyword == "canvas") return CanvasStatement(tokens);
        // Without a cell size each coordinate would become zero, so other statements are refused
        // until the canvas is known.
        if (cell == 0) return Fail("canvas must come first");
        if (keyword == "box") return BoxStatement(tokens);
        if (keyword == "sum") return SumStatement(tokens);
        if (keyword == "dot") return DotStatement(tokens);
        if (keyword == "text") return TextStatement(tokens);
        if (keyword == "group") return GroupStatement(tokens);
        if (keyword == "arrow" || keyword == "line") return PathStatement(tokens);
        return Fail("unknown statement: " + keyword);
    }

    bool CanvasStatement(const std::vector<Token>& tokens) {
        double cols, rows, size;
        if (cell != 0) return Fail("second canvas");
        if (tokens.size() != 4) return Fail("canvas COLS ROWS CELL");
        if (!Number(tokens[1], cols) || !Number(tokens[2], rows) || !Number(tokens[3], size))
            return false;
        // These limits keep both sides of the picture within 4000 pixels, which bounds its memory
        // and the squared distances in Disc.
        if (size < 4 || size > 200 || cols <= 0 || rows <= 0 || cols * size > 4000 ||
            rows * size > 4000)
            return Fail("canvas size out of range");
        // The cell becomes a whole number before the sides are computed, because Pixels uses it. A
        // canvas of 30 by 12 cells of 20 is 600 by 240 pixels.
        cell = static_cast<int>(size);
        width = Pixels(cols);
        height = Pixels(rows);
        return true;
    }

    bool BoxStatement(const std::vector<Token>& tokens) {
        double x, y, w, h;
        // Seven tokens without a colour, nine with the word fill and its value.
        if (tokens.size() != 7 && tokens.size() != 9) return Fail("box ID X Y W H \"TEXT\"");
        if (!NewName(tokens[1].Text) || !Number(tokens[2], x) || !Number(tokens[3], y) ||
            !Number(tokens[4], w) || !Number(tokens[5], h))
            return false;
        if (!tokens[6].Quoted) return Fail("box text must be quoted");
        // X and Y give the centre. Centre and half size are rounded separately, so both halves are
        // equal and a line through the same coordinate meets the middle of the side. A width of 3
        // with a cell of 21 gives 32 pixels on either side, 64 in all.
        Box b{Pixels(x) - Pixels(w / 2),
              Pixels(y) - Pixels(h / 2),
              Pixels(x) + Pixels(w / 2),
              Pixels(y) + Pixels(h / 2),
              tokens[6].Text,
              Paper};
        if (tokens.size() == 9) {
            const std::string& hex = tokens[8].Text;
            unsigned value = 0;
            // The length and the end of the scan are both checked, since from_chars stops without
            // an error at the first character that is no hex digit.
            const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
            if (tokens[7].Text != "fill" || hex.size() != 6 || ec != std::errc() ||
                end != hex.data() + hex.size())
                return Fail("fill RRGGBB expected");
            b.Fill = value;
        }
        // The margin of one pixel is the stroke of the frame.
        if (!Inside(b.X0 - 1, b.Y0 - 1, b.X1 + 1, b.Y1 + 1, "box " + tokens[1].Text)) return false;
        const Extent e = Measure(b.Label);
        // The label needs 4 pixels free on each side. A box 64 pixels wide has room for 56, so
        // four characters at 46 fit and five at 58 do not. A negative size fails here too, since
        // the room is then below zero.
        if (e.Width > b.X1 - b.X0 - 8 || e.Height > b.Y1 - b.Y0 - 8)
            return Fail("text does not fit box " + tokens[1].Text);
        // Entered after the last check, and before the box is appended, so that the current size
        // is the index it will get.
        named[tokens[1].Text] = {ShapeKind::Box, boxes.size()};
        boxes.push_back(b);
        return true;
    }

    bool SumStatement(const std::vector<Token>& tokens) {
        double x, y;
        if (tokens.size() < 4) return Fail("sum ID X Y [SIDE SIGN]...");
        if (!NewName(tokens[1].Text) || !Number(tokens[2], x) || !Number(tokens[3], y))
            return false;
        Sum s{Pixels(x), Pixels(y), {}};
        for (std::size_t k = 4; k < tokens.size(); ++k) {
            const std::string& t = tokens[k].Text;
            // A sign is exactly two characters, the side and then + or -, as in w+. The length is
            // settled first, so t[1] is read only when it exists.
            const Side side = t.size() == 2 ? SideOf(t[0]) : Side::None;
            if (tokens[k].Quoted || side == Side::None || (t[1] != '+' && t[1] != '-'))
                return Fail("sign such as w+ or s- expected: " + t);
            s.Signs.push_back({side, t[1]});
        }
        // The outer radius of the ring, one pixel more than SumRadius.
        const int r = SumRadius + 1;
        if (!Inside(s.X - r, s.Y - r, s.X + r, s.Y + r, "sum " + tokens[1].Text)) return false;
        // Signs stand outside the circle, so a sum that fits can still have one that leaves the
        // canvas.
        for (const auto& [side, sign] : s.Signs)
            if (!TextInside(SignText(s, side, sign), "sign of " + tokens[1].Text)) return false;
        named[tokens[1].Text] = {ShapeKind::Sum, sums.size()};
        sums.push_back(s);
        return true;
    }

    bool DotStatement(const std::vector<Token>& tokens) {
        double x, y;
        if (tokens.size() != 4) return Fail("dot ID X Y");
        if (!NewName(tokens[1].Text) || !Number(tokens[2], x) || !Number(tokens[3], y))
            return false;
        // Leaves stays None, so a line may join a dot from any direction.
        Point d{Pixels(x), Pixels(y)};
        if (!Inside(d.X - DotRadius, d.Y - DotRadius, d.X + DotRadius, d.Y + DotRadius,
                    "dot " + tokens[1].Text))
            return false;
        named[tokens[1].Text] = {ShapeKind::Dot, dots.size()};
        dots.push_back(d);
        return true;
    }

    bool TextStatement(const std::vector<Token>& tokens) {
        double x, y;
        if (tokens.size() < 4 || !tokens[3].Quoted)
            return Fail("text X Y \"TEXT\" [left|right] [bold]");
        if (!Number(tokens[1], x) || !Number(tokens[2], y)) return false;
        TextItem t{Pixels(x), Pixels(y), tokens[3].Text};
        // The options may come in any order. Without left or right the text is centred on the
        // point, and if both are given the later one counts.
        for (std::size_t k = 4; k < tokens.size(); ++k) {
            if (tokens[k].Text == "left")
                t.Anchor = Align::Left;
            else if (tokens[k].Text == "right")
                t.Anchor = Align::Right;
            else if (tokens[k].Text == "bold")
                t.Bold = true;
            else
                return Fail("left, right or bold expected: " + tokens[k].Text);
        }
        if (!TextInside(t, "text \"" + t.Value + "\"")) return false;
        texts.push_back(t);
        return true;
    }

    bool GroupStatement(const std::vector<Token>& tokens) {
        double x0, y0, x1, y1;
        if (tokens.size() != 6 || !tokens[5].Quoted) return Fail("group X1 Y1 X2 Y2 \"TEXT\"");
        if (!Number(tokens[1], x0) || !Number(tokens[2], y0) || !Number(tokens[3], x1) ||
            !Number(tokens[4], y1))
            return false;
        // The corners may be given in any order; sorting them makes the first the top left.
        Group g{Pixels(std::min(x0, x1)), Pixels(std::min(y0, y1)), Pixels(std::max(x0, x1)),
                Pixels(std::max(y0, y1)), tokens[5].Text};
        // The dashes lie on X1 and Y1 themselves, so the exclusive limit is one further.
        if (!Inside(g.X0, g.Y0, g.X1 + 1, g.Y1 + 1, "group")) return false;
        const Placed p = Place(GroupCaption(g));
        // Only the right and bottom edges are tested: GroupCaption places the text 6 pixels inside
        // the other two.
        if (p.Left + p.Size.Width > g.X1 || p.Top + p.Size.Height > g.Y1)
            return Fail("caption does not fit its group");
        groups.push_back(g);
        return true;
    }

    // Lower case letters only. None tells the callers that the letter names no side.
    static Side SideOf(char c) {
        switch (c) {
        case 'n':
            return Side::North;
        case 'e':
            return Side::East;
        case 's':
            return Side::South;
        case 'w':
            return Side::West;
        default:
            return Side::None;
        }
    }

    static TextItem GroupCaption(const Group& g) {
        TextItem t{g.X0 + 6, 0, g.Caption, Align::Left, false, GroupInk};
        // A text is placed by its vertical centre, so half its height is added to bring its top to
        // 6 pixels below the frame, however many lines it has.
        t.Y = g.Y0 + 6 + Measure(g.Caption).Height / 2;
        return t;
    }

    // Each side's sign has a quadrant of its own, clear of the circle and of the incoming line:
    // west below left, north above left, east above right, south below right.
    static TextItem SignText(const Sum& s, Side side, char sign) {
        // The sign stands 22 pixels from the centre along the incoming line and 12 beside it. For
        // a sum at (100, 100) the west sign is centred at (78, 112).
        const int near = SumRadius + 10;
        const int off = 12;
        TextItem t{s.X, s.Y, std::string(1, sign)};
        switch (side) {
        case Side::West:
            t.X -= near;
            t.Y += off;
            break;
        case Side::North:
            t.X -= off;
            t.Y -= near;
            break;
        case Side::East:
            t.X += near;
            t.Y -= off;
            break;
        // Only south is left here, because SumStatement refuses a sign without a side.
        default:
            t.X += off;
            t.Y += near;
            break;
        }
        return t;
    }

    // Reads one end or bend of a connection: "3,4.5" is a free point in cells, a plain name is a
    // dot, and "p.e0.5" is the east side of p, moved half a cell.
    bool Port(const std::string& text, Point& p) {
        const auto comma = text.find(',');
        if (comma != std::string::npos) {
            double x, y;
            if (!ParseDouble(text.substr(0, comma), x) || !ParseDouble(text.substr(comma + 1), y))
                return Fail("bad point: " + text);
            p = {Pixels(x), Pixels(y)};
            return true;
        }
        // The first dot ends the name, so a shift can have a decimal point of its own: in "p.e0.5"
        // the side is e and the shift 0.5.
        const auto dot = text.find('.');
        const std::string id = text.substr(0, dot);
        const auto found = named.find(id);
        if (found == named.end()) return Fail("unknown name: " + id);
        const Shape shape = found->second;
        if (shape.Kind == ShapeKind::Dot) {
            if (dot != std::string::npos) return Fail("a dot has no sides: " + text);
            p = dots[shape.Index];
            return true;
        }
        const Side side =
            dot != std::string::npos && dot + 1 < text.size() ? SideOf(text[dot + 1]) : Side::None;
        if (side == Side::None) return Fail("side n, e, s or w expected: " + text);
        double shift = 0;
        // The side test above has made sure that a character follows the dot, so this position is
        // at most the end of the text. Without a shift the port is the middle of the side.
        if (dot + 2 < text.size() && !ParseDouble(text.substr(dot + 2), shift))
            return Fail("bad shift: " + text);
        int x0, y0, x1, y1;
        if (shape.Kind == ShapeKind::Box) {
            const Box& b = boxes[shape.Index];
            x0 = b.X0;
            y0 = b.Y0;
            x1 = b.X1;
            y1 = b.Y1;
        } else {
            const Sum& s = sums[shape.Index];
            // A sum is treated as the square around its circle, so the middle of each side touches
            // the circle.
            x0 = s.X - SumRadius;
            y0 = s.Y - SumRadius;
            x1 = s.X + SumRadius;
            y1 = s.Y + SumRadius;
        }
        // The shift runs along the side: horizontally on north and south, vertically on east and
        // west, positive meaning right or down. With a cell of 20, "p.e0.5" on a box from (40, 30)
        // to (100, 70) is the port (101, 60).
        const int cx = (x0 + x1) / 2 + (Vertical(side) ? Pixels(shift) : 0);
        const int cy = (y0 + y1) / 2 + (Sideways(side) ? Pixels(shift) : 0);
        // Ports lie just outside the outline so that a head touches it without covering it.
        switch (side) {
        case Side::North:
            p = {cx, y0 - 1, side};
            break;
        case Side::East:
            p = {x1 + 1, cy, side};
            break;
        case Side::South:
            p = {cx, y1 + 1, side};
            break;
        default:
            p = {x0 - 1, cy, side};
            break;
        }
        return true;
    }

    // Appends the corners between a and b and then b itself; a must already be in the list. Each
    // leg comes out horizontal or vertical, as Canvas::Segment requires, and points sharing a row
    // or column need no corner.
    static void Route(const Point& a, const Point& b, std::vector<Point>& out) {
        if (a.X != b.X && a.Y != b.Y) {
            if (Sideways(a.Leaves) && Sideways(b.Leaves)) {
                // Both ends want to be met horizontally, so the line changes rows halfway: from
                // (101, 60) to (199, 100) it bends at (150, 60) and (150, 100).
                const int mid = (a.X + b.X) / 2;
                out.push_back({mid, a.Y});
                out.push_back({mid, b.Y});
            } else if (Vertical(a.Leaves) && Vertical(b.Leaves)) {
                const int mid = (a.Y + b.Y) / 2;
                out.push_back({a.X, mid});
                out.push_back({b.X, mid});
            } else if (Vertical(b.Leaves) || Sideways(a.Leaves) ||
                       (!Sideways(b.Leaves) && !Vertical(a.Leaves))) {
                // One corner, horizontal leg first. This leaves an east or west side straight and
                // arrives straight at a north or south side; two free points also bend this way.
                out.push_back({b.X, a.Y});
            } else {
                // The opposite case: the vertical leg comes first, so a line from a dot still
                // enters a west side horizontally.
                out.push_back({a.X, b.Y});
            }
        }
        out.push_back(b);
    }

    bool PathStatement(const std::vector<Token>& tokens) {
        if (tokens.size() < 3) return Fail("a connection needs two points");
        std::vector<Point> given;
        for (std::size_t k = 1; k < tokens.size(); ++k) {
            Point p;
            if (tokens[k].Quoted || !Port(tokens[k].Text, p)) return false;
            given.push_back(p);
        }
        // The first point is put in by hand because Route adds only what follows it. Arrow and
        // line differ in nothing but the head.
        Path path{{given[0]}, tokens[0].Text == "arrow"};
        for (std::size_t k = 1; k < given.size(); ++k)
            Route(given[k - 1], given[k], path.Points);
        // Repeated points are dropped so that each leg has a length. DrawPath takes the direction
        // of the head from the last two points, which would be lost if they were equal.
        std::vector<Point> kept;
        for (const auto& p : path.Points)
            if (kept.empty() || p.X != kept.back().X || p.Y != kept.back().Y) kept.push_back(p);
        if (kept.size() < 2) return Fail("a connection of zero length");
        for (const auto& p : kept)
            if (!Inside(p.X - 1, p.Y - 1, p.X + 1, p.Y + 1, "connection")) return false;
        if (path.Head) {
            const Point& a = kept[kept.size() - 2];
            const Point& b = kept.back();
            // One of the two differences is zero, so the sum is the length of the leg. It must be
            // 14 pixels or more for the head and a bit of line. A bend halfway between ports 20
            // pixels apart leaves a last leg of 10 and is refused.
            if (std::abs(b.X - a.X) + std::abs(b.Y - a.Y) < HeadLength + 2)
                return Fail("last leg too short for a head");
        }
        path.Points = kept;
        paths.push_back(path);
        return true;
    }

    static void DrawPath(Canvas& canvas, const Path& path) {
        // A copy, because the last point is moved below and the scene stays as it was parsed.
        // PathStatement guarantees at least two points.
        std::vector<Point> p = path.Points;
        const Point tip = p.back();
        const Point& before = p[p.size() - 2];
        // The sign of each difference, -1, 0 or 1. The legs run along an axis, so exactly one of
        // dx and dy is not zero, as Head expects.
        const int dx = (tip.X > before.X) - (tip.X < before.X);
        const int dy = (tip.Y > before.Y) - (tip.Y < before.Y);
        // The last leg stops inside the head so that its square end does not show past the tip.
        if (path.Head) p.back() = {tip.X - dx * (HeadLength - 2), tip.Y - dy * (HeadLength - 2)};
        for (std::size_t k = 1; k < p.size(); ++k)
            canvas.Segment(p[k - 1].X, p[k - 1].Y, p[k].X, p[k].Y);
        if (path.Head) canvas.Head(tip.X, tip.Y, dx, dy);
    }

    int lineNumber = 0;
    // Pixels per cell; zero also means that no canvas statement has been accepted yet.
    int cell = 0;
    int width = 0;
    int height = 0;
    std::vector<Box> boxes;
    std::vector<Sum> sums;
    std::vector<Point> dots;
    std::vector<TextItem> texts;
    std::vector<Group> groups;
    std::vector<Path> paths;
    std::map<std::string, Shape> named;
};

// Overwrites bytes that already exist, lowest first, so out must be long enough beforehand. The
// value 40 in four bytes becomes 28 00 00 00 in hex.
void PutLittleEndian(std::string& out, std::size_t at, std::uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k)
        out[at + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

} // namespace

RenderResult Render(const std::string& description) {
    RenderResult result;
    // A new scene for each call, so nothing carries over from an earlier description. The picture
    // is set only when parsing succeeds.
    Scene scene;
    if (scene.Parse(description))
        result.Picture = scene.Draw();
    else
        result.Error = scene.error;
    return result;
}

std::string EncodeBmp(const Image& image) {
    constexpr std::size_t HeaderSize = 14 + 40;
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in
    // 16.
    const std::size_t stride = (static_cast<std::size_t>(image.Width) * 3 + 3) / 4 * 4;
    const std::size_t dataSize = stride * image.Height;
    // Filled with zeros, which leaves the row padding and the header fields not written below at
    // the value they need.
    std::string out(HeaderSize + dataSize, '\0');
    out[0] = 'B';
    out[1] = 'M';
    PutLittleEndian(out, 2, static_cast<std::uint32_t>(out.size()), 4);
    // The pixels begin right after both headers, at byte 54; the 40 that follows is the size of
    // the second header.
    PutLittleEndian(out, 10, HeaderSize, 4);
    PutLittleEndian(out, 14, 40, 4);
    PutLittleEndian(out, 18, static_cast<std::uint32_t>(image.Width), 4);
    PutLittleEndian(out, 22, static_cast<std::uint32_t>(image.Height), 4);
    PutLittleEndian(out, 26, 1, 2);  // planes
    PutLittleEndian(out, 28, 24, 2); // bits per pixel; compression 0 follows
    PutLittleEndian(out, 34, static_cast<std::uint32_t>(dataSize), 4);
    PutLittleEndian(out, 38, 2835, 4); // 72 dots per inch
    PutLittleEndian(out, 42, 2835, 4);
    for (int y = 0; y < image.Height; ++y) {
        // A positive height in the header means that rows are stored from the bottom up, so the
        // top row of the image goes last.
        std::size_t at = HeaderSize + stride * (image.Height - 1 - y);
        for (int x = 0; x < image.Width; ++x) {
            const std::uint32_t p = image.Pixel(x, y);
            // Colours are 0xRRGGBB and BMP wants blue first, so the lowest byte leads.
            out[at++] = static_cast<char>(p & 0xFF);
            out[at++] = static_cast<char>((p >> 8) & 0xFF);
            out[at++] = static_cast<char>((p >> 16) & 0xFF);
        }
    }
    return out;
}

namespace {
// Appends to the string, unlike its little-endian counterpart, which fills in a header laid out in
// advance.
void PutBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    // Taken after the length, because the checksum covers the type and the data but not the
    // length, and the length counts the data alone.
    const std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    // The pointer is fetched only after both appends, which may move the string's memory.
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
    PutBigEndian(
        out, static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(out.size() - start))));
}
} // namespace

std::string EncodePng(const Image& image) {
    std::vector<std::uint32_t> palette;
    std::unordered_map<std::uint32_t, std::size_t> index;
    // Collects the colours in order of appearance, each with its position. Drawings use flat
    // colours, so 256 are usually enough and a pixel then takes one byte instead of three.
    for (std::uint32_t p : image.Pixels) {
        if (index.emplace(p, palette.size()).second) palette.push_back(p);
        // The 257th colour settles that a palette will not do, so the rest need not be read. The
        // incomplete palette is not used afterwards.
        if (palette.size() > 256) break;
    }
    const bool indexed = palette.size() <= 256;
    const std::size_t width = static_cast<std::size_t>(image.Width);
    // Each row starts with a filter byte. A row of 600 pixels takes 601 bytes with a palette and
    // 1801 without.
    const std::size_t rowBytes = 1 + width * (indexed ? 1 : 3);
    std::string rows;
    rows.reserve(rowBytes * static_cast<std::size_t>(image.Height));
    for (int y = 0; y < image.Height; ++y) {
        rows.push_back('\0'); // filter: none
        for (int x = 0; x < image.Width; ++x) {
            const std::uint32_t p = image.Pixel(x, y);
            if (indexed) {
                rows.push_back(static_cast<char>(index.at(p)));
            } else {
                rows.push_back(static_cast<char>((p >> 16) & 0xFF));
                rows.push_back(static_cast<char>((p >> 8) & 0xFF));
                rows.push_back(static_cast<char>(p & 0xFF));
            }
        }
    }
    // compressBound gives the largest size the result can have. The variable is the capacity going
    // into compress2 and the true size coming out, so the string is cut to it afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("cannot deflate the picture");
    packed.resize(packedSize);

    std::string header;
    PutBigEndian(header, static_cast<std::uint32_t>(image.Width));
    PutBigEndian(header, static_cast<std::uint32_t>(image.Height));
    // Eight bits per sample, then colour type 3 for a palette or 2 for RGB; the zeros are the
    // compression, filter and interlace methods.
    header += std::string{8, static_cast<char>(indexed ? 3 : 2), 0, 0, 0};
    std::string out("\x89PNG\r\n\x1a\n", 8);
    PutChunk(out, "IHDR", header);
    // The palette must come before the image data. Its order is the one the positions were given
    // in, so byte n of a row selects entry n.
    if (indexed) {
        std::string colours;
        for (std::uint32_t p : palette) {
            colours.push_back(static_cast<char>((p >> 16) & 0xFF));
            colours.push_back(static_cast<char>((p >> 8) & 0xFF));
            colours.push_back(static_cast<char>(p & 0xFF));
        }
        PutChunk(out, "PLTE", colours);
    }
    PutChunk(out, "IDAT", packed);
    // The closing chunk has no data but still carries its length of zero and its checksum.
    PutChunk(out, "IEND", "");
    return out;
}

} // namespace diagram
