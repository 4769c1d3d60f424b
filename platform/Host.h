#pragma once
// What the engine's windows need of the desktop beyond their own controls: the screen, the
// local date and time texts, the executable's folder, the file dialogs and modal boxes. A
// replaceable object answers, like the message sink: the toolkit's, a headless default, or a
// test's script.

#include "platform/Form.h"

#include <string>
#include <typeinfo>
#include <vector>

namespace platform {

struct Picture;

// A window's place on the screen, its frame included.
struct ScreenRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// An open or save dialog's settings; on OK the dialog leaves the chosen path in FileName.
struct FileDialog {
    std::string Description;
    std::string Pattern;
    std::string DefaultExt;
    std::string InitialDir;
    std::string FileName;
};

class Host {
public:
    virtual ~Host() = default;
    virtual int ScreenWidth() const { return 1024; }
    virtual int ScreenHeight() const { return 768; }
    // The windows on the screen now, but the one showing except: what a window about to open
    // should not cover. Headless nothing is on a screen.
    virtual std::vector<ScreenRect> ShownWindows(const Form* /*except*/) const { return {}; }
    // The platform's short local formats; headless, the C locale's.
    virtual std::string ShortDate() const;
    virtual std::string ShortTime() const;
    // Without a trailing separator.
    virtual std::string ExecutableFolder() const;
    // True when the user chose a file; headless there is nobody to choose.
    virtual bool RunOpenDialog(FileDialog&) { return false; }
    virtual bool RunSaveDialog(FileDialog&) { return false; }
    // The user's preferences, kept between sessions by the desktop and never in a workbench
    // file; headless nothing is kept and every key reads empty.
    virtual std::string ReadSetting(const std::string& /*key*/) const { return {}; }
    virtual void WriteSetting(const std::string& /*key*/, const std::string& /*value*/) {}
    // A picture's pixels as the bytes of a PNG file; empty where no image can be made
    // (headless).
    virtual std::string PicturePng(const Picture&) { return {}; }
    // Puts the picture on the clipboard as an image; headless there is no clipboard.
    virtual void CopyPicture(const Picture&) {}
    // The one modal path: shows a form modally and returns once it is hidden again.
    virtual void ShowModal(Form&) {}
    // An engine window came into being: owner is the object of class kind whose Window is
    // form, complete with its controls. The toolkit builds the window it shows the form in.
    virtual void FormCreated(Form&, const std::type_info& /*kind*/, void* /*owner*/) {}
    // The form is being destroyed (its owner's controls may already be gone).
    virtual void FormDestroyed(Form&) {}
};

// The host in effect on the calling thread; a headless default until someone installs another.
// Not owned. A bench is created, run and destroyed on one thread, so it sees one host.
Host& CurrentHost();
// Installs a host for the calling thread and returns the previous one (null restores the
// default).
Host* SetHost(Host* host);

// Tells the host in effect of owner's window (owner.Window); the form tells it again when it
// goes. Call once the owner is complete.
template <class T> void AnnounceForm(T& owner) {
    if (owner.Window.Announced) return;
    owner.Window.Announced = true;
    CurrentHost().FormCreated(owner.Window, typeid(T), &owner);
}

} // namespace platform
