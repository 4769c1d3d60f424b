// One session of the desktop workbench leaves its window places and recent workbenches to the
// next, in the settings (Qt's test folder here); a file named on the command line opens as
// File > Load opens it.

#include "AppFixture.h"
#include "GuiTest.h"

#include "windows/scope/TZvScopeF.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The frame includes title bar and borders, unlike the widget's own size. A null widget gives an
// empty rectangle, so a comparison fails instead of the test crashing.
QRect Frame(const QWidget* w) {
    return w ? w->frameGeometry() : QRect();
}

// The submenu the recent workbenches are listed in, and its visible entries' texts.
QMenu* RecentMenu(AppFixture& app) {
    // The submenu is recognised by the text of the action that opens it, compared exactly; null if
    // the panel has none.
    for (QMenu* menu : app.Panel.findChildren<QMenu*>())
        if (menu->menuAction()->text() == QStringLiteral("Recent Workbenches")) return menu;
    return nullptr;
}

QStringList Entries(QMenu* menu) {
    QStringList texts;
    // A null menu also gives an empty list, so the tests check the menu itself before they expect
    // no entries.
    if (menu)
        for (const QAction* a : menu->actions())
            if (a->isVisible()) texts << a->text();
    return texts;
}

} // namespace

class RememberedSessionTest : public QObject {
    Q_OBJECT
private slots:
    void fileOnTheCommandLineOpensAndJoinsRecentWorkbenches() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("bench.zvf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A workbench is plain text with comma-separated fields and CRLF line ends: the
        // application's title, the model, then a constant with its value.
        file.write(QByteArray("Application,") + ZvApplicationTitle + "\r\nModel," + DigitalPi +
                   "\r\nConstant,KVP,2.5\r\n");
        // Closed before the application starts, so that the whole content is on disk when it is
        // read.
        file.close();

        // No model is named, so DigitalPi can only come from the file's Model line. That is why
        // the warning about changing models is expected, and loading continues past it.
        AppFixture app(nullptr, AppFixture::Settings::Fresh, path.toStdString());
        QCOMPARE(app.Sink.Texts, QStringList({QStringLiteral(
                                     "Warning: This file is for another model.  Press OK to "
                                     "change models.")}));
        QCOMPARE(QString::fromStdString(app.Model().Title), QString::fromUtf8(DigitalPi));
        QCOMPARE(app.Bench().Consts.FindByName("KVP")->Value, 2.5);
        QVERIFY(app.Panel.windowTitle().endsWith(QStringLiteral(" (") + path + ")"));
        QVERIFY(app.Panel.isVisible());

        QMenu* recent = RecentMenu(app);
        QVERIFY(recent);
        QVERIFY(recent->menuAction()->isEnabled());
        // The entry's text is the number 1, marked by the ampersand as its keyboard mnemonic,
        // followed by the full path.
        QCOMPARE(Entries(recent), QStringList({QStringLiteral("&1 ") + path}));

        // Chosen from the menu after a change: asked first, then the file's values are back.
        app.Bench().Consts.FindByName("KVP")->SetValue(3);
        // Emptied so that the next comparison sees only what choosing the entry brings up, not the
        // warning from the start.
        app.Sink.Texts.clear();
        recent->actions().constFirst()->trigger();
        QCOMPARE(app.Sink.Texts,
                 QStringList({QStringLiteral("Warning: Parameter values have changed since the "
                                             "last File Save.\rThose values will be lost.  "
                                             "Press OK to continue.")}));
        // The value was 3 just before, so 2.5 shows that the file was read again.
        QCOMPARE(app.Bench().Consts.FindByName("KVP")->Value, 2.5);
    }

    void aFileThatIsNoWorkbenchIsRefusedAndNotRemembered() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("notes.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // No Application line as in the test above, so the content and not the path has to lead to
        // the refusal.
        file.write("hello world\n");
        file.close();

        AppFixture app(nullptr, AppFixture::Settings::Fresh, path.toStdString());
        QCOMPARE(app.Sink.Texts,
                 QStringList({QStringLiteral("Error: ") +
                              QString::fromStdString(NotAWorkbenchMessage(path.toStdString()))}));
        QVERIFY(!app.Panel.windowTitle().contains(path));
        // The refused file must leave no trace: not in the title, not as the model's file name and
        // not in the submenu, which is disabled while it has no entries.
        QVERIFY(app.Model().FileName.empty());
        QMenu* recent = RecentMenu(app);
        QVERIFY(recent);
        QVERIFY(Entries(recent).isEmpty());
        QVERIFY(!recent->menuAction()->isEnabled());
    }

    void windowPlacesComeBackInTheNextSession() {
        QRect arrangedScope;
        QRect arrangedOther;
        // The place for the whole frame, borders included; the resize below has to allow for that.
        const QRect movedScope(120, 140, 500, 380);
        QRect mainFrame;
        // Looks the window up afresh at each call. Choosing a model replaces the scope's window,
        // so a pointer kept from before would dangle.
        auto scopeOf = [](AppFixture& app) { return app.WindowOf(*app.Windows().Scopes.at(0)); };
        {
            // The inner block ends the first session: this application is destroyed at its closing
            // brace, before the second one starts.
            AppFixture app(nullptr);
            QVERIFY(QTest::qWaitForWindowExposed(scopeOf(app)));
            // Arranged once the main window has its final height.
            app.ActionOf(app.Engine().MIFillScreen)->trigger();
            arrangedScope = Frame(scopeOf(app));
            QVERIFY(app.ChooseModel(DigitalPi));
            AppFixture::Settle();
            QVERIFY(QTest::qWaitForWindowExposed(scopeOf(app)));
            arrangedOther = Frame(scopeOf(app));
            // Going to another model and back must give the first arrangement again, which the
            // comparison below checks before the window is moved by hand.
            QVERIFY(app.ChooseModel(ModelTitle(0).c_str()));
            AppFixture::Settle();
            QWidget* scope = scopeOf(app);
            QVERIFY(QTest::qWaitForWindowExposed(scope));
            QCOMPARE(Frame(scope), arrangedScope);
            scope->move(movedScope.topLeft());
            // resize sets the size without the frame, so the borders are taken off first. With
            // borders adding 8 by 30, it asks for 492 by 350, and the frame becomes 500 by 380.
            scope->resize(movedScope.size() - (scope->frameGeometry().size() - scope->size()));
            // The window system may carry out moves and resizes later, so the frame is polled;
            // closing earlier could store a place in between.
            QTRY_COMPARE(Frame(scope), movedScope);
            app.Panel.move(30, 20);
            QTRY_COMPARE(Frame(&app.Panel).topLeft(), QPoint(30, 20));
            mainFrame = Frame(&app.Panel);
            // The close the window's close box asks for, short of ending the event loop, which
            // would end every modal loop of the tests after this one.
            QVERIFY(app.Engine().Window.UserClose());
            QTRY_VERIFY(!app.Panel.isVisible());
        }
        // Lets the events still pending from the first session run before the next application is
        // built.
        AppFixture::Settle();

        AppFixture app(nullptr, AppFixture::Settings::FromLastSession);
        QWidget* scope = scopeOf(app);
        QVERIFY(QTest::qWaitForWindowExposed(scope));
        QCOMPARE(Frame(scope), movedScope);
        QCOMPARE(Frame(&app.Panel), mainFrame);

        // Fill Screen arranges them as always, and so does choosing a model.
        app.ActionOf(app.Engine().MIFillScreen)->trigger();
        // The expected place was recorded in the first session, so restored places must not change
        // what Fill Screen does.
        QTRY_COMPARE(Frame(scope), arrangedScope);
        QTRY_COMPARE(Frame(&app.Panel).topLeft(), QPoint(0, 0));
        // Both windows are moved away again, otherwise they would already be in place and choosing
        // a model would prove nothing.
        scope->move(movedScope.topLeft());
        app.Panel.move(30, 20);
        QTRY_COMPARE(Frame(&app.Panel).topLeft(), QPoint(30, 20));
        QVERIFY(app.ChooseModel(DigitalPi));
        AppFixture::Settle();
        QVERIFY(QTest::qWaitForWindowExposed(scopeOf(app)));
        QTRY_COMPARE(Frame(&app.Panel).topLeft(), QPoint(0, 0));
        // Compared with the place DigitalPi's scope had in the first session, on a window looked
        // up anew because the old one went with its model.
        QTRY_COMPARE(Frame(scopeOf(app)), arrangedOther);
    }
};

// Registers the class during static initialisation; internal linkage keeps the name apart from
// those in the other test files.
static GuiTestRegistration<RememberedSessionTest> registration;

#include "RememberedSessionTest.moc"
