// A model file opened as the user opens one: File > Open Model and its file dialog, or its
// title in the model list; then its windows, its run and its description.

#include "AppFixture.h"
#include "GuiTest.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

namespace {
// Must match the title inside the example file exactly, as it is compared with the loaded model's
// title and looked up in the model list.
const char* const ExampleTitle = "Analog Filters (model file)";

// The example as the build copies it beside the executables.
QString ExamplePath() {
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/models/9-1-analog-filters.zvm");
}

// The caption is matched whole, with its ampersand and dots. Null means that the menu or the item
// is missing.
QAction* FileMenuItem(AppFixture& app, const QString& caption) {
    for (QAction* title : app.Panel.menuBar()->actions())
        if (title->menu() && title->text() == QStringLiteral("&File"))
            for (QAction* a : title->menu()->actions())
                if (a->text() == caption) return a;
    return nullptr;
}

bool ShownAndVisible(AppFixture& app) {
    const std::vector<ZvInstrumentWindow*>& scopes = app.Windows().Scopes;
    // No scopes counts as a failure; otherwise the loop would pass without having looked at a
    // window.
    if (scopes.empty()) return false;
    for (ZvInstrumentWindow* w : scopes)
        if (!app.WindowOf(*w) || !app.WindowOf(*w)->isVisible()) return false;
    return true;
}
} // namespace

class ModelFileTest : public QObject {
    Q_OBJECT
private slots:
    void openModelFromTheFileMenu() {
        // Checked first, so a missing example fails here and not as a puzzling dialog result
        // later.
        QVERIFY(QFile::exists(ExamplePath()));
        AppFixture app;
        QAction* open = FileMenuItem(app, QStringLiteral("Open &Model..."));
        QVERIFY(open);
        QVERIFY(open->isEnabled());
        QString filter;
        // trigger() stays inside the dialog's loop until the dialog ends, so the second function
        // does the user's part from within it.
        const ModalRun run = app.DriveModal([open] { open->trigger(); },
                                            [&](QWidget* modal) {
                                                auto* dialog = qobject_cast<QFileDialog*>(modal);
                                                // fileNameEdit is the object name inside Qt's own
                                                // file dialog; a native dialog has no such child.
                                                auto* name =
                                                    Child<QLineEdit>(modal, "fileNameEdit");
                                                // Leaving early keeps filter empty, so the
                                                // comparison after the run fails and shows that the
                                                // dialog was not the expected one.
                                                if (!dialog || !name) return;
                                                filter = dialog->selectedNameFilter();
                                                name->setText(ExamplePath());
                                                QTest::keyClick(name, Qt::Key_Return);
                                            });
        QVERIFY(!run.LeftOpen);
        QCOMPARE(filter, QStringLiteral("Zelvo model files (*.zvm)"));
        AppFixture::Settle();

        // The model and the list are checked separately, since the model could change while the
        // list still shows the former title.
        QCOMPARE(QString::fromStdString(app.Model().Title), QString::fromLatin1(ExampleTitle));
        QCOMPARE(app.Find<QComboBox>("ModelCmB")->currentText(), QString::fromLatin1(ExampleTitle));
        QVERIFY(ShownAndVisible(app));
        QVERIFY(app.Run());
        app.Stop();
        // Comes last so that it covers opening, running and stopping: none of them may have shown
        // a message.
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }

    void theModelListHoldsTheExampleAndItDescribesItself() {
        AppFixture app;
        auto* list = app.Find<QComboBox>("ModelCmB");
        // findText gives -1 for a title it does not hold, so this one bound rejects both a missing
        // entry and one among the first ModelCount places.
        QVERIFY(list->findText(QString::fromLatin1(ExampleTitle)) >= ModelCount);
        QVERIFY(app.ChooseModel(ExampleTitle));
        AppFixture::Settle();
        QVERIFY(ShownAndVisible(app));

        // A picture or a diagram of its loop, whichever the file gives.
        QCOMPARE(app.Find<QAbstractButton>("SBShowModelBMP")->isEnabled(),
                 !app.Model().Diagram.empty() || !app.Model().BitmapFile.empty());
        auto* about = app.Find<QAbstractButton>("BShowModelTXT");
        QVERIFY(about->isVisible());
        about->click();
        // The window is looked up after the click, through the engine's own text window, so the
        // test sees what the button opened.
        QWidget* described = app.Host.WindowOf(app.Engine().ModelDisplayText->Window);
        QVERIFY(described && described->isVisible());
        const QString text = Child<QPlainTextEdit>(described, "MModelTXT")->toPlainText();
        // A phrase from the example's description, which ties the shown text to this model;
        // changing the wording in the file means changing it here.
        QVERIFY2(text.contains(QStringLiteral("three analog filters at once")), qPrintable(text));
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }
};

// An object at namespace scope, so its constructor runs at start-up with no call from elsewhere.
static GuiTestRegistration<ModelFileTest> registration;

#include "ModelFileTest.moc"
