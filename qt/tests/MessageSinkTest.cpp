/*
 * Checks that AskWarning, AskError and ShowNote put up a QMessageBox with the right title, text
 * and buttons, and that the pressed button comes back as a ZvAnswer. Each test installs its own
 * QtMessageSink through a scope object, and sets BeforeShow ahead of the call because the call
 * returns only once the box is answered. The hook queues the click or reject that ends the box.
 */
#include "GuiTest.h"
#include "qt/QtMessageSink.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

Q_DECLARE_METATYPE(ZvAnswer)

namespace {
using Box = ZvAnswer (*)();
// The box column of the data table indexes this array, so the order matters: 0 warns, 1 reports an
// error, 2 shows a note.
Box Boxes[] = {
    [] { return AskWarning("Parameter values have changed.\rThose values will be lost."); },
    [] { return AskError("An overflow occurred.\nReset Variables?"); },
    [] {
        ShowNote("Scope cannot be closed.");
        return ZvAnswer::Ok;
    },
};
} // namespace

class MessageSinkTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheBoxAndReturnsTheAnswer_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<QMessageBox::StandardButton>("press");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<ZvAnswer>("answer");
        // The warning is asked with \r between its sentences and expected back with \n, so these
        // rows also check the line break conversion.
        const QString lost =
            QStringLiteral("Parameter values have changed.\nThose values will be lost.");
        QTest::newRow("warning, Cancel")
            << 0 << QMessageBox::Cancel << "Warning" << lost << true << ZvAnswer::Cancel;
        QTest::newRow("warning, OK")
            << 0 << QMessageBox::Ok << "Warning" << lost << true << ZvAnswer::Ok;
        QTest::newRow("error, Cancel") << 1 << QMessageBox::Cancel << "Error"
                                       << QStringLiteral("An overflow occurred.\nReset Variables?")
                                       << true << ZvAnswer::Cancel;
        QTest::newRow("note") << 2 << QMessageBox::Ok << "Note"
                              << QStringLiteral("Scope cannot be closed.") << false << ZvAnswer::Ok;
    }

    void showsTheBoxAndReturnsTheAnswer() {
        QFETCH(int, box);
        QFETCH(QMessageBox::StandardButton, press);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, cancel);
        QFETCH(ZvAnswer, answer);
        QtMessageSink sink;
        QtMessageSinkScope installed(sink);
        int shown = 0;
        QString seenTitle, seenText;
        bool hasCancel = false;
        sink.BeforeShow = [&](QMessageBox& b) {
            ++shown;
            seenTitle = b.windowTitle();
            seenText = b.text();
            // button() gives null for a button the box lacks, which is how the note row proves
            // that it offers no Cancel.
            hasCancel = b.button(QMessageBox::Cancel) != nullptr;
            // Pressed from inside the box's own loop.
            QTimer::singleShot(0, &b, [&b, press] { b.button(press)->click(); });
        };
        QCOMPARE(Boxes[box](), answer);
        QCOMPARE(shown, 1);
        QCOMPARE(seenTitle, title);
        QCOMPARE(seenText, text);
        QCOMPARE(hasCancel, cancel);
    }

    void closingAQuestionCancels() {
        QtMessageSink sink;
        QtMessageSinkScope installed(sink);
        // reject() ends the box without pressing a button, as Escape does, and must still count as
        // Cancel.
        sink.BeforeShow = [](QMessageBox& b) { QTimer::singleShot(0, &b, [&b] { b.reject(); }); };
        QCOMPARE(AskWarning("Press OK to close."), ZvAnswer::Cancel);
    }
};

static GuiTestRegistration<MessageSinkTest> registration;

#include "MessageSinkTest.moc"
