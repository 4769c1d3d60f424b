/*
 * Draws small shapes on a raster canvas and checks the result by counting colours or reading
 * single pixels, so each drawing rule is held to exact numbers.
 */
#include "platform/Canvas.h"

#include <gtest/gtest.h>

using platform::RasterCanvas;

TEST(RasterCanvas, LinesExcludeTheirEndPoint) {
    RasterCanvas c(10, 10);
    c.PenColour = 0x0000FF;
    c.MoveTo(1, 1);
    c.LineTo(5, 1);
    // Columns 1 to 4 are painted. The pen still moves to (5, 1), so the next line starts by
    // painting that corner.
    EXPECT_EQ(c.CountColour(0x0000FF, 0, 0, 10, 10), 4);
    EXPECT_EQ(c.Pixel(5, 1), platform::White);
    c.LineTo(5, 5);
    EXPECT_EQ(c.Pixel(5, 1), 0x0000FF);
    EXPECT_EQ(c.Pixel(5, 4), 0x0000FF);
    EXPECT_EQ(c.Pixel(5, 5), platform::White);
}

TEST(RasterCanvas, XorDrawnTwiceRestores) {
    RasterCanvas c(8, 8, 0x123456);
    c.Mode = platform::PenMode::Xor;
    c.PenColour = 0x808080;
    c.MoveTo(0, 3);
    c.LineTo(8, 3);
    EXPECT_EQ(c.Pixel(2, 3), 0x123456u ^ 0x808080u);
    c.MoveTo(0, 3);
    c.LineTo(8, 3);
    // The same XOR applied twice cancels out, leaving all 8 * 8 pixels at the background.
    EXPECT_EQ(c.CountColour(0x123456, 0, 0, 8, 8), 64);
}

TEST(RasterCanvas, RectangleOutlineAndFill) {
    RasterCanvas c(6, 6);
    c.PenColour = 0xC0C0C0;
    c.BrushColour = 0x00FF00;
    c.Rectangle(0, 0, 6, 6);
    // The border takes 6 * 6 - 4 * 4 = 20 pixels and the fill the inner 16.
    EXPECT_EQ(c.CountColour(0xC0C0C0, 0, 0, 6, 6), 20);
    EXPECT_EQ(c.CountColour(0x00FF00, 0, 0, 6, 6), 16);
}

TEST(RasterCanvas, DottedPenSkipsEveryOtherPixel) {
    RasterCanvas c(10, 3);
    c.Style = platform::PenStyle::Dot;
    c.MoveTo(0, 1);
    c.LineTo(10, 1);
    EXPECT_EQ(c.CountColour(platform::Black, 0, 0, 10, 3), 5);
    EXPECT_EQ(c.Pixel(0, 1), platform::Black);
    EXPECT_EQ(c.Pixel(1, 1), platform::White);
}
