#include "platform/Picture.h"

#include <algorithm>
#include <utility>

namespace platform {

void Picture::AddPlot(Canvas*& plot, int left, int top, Colour background) {
    if (!plot || plot->Width() <= 0 || plot->Height() <= 0) return;
    PicturePart part;
    part.Left = left;
    part.Top = top;
    part.Width = plot->Width();
    part.Height = plot->Height();
    part.Background = background;
    part.Plot = &plot;
    Parts.push_back(std::move(part));
}

void Picture::AddStrip(int left, int top, int width, int height,
                       std::function<void(Canvas&)> draw) {
    if (width <= 0 || height <= 0) return;
    PicturePart part;
    part.Left = left;
    part.Top = top;
    part.Width = width;
    part.Height = height;
    part.Background = Background;
    part.Draw = std::move(draw);
    Parts.push_back(std::move(part));
}

void Picture::Fit(int width) {
    Width = 0;
    Height = 0;
    for (const PicturePart& p : Parts) {
        Width = std::max(Width, p.Left + p.Width);
        Height = std::max(Height, p.Top + p.Height);
    }
    if (width > 0) Width = width;
}

namespace {
// Puts the window's own canvases back however the redraw ends.
class Swapped {
public:
    ~Swapped() {
        for (auto& [slot, own] : slots)
            *slot = own;
    }
    void Swap(Canvas** slot, Canvas& with) {
        slots.emplace_back(slot, *slot);
        *slot = &with;
    }

private:
    std::vector<std::pair<Canvas**, Canvas*>> slots;
};
} // namespace

void RenderPicture(const Picture& picture, PictureSurface& surface) {
    surface.Begin(picture.Width, picture.Height, picture.Background);
    Swapped swapped;
    const Canvas* metrics = nullptr;
    for (const PicturePart& p : picture.Parts)
        if (p.Plot && *p.Plot) {
            metrics = *p.Plot;
            break;
        }
    for (const PicturePart& p : picture.Parts) {
        if (p.Plot) {
            if (!*p.Plot) continue;
            Canvas& c = surface.Part(p, *p.Plot);
            swapped.Swap(p.Plot, c);
        } else if (p.Draw) {
            p.Draw(surface.Part(p, metrics));
        }
    }
    if (picture.Redraw) picture.Redraw();
}

} // namespace platform
