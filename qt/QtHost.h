#pragma once
// The desktop as the engine's windows see it: the primary screen, the system locale's short
// date and time (the one place the desktop locale is used), the executable's folder, the
// user's settings, the file dialogs, and the one lifecycle of every engine window: when the
// engine announces a form, the host builds its widget with the builder registered for the
// form's owner class; when the form goes, so does the widget. ShowModal shows a form's widget
// modally until the form hides.

#include "platform/Host.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <typeindex>
#include <typeinfo>
#include <vector>

class QtHost : public platform::Host {
public:
    // Builds the widget for an owner of some engine class; parent is the main window (may be
    // null). The widget binds owner.Window itself.
    using Builder = std::function<QWidget*(void* owner, QWidget* parent)>;

    // Registers the application's windows (QtWorkbenchWindows.cpp).
    QtHost();
    ~QtHost() override;
    QtHost(const QtHost&) = delete;
    QtHost& operator=(const QtHost&) = delete;

    int ScreenWidth() const override;
    int ScreenHeight() const override;
    std::vector<platform::ScreenRect> ShownWindows(const platform::Form* except) const override;
    std::string ShortDate() const override;
    std::string ShortTime() const override;
    std::string ExecutableFolder() const override;
    // QSettings of the application (organization and application name as main() sets them).
    std::string ReadSetting(const std::string& key) const override;
    void WriteSetting(const std::string& key, const std::string& value) override;
    bool RunOpenDialog(platform::FileDialog& dialog) override;
    bool RunSaveDialog(platform::FileDialog& dialog) override;
    std::string PicturePng(const platform::Picture& picture) override;
    void CopyPicture(const platform::Picture& picture) override;
    void ShowModal(platform::Form& form) override;
    void FormCreated(platform::Form& form, const std::type_info& kind, void* owner) override;
    void FormDestroyed(platform::Form& form) override;

    template <class T> void Register(std::function<QWidget*(T&, QWidget*)> build) {
        builders[std::type_index(typeid(T))] = [build](void* owner, QWidget* parent) {
            return build(*static_cast<T*>(owner), parent);
        };
    }
    // The window new engine windows belong to.
    void SetMainWindow(QWidget* window) { mainWindow = window; }
    // The widget showing an announced form; null for none.
    QWidget* WindowOf(const platform::Form& form) const;

private:
    std::map<std::type_index, Builder> builders;
    std::map<const platform::Form*, QPointer<QWidget>> windows;
    std::vector<QPointer<QWidget>> dropped;
    QPointer<QWidget> mainWindow;
};

// Set on a window that goes by itself (the splash): others open over it.
inline constexpr const char* TransientWindowProperty = "zelvoTransientWindow";

// Installs a host for its lifetime and puts the previous one back.
class QtHostScope {
public:
    explicit QtHostScope(platform::Host& host) : previous(platform::SetHost(&host)) {}
    ~QtHostScope() { platform::SetHost(previous); }
    QtHostScope(const QtHostScope&) = delete;
    QtHostScope& operator=(const QtHostScope&) = delete;

private:
    platform::Host* previous;
};

// Every engine window class's builder, registered with host.
void RegisterWorkbenchWindows(QtHost& host);
