/*
 * Sends each message box to the sink in effect on the calling thread, which decides where it
 * appears and what answer comes back. The free functions at the end fix a title and a button set
 * and pass through Box. AskError and AskWarning return the sink's answer; the others drop it.
 */
#include "platform/MessageBoxes.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void MessageSink::Terminate() {
    // exit runs static destructors but does not unwind the stack, so the callers' local objects
    // are not destroyed.
    std::exit(FatalExitCode);
}

ZvAnswer ConsoleMessageSink::Show(const std::string& title, const std::string& text,
                                  ZvButtons buttons) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    return buttons == ZvButtons::Ok ? ZvAnswer::Ok : Answer;
}

namespace {
// Never changed after construction, so every thread may share it.
ConsoleMessageSink consoleSink;
// Per thread: benches on other threads (a sweep's points) report to their own sinks.
thread_local MessageSink* currentSink = &consoleSink;
} // namespace

MessageSink& CurrentMessageSink() {
    return *currentSink;
}

MessageSink* SetMessageSink(MessageSink* sink) {
    MessageSink* previous = currentSink;
    // Null never gets stored, so CurrentMessageSink can dereference without a check.
    currentSink = sink ? sink : &consoleSink;
    return previous;
}

} // namespace platform

namespace {
ZvAnswer Box(const char* title, const std::string& text, ZvButtons buttons) {
    return platform::CurrentMessageSink().Show(title, text, buttons);
}
} // namespace

void ShowNote(const std::string& text) {
    Box("Note", text, ZvButtons::Ok);
}
void ShowError(const std::string& text) {
    Box("Error", text, ZvButtons::Ok);
}
ZvAnswer AskError(const std::string& text) {
    return Box("Error", text, ZvButtons::OkCancel);
}
void ShowWarning(const std::string& text) {
    Box("Warning", text, ZvButtons::Ok);
}
ZvAnswer AskWarning(const std::string& text) {
    return Box("Warning", text, ZvButtons::OkCancel);
}
void ShowMessageBox(const std::string& text) {
    Box("Message Box", text, ZvButtons::Ok);
}

void ShowFatal(const std::string& text) {
    Box("Fatal Error", text, ZvButtons::Ok);
    // Returns to the caller if the sink's Terminate does.
    platform::CurrentMessageSink().Terminate();
}
