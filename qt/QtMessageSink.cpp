/*
 * Shows the engine's messages as modal boxes, turns the user's click into an answer, and ends the
 * program on request. The title picks the icon, the text gets uniform line breaks, and the call
 * blocks until the box closes.
 */
#include "qt/QtMessageSink.h"

#include "qt/QtText.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <cstdlib>
#include <string_view>

namespace {
// Compares the whole title, case included, so "Fatal Error" needs a row beside "Error". An
// unlisted title gets no icon.
QMessageBox::Icon IconFor(std::string_view title) {
    struct Entry {
        std::string_view Title;
        QMessageBox::Icon Icon;
    };
    static constexpr Entry icons[] = {{"Note", QMessageBox::Information},
                                      {"Error", QMessageBox::Critical},
                                      {"Fatal Error", QMessageBox::Critical},
                                      {"Warning", QMessageBox::Warning}};
    for (const Entry& e : icons)
        if (e.Title == title) return e.Icon;
    return QMessageBox::NoIcon;
}

// The messages break lines with "\r" as well as "\n".
QString DisplayText(const std::string& text) {
    QString s = ToQString(text);
    // Pairs go first: "a\r\nb\rc" becomes three lines, while replacing single "\r" first would
    // make "\r\n" two breaks.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}
} // namespace

ZvAnswer QtMessageSink::Show(const std::string& title, const std::string& text, ZvButtons buttons) {
    const bool ask = buttons == ZvButtons::OkCancel;
    QMessageBox box(IconFor(title), ToQString(title), DisplayText(text),
                    ask ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok,
                    QApplication::activeWindow());
    // Otherwise Qt guesses the format and may render text that looks like markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(ask ? QMessageBox::Cancel : QMessageBox::Ok);
    if (BeforeShow) BeforeShow(box);
    box.exec();
    // With two buttons, whatever is not a click on Ok counts as Cancel; with one, the answer is Ok
    // however the box closed.
    return ask && box.clickedButton() != box.button(QMessageBox::Ok) ? ZvAnswer::Cancel
                                                                     : ZvAnswer::Ok;
}

// In the first branch exit only asks the loop to stop and then returns, so the caller runs on;
// std::exit does not return.
void QtMessageSink::Terminate() {
    // Inside the event loop the caller abandons its operation and the loop ends after it;
    // nested loops (open dialogs) end too.
    if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(platform::FatalExitCode);
    else
        std::exit(platform::FatalExitCode);
}
