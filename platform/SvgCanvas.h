#pragma once
// A vector canvas: what the plots draw becomes SVG elements, lines as lines (a run of joined
// solid lines as one polyline) with their dash pattern, rectangles as rectangles, text as
// text, at the pixel places a raster canvas would give them. SvgPicture puts the parts of a
// picture in one document.

#include "platform/Picture.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class SvgCanvas : public Canvas {
public:
    // Draws into a width x height area placed at (left, top) of the document; text sizes are
    // metrics' when given (the plot's screen canvas), else a raster canvas's fixed cell.
    SvgCanvas(int width, int height, int left = 0, int top = 0, const Canvas* metrics = nullptr);

    int Width() const override { return width; }
    int Height() const override { return height; }
    void Rectangle(int left, int top, int right, int bottom) override;
    void FillRect(int left, int top, int right, int bottom) override;
    void TextOut(int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) const override;
    int TextHeight(const std::string& text) const override;

    // The elements drawn so far, one a line.
    const std::string& Elements();

protected:
    void Line(int x0, int y0, int x1, int y1) override;

private:
    struct Point {
        int X, Y;
    };
    void Flush();
    void WriteLine(Point from, Point to);

    int width, height, left, top;
    const Canvas* metrics;
    std::string out;
    // Runs of joined solid lines not yet written, with the pen each is drawn with. Curves
    // drawn a segment of each in turn (gain and phase on one plot) each keep their own.
    struct Run {
        std::vector<Point> Points;
        Colour Pen;
        int Width;
    };
    void WriteRun(const Run& run);
    std::vector<Run> runs;
};

class SvgPicture : public PictureSurface {
public:
    void Begin(int width, int height, Colour background) override;
    Canvas& Part(const PicturePart& part, const Canvas* metrics) override;
    // The whole document.
    std::string Document();

private:
    struct Placed {
        PicturePart Where;
        std::unique_ptr<SvgCanvas> Canvas;
    };
    int width = 0, height = 0;
    Colour background = White;
    std::vector<Placed> parts;
};

// A picture as an SVG document.
std::string SvgDocument(const Picture& picture);

// "#rrggbb" of a plot colour.
std::string SvgColour(Colour c);

} // namespace platform
