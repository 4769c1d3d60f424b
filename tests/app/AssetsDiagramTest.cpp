/*
 * Checks the diagram renderer by drawing short text descriptions and comparing single pixels,
 * encoded bytes and error messages with values worked out by hand. Coordinates in a description
 * count cells, and the third canvas number is the cell size in pixels, so expected positions are
 * cell times size. Render returns a picture together with an error text, and the picture then goes
 * to the BMP or PNG encoder. The encoders are also tested on images filled in directly, so those
 * checks don't depend on the drawing.
 */
#include "support/PngReader.h"
#include "tools/diagram/Diagram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using diagram::Ink;
using diagram::Paper;

namespace {

// A failed render is reported but doesn't end the test. The picture then has width 0, which is why
// the tests that read pixels from it assert its size first.
diagram::Image Draw(const std::string& description) {
    const diagram::RenderResult r = diagram::Render(description);
    EXPECT_EQ(r.Error, "");
    return r.Picture;
}

// Reads a little-endian number of up to four bytes, starting from its highest byte: 46 00 00 00 in
// hex gives 70. The cast to unsigned char keeps bytes of 80 hex and above from being
// sign-extended. The caller must make sure that at + size lies within the string.
std::uint32_t Field(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int k = size - 1; k >= 0; --k)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + k]);
    return v;
}

} // namespace

// A 4 by 3 cell box centred on (3, 2) cells of 10 pixels spans x 10..50 and y 5..35; its
// two-pixel border covers the coordinate and the pixel before it.
TEST(Diagram, BoxBorderAndFillWhereExpected) {
    const diagram::Image img = Draw("canvas 6 4 10\nbox b 3 2 4 3 \"\" fill 00FF00\n");
    ASSERT_EQ(img.Width, 60);
    ASSERT_EQ(img.Height, 40);
    // The first eight points cross the box along row 20, the next seven run down column 30, and
    // the last three test two corners and a pixel just outside. The left border at 10 covers 9 and
    // 10 and the right one at 50 covers 49 and 50, so the fill runs from 11 to 48.
    struct Case {
        int X, Y;
        std::uint32_t Colour;
    } cases[] = {
        {8, 20, Paper}, {9, 20, Ink},      {10, 20, Ink},   {11, 20, 0x00FF00}, {48, 20, 0x00FF00},
        {49, 20, Ink},  {50, 20, Ink},     {51, 20, Paper}, {30, 3, Paper},     {30, 4, Ink},
        {30, 5, Ink},   {30, 6, 0x00FF00}, {30, 34, Ink},   {30, 35, Ink},      {30, 36, Paper},
        {9, 4, Ink},    {50, 35, Ink},     {51, 36, Paper},
    };
    for (const auto& c : cases)
        EXPECT_EQ(img.Pixel(c.X, c.Y), c.Colour) << c.X << "," << c.Y;
}

TEST(Diagram, RendersTheSameBytesEveryTime) {
    const std::string source = "canvas 12 5 20\n"
                               "# comment\n"
                               "group 0.5 0.5 11.5 4.5 \"Loop\"\n"
                               "box a 3 2.5 3 2.6 \"PI|KVP\" fill DDEBFF\n"
                               "sum s 7 2.5 w+ s-\n"
                               "dot d 9 2.5\n"
                               "arrow a.e s.w\n"
                               "line s.e d\n"
                               "arrow d 9,4 s.s\n"
                               "text 10.5 2 \"vF\" bold\n";
    // Each encoding starts from a render of its own, so anything carried over from one render to
    // the next would show as a difference.
    const std::string first = diagram::EncodeBmp(Draw(source));
    const std::string second = diagram::EncodeBmp(Draw(source));
    EXPECT_EQ(first, second);
    EXPECT_EQ(diagram::EncodePng(Draw(source)), diagram::EncodePng(Draw(source)));
    // The canvas is 12 * 20 = 240 by 5 * 20 = 100 pixels. A row takes 720 bytes, already a
    // multiple of four, so no padding is added to the 54 header bytes and the pixels.
    EXPECT_EQ(first.size(), 54u + 240u * 3 * 100);
}

// "H" centred on (30, 20) at twice the glyph size: 10 by 14 pixels from (25, 13).
TEST(Diagram, TextUsesTheBitmapFont) {
    const diagram::Image img = Draw("canvas 6 4 10\ntext 3 2 \"H\"\n");
    ASSERT_EQ(img.Width, 60);
    for (int y = 13; y < 27; ++y) {
        EXPECT_EQ(img.Pixel(25, y), Ink) << y;
        EXPECT_EQ(img.Pixel(34, y), Ink) << y;
        // The crossbar is the fourth of seven glyph rows; doubled, it starts at 13 + 3 * 2 = 19
        // and covers 19 and 20.
        EXPECT_EQ(img.Pixel(29, y), y == 19 || y == 20 ? Ink : Paper) << y;
    }
    // The four pixels just outside the glyph, left, right, above and below, pin its size and
    // position.
    EXPECT_EQ(img.Pixel(24, 20), Paper);
    EXPECT_EQ(img.Pixel(35, 20), Paper);
    EXPECT_EQ(img.Pixel(29, 12), Paper);
    EXPECT_EQ(img.Pixel(29, 27), Paper);
}

// From a box's east side to a junction's south side the route runs across, then up, and the
// head ends just below the circle.
TEST(Diagram, ArrowTurnsOnceAndEndsWithAHead) {
    const diagram::Image img = Draw("canvas 10 6 20\n"
                                    "box a 2 4 2 1 \"\"\n"
                                    "sum s 7 2\n"
                                    "arrow a.e s.s\n");
    ASSERT_EQ(img.Width, 200);
    // Box a spans x 20..60 at y 80; s is centred on (140, 40) with radius 12.
    EXPECT_EQ(img.Pixel(100, 79), Ink);
    EXPECT_EQ(img.Pixel(100, 80), Ink);
    EXPECT_EQ(img.Pixel(100, 81), Paper);
    // Row 70 lies below the base of the head, so only the two columns of the shaft are inked.
    EXPECT_EQ(img.Pixel(139, 70), Ink);
    EXPECT_EQ(img.Pixel(140, 70), Ink);
    EXPECT_EQ(img.Pixel(141, 70), Paper);
    EXPECT_EQ(img.Pixel(140, 80), Ink); // the corner
    EXPECT_EQ(img.Pixel(141, 81), Paper);
    // The head widens by a pixel each side every two rows below its tip at y 53, one pixel
    // outside the ring.
    EXPECT_EQ(img.Pixel(143, 60), Ink);
    EXPECT_EQ(img.Pixel(144, 60), Paper);
    // The shaft covers columns 139 and 140. Row 60 is seven rows below the tip, which gives 7 / 2
    // = 3 extra pixels on each side, so the head spans 136 to 143.
    EXPECT_EQ(img.Pixel(136, 60), Ink);
    EXPECT_EQ(img.Pixel(135, 60), Paper);
    EXPECT_EQ(img.Pixel(140, 53), Ink);
    EXPECT_EQ(img.Pixel(140, 52), Ink); // ring
    EXPECT_EQ(img.Pixel(140, 40), Paper);
}

TEST(Diagram, EncodesBottomUpBgrRowsPaddedToFourBytes) {
    diagram::Image img;
    img.Width = 2;
    img.Height = 2;
    // Pixels are listed from the top row down, as 0xRRGGBB.
    img.Pixels = {0x112233, 0x445566, 0x778899, 0xAABBCC};
    const std::string bmp = diagram::EncodeBmp(img);
    // Two pixels take six bytes, padded to eight, so two rows add 16 bytes to the header and the
    // file has 70.
    ASSERT_EQ(bmp.size(), 54u + 2 * 8);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(Field(bmp, 2, 4), 70u);
    EXPECT_EQ(Field(bmp, 10, 4), 54u);
    EXPECT_EQ(Field(bmp, 18, 4), 2u);
    EXPECT_EQ(Field(bmp, 22, 4), 2u);
    EXPECT_EQ(Field(bmp, 28, 2), 24u);
    EXPECT_EQ(Field(bmp, 34, 4), 16u);
    const std::string rows = bmp.substr(54);
    // The bottom row comes first, and 0x778899 is stored as 99 88 77. The explicit length is
    // needed because the string would otherwise end at the first zero of the padding.
    EXPECT_EQ(rows, std::string("\x99\x88\x77\xCC\xBB\xAA\0\0"
                                "\x33\x22\x11\x66\x55\x44\0\0",
                                16));
}

// Up to 256 colours the PNG is indexed, its palette in the order of first appearance; beyond
// that RGB. Either way it reads back as the same pixels.
TEST(Diagram, EncodesPngThatReadsBackAsTheSamePixels) {
    // 256 and 257 colours sit on either side of the palette limit; the last case is a wide picture
    // of a single colour.
    struct Case {
        int Width, Height;
        std::uint32_t Colours;
        int ColourType;
    } cases[] = {{2, 2, 4, 3}, {16, 16, 256, 3}, {17, 16, 257, 2}, {300, 1, 1, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Colours);
        diagram::Image img;
        img.Width = c.Width;
        img.Height = c.Height;
        // Different remainders give different colours, so the picture holds exactly Colours of
        // them provided it has at least that many pixels: 17 by 16 makes 272, enough for 257. The
        // largest value, 256 * 0x103 = 0x10300, still fits in 24 bits.
        for (int k = 0; k < c.Width * c.Height; ++k)
            img.Pixels.push_back((static_cast<std::uint32_t>(k) % c.Colours) * 0x000103u);
        const PngPicture png = ReadPng(diagram::EncodePng(img));
        ASSERT_EQ(png.Error, "");
        EXPECT_EQ(png.Width, c.Width);
        EXPECT_EQ(png.Height, c.Height);
        EXPECT_EQ(png.ColourType, c.ColourType);
        EXPECT_EQ(png.Palette, c.ColourType == 3 ? c.Colours : 0u);
        const std::vector<std::string> chunks =
            c.ColourType == 3 ? std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}
                              : std::vector<std::string>{"IHDR", "IDAT", "IEND"};
        EXPECT_EQ(png.Chunks, chunks);
        // Compared inside EXPECT_TRUE, so a failure doesn't print both pixel lists.
        EXPECT_TRUE(png.Pixels == img.Pixels);
    }
}

TEST(Diagram, ReportsTheLineOfAnError) {
    // Lines count from 1, including the canvas line; an empty source has no line to blame and
    // reports 0. The box at 4.8 with width 1 fails because its right side reaches 5.3 on a canvas
    // 5 cells wide.
    struct Case {
        const char* Source;
        const char* Error;
    } cases[] = {
        {"", "line 0: no canvas statement"},
        {"box a 1 1 1 1 \"\"\n", "line 1: canvas must come first"},
        {"canvas 5 5 20\ncanvas 5 5 20\n", "line 2: second canvas"},
        {"canvas 5 5 20\nwheel 1 2\n", "line 2: unknown statement: wheel"},
        {"canvas 5 5 20\nbox a 2 x 1 1 \"\"\n", "line 2: not a number: x"},
        {"canvas 5 5 20\ndot d 1e12 1\n", "line 2: not a number: 1e12"},
        {"canvas 5 5 20\ntext 1 1 \"open\n", "line 2: unterminated text"},
        {"canvas 5 5 20\nbox a 2 2 1 1 \"too wide\"\n", "line 2: text does not fit box a"},
        {"canvas 5 5 20\nbox a 4.8 2 1 1 \"\"\n", "line 2: box a leaves the canvas"},
        {"canvas 5 5 20\nbox a 2 2 2 2 \"\" fill red\n", "line 2: fill RRGGBB expected"},
        {"canvas 5 5 20\ndot d 1 1\ndot d 2 2\n", "line 3: name used twice: d"},
        {"canvas 5 5 20\ndot d 1 1\narrow d e\n", "line 3: unknown name: e"},
        {"canvas 5 5 20\nsum s 2 2 x+\n", "line 2: sign such as w+ or s- expected: x+"},
        {"canvas 5 5 20\nbox a 2 2 2 2 \"\"\narrow a 4,2\n",
         "line 3: side n, e, s or w expected: a"},
        {"canvas 5 5 20\ndot d 1 1\narrow d 1.2,1\n", "line 3: last leg too short for a head"},
        {"canvas 5 5 20\ntext 0 1 \"wide\"\n", "line 2: text \"wide\" leaves the canvas"},
    };
    for (const auto& c : cases) {
        const diagram::RenderResult r = diagram::Render(c.Source);
        EXPECT_EQ(r.Error, c.Error) << c.Source;
        // An error yields no partial picture, even when the canvas statement before it was valid.
        EXPECT_EQ(r.Picture.Width, 0) << c.Source;
    }
}
