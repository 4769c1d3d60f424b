#pragma once
// The six message boxes through which every error and question reaches the user.
// Where they appear is decided by a replaceable sink: Qt dialogs, the console, or a test
// recorder that scripts the answers.

#include <string>

enum class ZvButtons { Ok, OkCancel };
enum class ZvAnswer { Ok, Cancel };

namespace platform {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Shows one box and returns the button pressed (Ok for boxes with only OK).
    virtual ZvAnswer Show(const std::string& title, const std::string& text, ZvButtons buttons) = 0;
    // Called after the Fatal Error box was closed; the default ends the process.
    virtual void Terminate();
};

// The sink in effect on the calling thread; a console sink until someone installs another.
// Not owned.
MessageSink& CurrentMessageSink();
// Installs a sink for the calling thread and returns the previous one (null restores the
// console sink).
MessageSink* SetMessageSink(MessageSink* sink);

// Prints boxes to stderr and answers questions with a fixed choice.
class ConsoleMessageSink : public MessageSink {
public:
    explicit ConsoleMessageSink(ZvAnswer answer = ZvAnswer::Cancel) : Answer(answer) {}
    ZvAnswer Show(const std::string& title, const std::string& text, ZvButtons buttons) override;
    ZvAnswer Answer;
};

// Passes every box on to the sink it replaced and counts them, for tools that must know whether
// an operation reported anything. Installed for its lifetime.
class CountingSink : public MessageSink {
public:
    CountingSink() : next(SetMessageSink(this)) {}
    ~CountingSink() override { SetMessageSink(next); }
    CountingSink(const CountingSink&) = delete;
    CountingSink& operator=(const CountingSink&) = delete;
    ZvAnswer Show(const std::string& title, const std::string& text, ZvButtons buttons) override {
        ++Count;
        if (buttons == ZvButtons::Ok) ++Reports;
        return next->Show(title, text, buttons);
    }
    void Terminate() override { next->Terminate(); }

    // Every box shown, and those with only OK (reports rather than questions).
    int Count = 0;
    int Reports = 0;

private:
    MessageSink* next;
};

// Exit status of a process ended by a Fatal Error box.
constexpr int FatalExitCode = 70;

} // namespace platform

void ShowNote(const std::string& text);
void ShowError(const std::string& text);
ZvAnswer AskError(const std::string& text);
void ShowWarning(const std::string& text);
ZvAnswer AskWarning(const std::string& text);
// Unrecoverable: the sink ends the application after the box. When a test sink keeps the
// process alive, the caller still abandons the operation that failed.
void ShowFatal(const std::string& text);
// The conversion failures' box: title "Message Box", OK only.
void ShowMessageBox(const std::string& text);
