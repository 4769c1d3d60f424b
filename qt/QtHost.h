#pragma once
// The desktop as the engine's windows see it: the primary screen, the system locale's short
// date and time (the one place the desktop locale is used), the executable's folder, the file
// dialogs and modal boxes.

#include "platform/Host.h"

class QtHost : public platform::Host {
public:
    int ScreenWidth() const override;
    int ScreenHeight() const override;
    std::string ShortDate() const override;
    std::string ShortTime() const override;
    std::string ExecutableFolder() const override;
    bool RunOpenDialog(platform::FileDialog& dialog) override;
    bool RunSaveDialog(platform::FileDialog& dialog) override;
    // The only modal form is the about box: the application title and an OK button.
    void ShowModal(platform::Form& form) override;
};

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
