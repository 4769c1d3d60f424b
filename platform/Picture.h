#pragma once
// A window's plots put together as one picture: where each plot or strip goes, and how to draw
// them again on canvases of the picture's own (a vector document, an image the desktop
// encodes or puts on the clipboard). The window's drawing code itself does the drawing: the
// canvases it draws on are swapped for the picture's while it redraws, so the picture shows
// what the screen shows and every later addition to the plots comes along.

#include "platform/Canvas.h"

#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace platform {

struct PicturePart {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    Colour Background = White;
    // A plot: where the window keeps the canvas it draws that plot on. Null for a strip.
    Canvas** Plot = nullptr;
    // A strip draws itself (a line of scale text, an axis strip's labels).
    std::function<void(Canvas&)> Draw;
};

struct Picture {
    int Width = 0;
    int Height = 0;
    Colour Background = White;
    std::vector<PicturePart> Parts;
    // Draws every plot on the canvas each holds at the time.
    std::function<void()> Redraw;

    // A plot part the size of the canvas it is drawn on now; nothing for a plot without one.
    void AddPlot(Canvas*& plot, int left, int top, Colour background);
    void AddStrip(int left, int top, int width, int height, std::function<void(Canvas&)> draw);
    // Width and Height just enough for every part; a width given cuts off what lies beyond it
    // (a strip longer than its plot, as the window's edge cuts it).
    void Fit(int width = 0);
};

// Where a picture is drawn: a canvas for each part, blank in its background, that stays valid
// until the surface is done with.
class PictureSurface {
public:
    virtual ~PictureSurface() = default;
    virtual void Begin(int width, int height, Colour background) = 0;
    // metrics is the canvas the part was drawn on (text sizes come from it), or null.
    virtual Canvas& Part(const PicturePart& part, const Canvas* metrics) = 0;
};

// Draws the picture's parts on the surface, the plots through the picture's Redraw; every plot
// has its own canvas back afterwards, whatever the drawing did.
void RenderPicture(const Picture& picture, PictureSurface& surface);

// The file a picture named NAME.bmp is read from: NAME.png beside it when that exists (the
// pictures ship as PNG), else the name as given.
std::string PictureFileFor(const std::string& path);

// Width and height of a PNG or Windows bitmap from its header; false when the file is neither,
// or its size is not plausible.
bool PictureFileSize(std::istream& file, int& width, int& height);

} // namespace platform
