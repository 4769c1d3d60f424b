#include "app/ZvSmallWindows.h"

#include "app/ZvVersion.h"
#include "platform/Host.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

namespace {
const char* const WebSiteInvitation = "Visit our web site for more about the book and its models";

std::int32_t LittleEndian(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    if (bytes == 2) return static_cast<std::int16_t>(v);
    return static_cast<std::int32_t>(v);
}

// Width and height of a bitmap file, from its header; false when it is not one we can read.
bool BitmapSize(std::istream& file, int& width, int& height) {
    unsigned char header[26] = {};
    if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    if (header[0] != 'B' || header[1] != 'M') return false;
    bool core = LittleEndian(header + 14, 4) == 12;
    std::int32_t w = LittleEndian(header + 18, core ? 2 : 4);
    std::int32_t h = LittleEndian(header + (core ? 20 : 22), core ? 2 : 4);
    // A negative height marks a top-down bitmap.
    if (h < 0 && h != INT32_MIN) h = -h;
    constexpr std::int32_t limit = 1 << 16;
    if (w <= 0 || h <= 0 || w > limit || h > limit) return false;
    width = w;
    height = h;
    return true;
}
} // namespace

void CentreOnScreen(platform::Form& form, int width, int height) {
    const platform::Host& host = platform::CurrentHost();
    form.SetBounds((host.ScreenWidth() - width) / 2, (host.ScreenHeight() - height) / 2, width,
                   height + form.FrameHeight);
}

bool TZvModelDisplayF::LoadPicture(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    layout = ZvDiagramLayout();
    PBDiagram.SetVisible(false);
    IModelBMP.SetVisible(true);
    IModelBMP.Load(path);
    int width = 0;
    int height = 0;
    // A picture we cannot measure is left to the toolkit at the window's present size.
    if (BitmapSize(file, width, height)) Window.SetSize(width, height + Window.FrameHeight);
    return true;
}

void TZvModelDisplayF::ShowDiagram(const std::vector<ZvDiagramPart>& parts) {
    // Laid out in the metrics of the canvas it is drawn on, or the headless cell without one.
    const platform::RasterCanvas cells(1, 1);
    const platform::Canvas* metrics = PBDiagram.Canvas;
    if (!metrics) metrics = &cells;
    layout = LayOutDiagram(parts, *metrics);
    IModelBMP.SetVisible(false);
    PBDiagram.SetVisible(true);
    const platform::Host& host = platform::CurrentHost();
    // A diagram wider than the screen scrolls: room for the scroll bar under it.
    const bool scrolls = layout.Width > host.ScreenWidth();
    Window.SetSize(
        std::min(layout.Width, host.ScreenWidth()),
        std::min(layout.Height + (scrolls ? ScrollBarRoom : 0), host.ScreenHeight() * 3 / 4) +
            Window.FrameHeight);
    if (DiagramSized) DiagramSized(layout.Width, layout.Height);
    RedrawDiagram();
}

void TZvModelDisplayF::RedrawDiagram() {
    if (PBDiagram.Canvas && PBDiagram.Visible) DrawDiagram(layout, *PBDiagram.Canvas);
}

TZvModelDisplayTextF::TZvModelDisplayTextF() {
    Window.Caption = "About this model...";
    Window.SetSize(DesignWidth, DesignHeight);
}

namespace {
std::vector<std::string> LinesOf(std::istream& text) {
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        lines.push_back(std::move(line));
    }
    return lines;
}
} // namespace

bool TZvModelDisplayTextF::LoadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    MModelTXT.SetLines(LinesOf(file));
    return true;
}

void TZvModelDisplayTextF::SetText(const std::string& text) {
    std::istringstream lines(text);
    MModelTXT.SetLines(LinesOf(lines));
}

TZvSplashF::TZvSplashF() {
    Window.StayOnTop = true;
    LWebSite.Caption = WebSiteInvitation;
    CentreOnScreen(Window, DesignClientWidth, DesignClientHeight);
}

TZvAboutBoxF::TZvAboutBoxF() {
    Window.Caption = "About";
    LWebSite.Caption = WebSiteInvitation;
    LVersion.Caption = std::string("Version: ") + ZvVersion + " (Jul 29 2000)";
    BOK.Caption = "OK";
    BOK.OnClick = [this] { BOKClick(); };
    CentreOnScreen(Window, DesignClientWidth, DesignClientHeight);
}

void TZvAboutBoxF::BOKClick() {
    Window.Hide();
}
