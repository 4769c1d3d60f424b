#pragma once
// The small windows the main window fills and shows: the model picture and description, the
// splash window and the about box. They carry little logic of their own.

#include "app/ZvModelDiagram.h"
#include "platform/Controls.h"
#include "platform/Form.h"

#include <functional>
#include <string>
#include <vector>

// Places a form of the given size in the middle of the screen.
void CentreOnScreen(platform::Form& form, int width, int height);

class TZvModelDisplayF {
public:
    static constexpr int ScrollBarRoom = 20;

    TZvModelDisplayF() { PBDiagram.Visible = false; }
    // Loads the picture and sizes the client area to it; false when the file cannot be read.
    bool LoadPicture(const std::string& path);
    // Shows the parts as a block diagram instead of a picture, the window sized to it within
    // the screen.
    void ShowDiagram(const std::vector<ZvDiagramPart>& parts);
    // Draws the diagram again on PBDiagram's canvas (the toolkit calls it after a resize).
    void RedrawDiagram();
    const ZvDiagramLayout& Diagram() const { return layout; }

    platform::Form Window;
    platform::Image IModelBMP;
    // Shown instead of the picture while a diagram is.
    platform::PaintBox PBDiagram;
    // The diagram's size, for a toolkit that scrolls a diagram larger than the window.
    std::function<void(int width, int height)> DiagramSized;
    // It has a place of its own: it was shown once, beside the main window.
    bool Placed = false;

private:
    ZvDiagramLayout layout;
};

class TZvModelDisplayTextF {
public:
    static constexpr int DesignWidth = 544;
    static constexpr int DesignHeight = 375;

    TZvModelDisplayTextF();
    // Replaces the memo's lines by the file's, without line ends; false when it cannot be read.
    bool LoadText(const std::string& path);
    // The same from text held in memory.
    void SetText(const std::string& text);

    platform::Form Window;
    // Read-only, with a vertical scroll bar.
    platform::Memo MModelTXT;
    // It has a place of its own: it was shown once, beside the main window.
    bool Placed = false;
};

class TZvSplashF {
public:
    static constexpr int DesignClientWidth = 414;
    static constexpr int DesignClientHeight = 238;

    TZvSplashF();

    platform::Form Window;
    platform::Image ISplash;
    platform::Label LWebSite;
};

class TZvAboutBoxF {
public:
    static constexpr int DesignClientWidth = 415;
    static constexpr int DesignClientHeight = 237;

    TZvAboutBoxF();
    // The default button: closes the box.
    void BOKClick();

    platform::Form Window;
    platform::Image IAbout;
    platform::Label LWebSite;
    platform::Label LVersion;
    platform::Button BOK;
};
