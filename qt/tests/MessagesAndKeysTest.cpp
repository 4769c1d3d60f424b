// The main window's menus, keys and messages as a user meets them: mnemonics and shortcuts,
// Quit, the Undo caption, one box for a file with many faults, the manual and the first save's
// folder.

#include "AppFixture.h"
#include "GuiTest.h"
#include "app/ZvDataFiles.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sstream>

namespace {
// The title is compared with its ampersand, so callers pass "&File" and not "File". A title that
// is not in the menu bar gives null.
QMenu* MenuOf(AppFixture& app, const QString& title) {
    for (QAction* a : app.Panel.menuBar()->actions())
        if (a->menu() && a->text() == title) return a->menu();
    return nullptr;
}

// Accepts a null menu and then returns null, so a call can be nested around MenuOf and one check
// covers both a missing menu and a missing item.
QAction* ItemOf(QMenu* menu, const QString& text) {
    if (menu)
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
    return nullptr;
}
} // namespace

class MessagesAndKeysTest : public QObject {
    Q_OBJECT
private slots:
    void menusHaveMnemonicsAndTheFileCommandsTheirKeys() {
        AppFixture app;
        QString letters;
        for (QAction* a : app.Panel.menuBar()->actions()) {
            const QString text = a->text();
            const qsizetype amp = text.indexOf(QLatin1Char('&'));
            // The mnemonic is the character after the ampersand, so a caption that ends in one
            // fails too. "&File" has it at 0 and yields f.
            QVERIFY2(amp >= 0 && amp + 1 < text.size(), qPrintable(text));
            const QChar letter = text.at(amp + 1).toLower();
            // Letters gather in lower case across the whole menu bar. A second menu with the same
            // letter would make Alt plus that letter ambiguous.
            QVERIFY2(!letters.contains(letter), qPrintable(text));
            letters += letter;
        }
        QMenu* file = MenuOf(app, QStringLiteral("&File"));
        QVERIFY(file);
        struct Key {
            const char* Item;
            const char* Shortcut;
        };
        for (const Key& k :
             {Key{"&Load...", "Ctrl+O"}, Key{"&Save", "Ctrl+S"}, Key{"&Quit", "Ctrl+Q"}}) {
            QAction* item = ItemOf(file, QString::fromLatin1(k.Item));
            QVERIFY2(item, k.Item);
            QCOMPARE(item->shortcut(), QKeySequence(QString::fromLatin1(k.Shortcut)));
        }
        QVERIFY(ItemOf(MenuOf(app, QStringLiteral("&Help")), QStringLiteral("&Manual")));

        // Alt+F in the model list opens the File menu and types nothing.
        QVERIFY(AppFixture::Activate(&app.Panel));
        auto* list = app.Find<QComboBox>("ModelCmB");
        // The focus goes to the list's own editor, where a plain F would be typed, so unchanged
        // text shows that the menu took the key.
        list->lineEdit()->setFocus();
        const QString before = list->currentText();
        QTest::keyClick(list->lineEdit(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(file->isVisible());
        QCOMPARE(list->currentText(), before);
        // An open popup holds the keyboard and mouse, so it is closed before the fixture goes.
        file->close();
    }

    void ctrlSSavesAndQuitAsksAboutUnsavedChanges() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("bench.zvf"));
        AppFixture app;
        // The model is given a file name first, so the shortcut has a place to write and needs no
        // file dialog.
        app.Model().FileName = path.toStdString();
        ZvConst* kvp = app.Bench().Consts.FindByName("KVP");
        app.Bench().SetConstantFromText(*kvp, "1");
        QVERIFY(AppFixture::Activate(&app.Panel));
        QTest::keyClick(&app.Panel, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(QFile::exists(path));
        QVERIFY(app.Bench().ParametersSaved);

        // Quit closes as the close button does: with unsaved changes it asks, and Cancel keeps
        // the workbench open.
        app.Bench().SetConstantFromText(*kvp, "2");
        // The answer is set before Quit is triggered, because the question is answered while
        // trigger() is still running.
        app.Sink.Answers = {ZvAnswer::Cancel};
        ItemOf(MenuOf(app, QStringLiteral("&File")), QStringLiteral("&Quit"))->trigger();
        // Texts has gathered since the fixture was made, so a count of one also means that the
        // save before it showed no box.
        QCOMPARE(app.Sink.Texts.size(), 1);
        QVERIFY(app.Panel.isVisible());
    }

    void theUndoItemReadsWithoutTheValuesPadding() {
        AppFixture app;
        ZvConst* kvp = app.Bench().Consts.FindByName("KVP");
        app.Bench().SetConstantFromText(*kvp, "0.068");
        // Makes sure the stored caption really has a run of spaces. Without one, finding the menu
        // item by its single-spaced text would prove nothing about the padding.
        QVERIFY(app.Bench().Undo->UndoCaption.find("  ") != std::string::npos);
        QAction* undo =
            ItemOf(MenuOf(app, QStringLiteral("&Undo")), QStringLiteral("Undo KVP = 0.068"));
        QVERIFY(undo && undo->isEnabled());
        undo->trigger();
        // 0.72 is what KVP held before the edit: 0.72 became 0.068, and one undo brings it back.
        QCOMPARE(kvp->Value, 0.72);
    }

    void aFileWithManyFaultsIsReportedInOneBox() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("faults.zvf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A first fixture only supplies the text of a well-formed file, which is then spoiled.
        // This keeps the test in step with the format that Save writes.
        AppFixture probe;
        std::ostringstream saved;
        probe.Model().Save(saved);
        std::string text = saved.str();
        // Three channels the scope does not have, among the scope's own.
        const std::size_t at = text.find("Scope,MainScope,Channel,");
        QVERIFY(at != std::string::npos);
        // Inserted ahead of the first channel line already there, so good lines follow the bad
        // ones and the load has to carry on past each fault to name all three.
        text.insert(at, "Scope,MainScope,Channel,NoSuchA\r\nScope,MainScope,Channel,NoSuchB\r\n"
                        "Scope,MainScope,Channel,NoSuchC\r\n");
        file.write(text.data(), static_cast<qint64>(text.size()));
        // Closing flushes the buffered text to disk before the engine opens the same path.
        file.close();

        AppFixture app;
        app.Engine().LoadFromFile(path.toStdString());
        // One box for three faults, and the loop below checks that it names each of them.
        QCOMPARE(app.Sink.Texts.size(), 1);
        for (const char* name : {"NoSuchA", "NoSuchB", "NoSuchC"})
            QVERIFY2(app.Sink.Texts[0].contains(QString::fromLatin1(name)),
                     qPrintable(app.Sink.Texts[0]));
    }

    void helpManualShowsTheReadme() {
        AppFixture app;
        ItemOf(MenuOf(app, QStringLiteral("&Help")), QStringLiteral("&Manual"))->trigger();
        QWidget* shown = app.Host.WindowOf(app.Engine().Manual->Window);
        // A failure prints the recorded messages, since a manual that could not be opened may have
        // left its reason there.
        QVERIFY2(shown && shown->isVisible(), qPrintable(app.Sink.Texts.join('\n')));
        const QString text = Child<QPlainTextEdit>(shown, "MModelTXT")->toPlainText();
        QVERIFY2(text.startsWith(QStringLiteral("# Zelvo")), qPrintable(text.left(80)));
        QVERIFY(shown->windowTitle().contains(QStringLiteral("README.md")));
    }

    void theFirstSaveStartsInTheDocumentsFolder() {
        AppFixture app;
        const QString documents = QString::fromStdString(UserDocumentsFolder());
        QVERIFY(!documents.isEmpty());
        QString shown;
        // The first function opens the dialog and blocks in it; the second gets the dialog while
        // it is up. The folder is read there, then the dialog is closed without a choice. A modal
        // of another kind leaves shown empty, so the comparison fails.
        app.DriveModal([&] { app.Engine().MISaveAsClick(); },
                       [&](QWidget* modal) {
                           if (auto* dialog = qobject_cast<QFileDialog*>(modal))
                               shown = dialog->directory().absolutePath();
                           modal->close();
                       });
        // QDir puts the expected path in the same absolute form that the dialog's directory was
        // read in.
        QCOMPARE(shown, QDir(documents).absolutePath());
    }
};

static GuiTestRegistration<MessagesAndKeysTest> registration;

#include "MessagesAndKeysTest.moc"
