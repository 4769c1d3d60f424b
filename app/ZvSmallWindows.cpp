/*
 * Fills and sizes the small windows. The model display switches between a picture and a block
 * diagram, with one of the two controls visible after each successful call; the stored layout
 * links ShowDiagram to later redraws. The text window takes its lines from a file or a string
 * through one splitter. The splash and about windows set their captions and centre themselves when
 * constructed.
 */
#include "app/ZvSmallWindows.h"

#include "app/ZvVersion.h"
#include "platform/Host.h"
#include "platform/Picture.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

namespace {
const char* const WebSiteInvitation = "Visit our web site for more about the book and its models";
} // namespace

void CentreOnScreen(platform::Form& form, int width, int height) {
    const platform::Host& host = platform::CurrentHost();
    // The frame is added to the height but not counted in the centring: 414 by 238 on a 1024 by
    // 768 screen goes to 305, 265.
    form.SetBounds((host.ScreenWidth() - width) / 2, (host.ScreenHeight() - height) / 2, width,
                   height + form.FrameHeight);
}

bool TZvModelDisplayF::LoadPicture(const std::string& path) {
    const std::string found = platform::PictureFileFor(path);
    std::ifstream file(found, std::ios::binary);
    // Checked before anything changes, so a failed load leaves the present picture or diagram
    // showing.
    if (!file) return false;
    // Drops the old diagram, so Diagram() doesn't report one while a picture is shown.
    layout = ZvDiagramLayout();
    PBDiagram.SetVisible(false);
    IModelBMP.SetVisible(true);
    IModelBMP.Load(found);
    int width = 0;
    int height = 0;
    // A picture we cannot measure is left to the toolkit at the window's present size.
    if (platform::PictureFileSize(file, width, height))
        Window.SetSize(width, height + Window.FrameHeight);
    return true;
}

void TZvModelDisplayF::ShowDiagram(const std::vector<ZvDiagramPart>& parts) {
    // Laid out in the metrics of the canvas it is drawn on, or the headless cell without one.
    const platform::RasterCanvas cells(1, 1);
    const platform::Canvas* metrics = PBDiagram.Canvas;
    if (!metrics) metrics = &cells;
    // Stored before the window is resized, because a redraw after the resize draws from this
    // layout.
    layout = LayOutDiagram(parts, *metrics);
    IModelBMP.SetVisible(false);
    PBDiagram.SetVisible(true);
    const platform::Host& host = platform::CurrentHost();
    // A diagram wider than the screen scrolls: room for the scroll bar under it.
    const bool scrolls = layout.Width > host.ScreenWidth();
    // On a 1024 by 768 screen a 1200 by 300 diagram gets a client area of 1024 by 320; the height
    // is capped at 576, three quarters of the screen.
    Window.SetSize(
        std::min(layout.Width, host.ScreenWidth()),
        std::min(layout.Height + (scrolls ? ScrollBarRoom : 0), host.ScreenHeight() * 3 / 4) +
            Window.FrameHeight);
    if (DiagramSized) DiagramSized(layout.Width, layout.Height);
    RedrawDiagram();
}

void TZvModelDisplayF::RedrawDiagram() {
    // Does nothing without a canvas or while the picture is shown.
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
        // The files are opened in binary, so carriage returns arrive here; all are removed, not
        // just those at line ends. Empty lines are kept.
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
    // The handler holds this box's address, so the box must not move while the button can be
    // clicked.
    BOK.OnClick = [this] { BOKClick(); };
    CentreOnScreen(Window, DesignClientWidth, DesignClientHeight);
}

void TZvAboutBoxF::BOKClick() {
    Window.Hide();
}
