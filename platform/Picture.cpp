/*
 * Gathers plots and strips into a picture, draws them on a surface's canvases, and reads image
 * sizes from file headers. Parts are added first and Fit is called after them, since it measures
 * just the parts present; RenderPicture hands that size to the surface. A plot is known by the
 * address of the window's canvas pointer, which is redirected during the redraw and then restored.
 */
#include "platform/Picture.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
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
    // Keeps the address of the caller's pointer, not the canvas, so that pointer must stay where
    // it is until the picture has been rendered.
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
    // Copied now: a later change of the picture's Background does not reach this strip.
    part.Background = Background;
    part.Draw = std::move(draw);
    Parts.push_back(std::move(part));
}

void Picture::Fit(int width) {
    // Measured afresh on each call. Parts at Left 0, Width 300 and Left 280, Width 50 give 330;
    // Fit(320) makes that 320 and leaves Height as measured.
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
        // Recorded before the slot changes, so if the vector cannot grow the window still has its
        // canvas.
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
    // Found before any swap, so strips take text sizes from a window canvas, not from the
    // surface's.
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
            // Strips draw at once; plots are only redirected here and wait for Redraw.
            p.Draw(surface.Part(p, metrics));
        }
    }
    if (picture.Redraw) picture.Redraw();
}

namespace {
std::int32_t LittleEndian(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    // The narrow cast carries the sign: bytes FF FF make 65535, then -1.
    if (bytes == 2) return static_cast<std::int16_t>(v);
    return static_cast<std::int32_t>(v);
}

std::uint32_t BigEndian(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           p[3];
}

bool Plausible(std::int64_t width, std::int64_t height) {
    constexpr std::int64_t limit = 1 << 16;
    return width > 0 && height > 0 && width <= limit && height <= limit;
}
} // namespace

std::string PictureFileFor(const std::string& path) {
    const std::filesystem::path asked(path);
    if (asked.extension() != ".bmp") return path;
    std::filesystem::path png = asked;
    png.replace_extension(".png");
    std::error_code error;
    // With the error code overload, a failed lookup counts as no PNG instead of throwing.
    return std::filesystem::is_regular_file(png, error) ? png.string() : path;
}

bool PictureFileSize(std::istream& file, int& width, int& height) {
    // Enough for a PNG's signature and IHDR, and for a bitmap's file and info headers.
    unsigned char header[26] = {};
    if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    std::int64_t w = 0;
    std::int64_t h = 0;
    if (std::memcmp(header, "\x89PNG\r\n\x1a\n", 8) == 0) {
        // The first chunk's type follows the 8-byte signature and 4-byte length; width and height
        // come next, at 16 and 20.
        if (std::memcmp(header + 12, "IHDR", 4) != 0) return false;
        w = BigEndian(header + 16);
        h = BigEndian(header + 20);
    } else if (header[0] == 'B' && header[1] == 'M') {
        // An info header of 12 bytes stores 16-bit sizes at 18 and 20; others are read as 32-bit
        // at 18 and 22.
        const bool core = LittleEndian(header + 14, 4) == 12;
        w = LittleEndian(header + 18, core ? 2 : 4);
        h = LittleEndian(header + (core ? 20 : 22), core ? 2 : 4);
        // A negative height marks a top-down bitmap.
        if (h < 0 && h != INT32_MIN) h = -h;
    } else {
        return false;
    }
    // Rejects zero, negative and above 65536 before the outputs are touched, so the casts to int
    // lose nothing.
    if (!Plausible(w, h)) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

} // namespace platform
