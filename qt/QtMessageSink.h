#pragma once
// The message boxes on the desktop: a QMessageBox with the box's title and buttons.

#include "platform/MessageBoxes.h"

#include <functional>

class QMessageBox;

class QtMessageSink : public platform::MessageSink {
public:
    ZvAnswer Show(const std::string& title, const std::string& text, ZvButtons buttons) override;
    // Leaves the event loop with FatalExitCode, or exits at once when no loop runs yet.
    void Terminate() override;

    // Called with each box just before it runs modally, so a test can read it and queue a
    // click on one of its buttons.
    std::function<void(QMessageBox&)> BeforeShow;
};

// Installs a sink for its lifetime and puts the previous one back.
class QtMessageSinkScope {
public:
    explicit QtMessageSinkScope(platform::MessageSink& sink)
        : previous(platform::SetMessageSink(&sink)) {}
    ~QtMessageSinkScope() { platform::SetMessageSink(previous); }
    QtMessageSinkScope(const QtMessageSinkScope&) = delete;
    QtMessageSinkScope& operator=(const QtMessageSinkScope&) = delete;

private:
    platform::MessageSink* previous;
};
