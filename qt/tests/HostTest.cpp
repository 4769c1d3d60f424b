// The desktop host of the running application: a window for every form the engine announces,
// gone with the form; the modal path; window state mirrored both ways for every kind of window.

#include "AppFixture.h"
#include "GuiTest.h"

#include "app/TZvAdjustF.h"
#include "qt/QtAdjustWindow.h"
#include "qt/QtScopeWindow.h"
#include "windows/meter/TZvMeterF.h"
#include "windows/scope/TZvScopeF.h"
#include "windows/wavegen/TZvWaveGenF.h"
#include "windows/xfer/TZvXferF.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace {

// The windows of the four kinds of instrument are gathered as QPointers, so a list taken before a
// model change can later tell which widgets were destroyed. The loop goes through the addresses of
// the engine's lists and does not copy them.
QList<QPointer<QWidget>> InstrumentWindows(AppFixture& app) {
    QList<QPointer<QWidget>> windows;
    for (const auto* list : {&app.Windows().Scopes, &app.Windows().Xfers, &app.Windows().WaveGens,
                             &app.Windows().Meters})
        for (ZvInstrumentWindow* i : *list)
            windows << app.WindowOf(*i);
    return windows;
}

// The adjust dialog of a constant, opened as the bench opens it.
platform::Form* OpenAdjust(AppFixture& app, const char* name) {
    // An unknown constant gives null instead of a form, so callers check the result before they
    // look for its window.
    ZvConst* c = app.Bench().Consts.FindByName(name);
    return c ? app.Bench().ConstForms->Open(*c, 0) : nullptr;
}

} // namespace

// The tests compare two sides of one thing: the engine's form with its fields, and the widget that
// the host keeps for it. A change is made on one side and looked for on the other, and windows are
// followed through a model change or a closing until they are deleted.
class HostTest : public QObject {
    Q_OBJECT
private slots:
    void everyAnnouncedFormHasAWindowThatGoesWithIt() {
        AppFixture app;
        const QList<QPointer<QWidget>> before = InstrumentWindows(app);
        // The fixed count keeps the later loops over this list from passing on an empty one. It
        // has to be adapted if the starting model gets more or fewer instruments.
        QCOMPARE(before.size(), 3);
        for (const auto* list :
             {&app.Windows().Scopes, &app.Windows().Xfers, &app.Windows().WaveGens})
            for (ZvInstrumentWindow* i : *list) {
                QWidget* w = app.WindowOf(*i);
                QVERIFY2(w && w->isVisible(), i->Name.c_str());
                // Looking up the window by instrument and by form must lead to the same widget, or
                // the two ways of finding it have drifted apart.
                QCOMPARE(w, app.Host.WindowOf(i->Window));
                QCOMPARE(w->windowTitle(), ToQString(i->Window.Caption));
                QCOMPARE(w->parentWidget(), &app.Panel);
            }
        QCOMPARE(app.Host.WindowOf(app.Engine().ModelDisplay->Window)->objectName(),
                 QStringLiteral("ModelDisplay"));
        QCOMPARE(app.Host.WindowOf(app.Engine().ModelDisplayText->Window)->objectName(),
                 QStringLiteral("ModelDisplayText"));
        QCOMPARE(app.Host.WindowOf(app.Engine().Splash->Window)->objectName(),
                 QStringLiteral("Splash"));

        QVERIFY(app.ChooseModel(PidModel));
        // Right after the switch the old windows still exist but are hidden; only after Settle are
        // they deleted. Both stages are checked, since code that is still running may hold such a
        // widget, while the user must no longer see it.
        for (const QPointer<QWidget>& gone : before)
            QVERIFY(gone && !gone->isVisible());
        AppFixture::Settle();
        for (const QPointer<QWidget>& gone : before)
            QVERIFY(gone.isNull());
        for (const QPointer<QWidget>& w : InstrumentWindows(app))
            QVERIFY(w && w->isVisible());
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }

    // The engine may touch the form while it is up; it stays up until its own OK, placed over
    // the window it was opened from.
    void modalFormRunsUntilItsOwnOk() {
        AppFixture app;
        TZvXferF& x = app.Analyzer();
        QWidget* analyzer = app.WindowOf(x);
        QVERIFY(AppFixture::Activate(analyzer));
        bool upAfterChange = false;
        QRect frame;
        // The press on the button returns only when the dialog has closed. The second callable
        // works on the open dialog, stores its findings in locals for the checks below, and ends
        // the dialog through its own OK button.
        const ModalRun run = app.DriveModal(
            [&] { AppFixture::Press(analyzer, "SBSetup"); },
            [&](QWidget* modal) {
                platform::Form& form = x.SetupDialog->Window;
                form.Caption = "Changed While Up";
                // Notify passes the changed caption on to the host. The title is read in the next
                // statement with no events processed in between, so the host has to apply the
                // change at once.
                form.Notify();
                upAfterChange = modal->isVisible() && form.Visible &&
                                modal->windowTitle() == QStringLiteral("Changed While Up") &&
                                QApplication::activeModalWidget() == modal;
                frame = modal->frameGeometry();
                QTest::mouseClick(Child<QAbstractButton>(modal, "BOK"), Qt::LeftButton);
            });
        QCOMPARE(run.Name, QStringLiteral("SetupDialog"));
        // The title in run is the one the dialog opened with, not the one set by the callback.
        QCOMPARE(run.Title, QStringLiteral("Setup Transfer Function"));
        QVERIFY(upAfterChange);
        QVERIFY(!run.LeftOpen);
        QVERIFY(!x.SetupDialog->Window.Visible);
        QVERIFY(!QApplication::activeModalWidget());
        // Unlike the about box, this dialog's widget survives the closing: the form still has the
        // same window, now hidden.
        QCOMPARE(app.Host.WindowOf(x.SetupDialog->Window), run.Widget.data());
        QVERIFY(!run.Widget->isVisible());
        // Over the middle of the analyzer (the layout may grow the dialog once it shows) and
        // on the screen.
        const QPoint middle = app.WindowOf(x)->frameGeometry().center();
        QVERIFY(QRect(0, 0, app.Host.ScreenWidth(), app.Host.ScreenHeight()).contains(frame));
        // manhattanLength adds the horizontal and the vertical distance, so a centre 10 right and
        // 5 down gives 15 and passes, while 10 and 10 gives 20 and fails.
        QVERIFY2((frame.center() - middle).manhattanLength() <= 16,
                 qPrintable(QStringLiteral("%1,%2 over %3,%4")
                                .arg(frame.center().x())
                                .arg(frame.center().y())
                                .arg(middle.x())
                                .arg(middle.y())));
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }

    void windowStateFollowsTheFormBothWays_data() {
        QTest::addColumn<QString>("window");
        for (const char* w :
             {"main window", "scope", "analyzer", "generator", "meter", "adjust dialog"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }

    // First the form is changed and the widget is looked at, then the other way round. Both
    // directions end in the normal state, so a window stuck in the minimised state is noticed.
    void windowStateFollowsTheFormBothWays() {
        QFETCH(QString, window);
        AppFixture app;
        platform::Form* form = nullptr;
        if (window == "main window") {
            form = &app.Engine().Window;
        } else if (window == "scope") {
            form = &app.Scope().Window;
        } else if (window == "analyzer") {
            form = &app.Analyzer().Window;
        } else if (window == "generator") {
            form = &app.Generator().Window;
        } else if (window == "meter") {
            // The model starts without a meter, so one is added here, and the count is checked
            // before the first entry is used.
            app.Engine().MIAddMeter.UserClick();
            QCOMPARE(app.Windows().Meters.size(), std::size_t{1});
            form = &app.Windows().Meters[0]->Window;
        } else {
            form = OpenAdjust(app, "KVP");
        }
        QVERIFY(form);
        // The main window is the fixture's own Panel and is taken directly; the other windows are
        // looked up through the host.
        QWidget* w = window == "main window" ? &app.Panel : app.Host.WindowOf(*form);
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(!w->isMinimized());

        form->SetState(platform::WindowState::Minimized);
        // No waiting is allowed in this direction: the host must have passed the state on by the
        // time SetState returns. Qt still counts a minimised window as visible, so the next check
        // tells minimising from hiding.
        QVERIFY(w->isMinimized());
        QVERIFY(w->isVisible());
        form->SetState(platform::WindowState::Normal);
        QVERIFY(!w->isMinimized());

        // The user (or the window manager) changes the state of the window.
        w->setWindowState(w->windowState() | Qt::WindowMinimized);
        QTRY_COMPARE(form->State, platform::WindowState::Minimized);
        // Only the minimised bit is cleared, which leaves other state bits as they were. The form
        // learns of the change through a window event, so its State is polled.
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        QTRY_COMPARE(form->State, platform::WindowState::Normal);
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }

    void adjustDialogIsTheHostsAndGoesWithItsBench() {
        AppFixture app;
        platform::Form* form = OpenAdjust(app, "KVP");
        QVERIFY(form);
        QPointer<QWidget> window = app.Host.WindowOf(*form);
        QVERIFY(qobject_cast<QtAdjustWindow*>(window.data()));
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("KVP"));
        // The leading blanks belong to the format: 0.72 is set to the right in a field of eight
        // characters.
        QCOMPARE(Child<QLineEdit>(window, "EValue")->text(), QStringLiteral("    0.72"));
        // A changed constant makes the switch ask first; the user agrees.
        app.Bench().SetConstantFromText(*app.Bench().Consts.FindByName("KVP"), "1");
        // The bare address is kept for comparison only and is never followed, because the widget
        // it names is deleted during this test.
        const QWidget* const stale = window.data();

        QVERIFY(app.ChooseModel(PidModel));
        // No reply was queued, so the sink agrees and the switch goes ahead after a single
        // question.
        QCOMPARE(app.Sink.Texts.size(), 1);
        QVERIFY(app.Sink.Texts[0].startsWith(QStringLiteral("Warning: Parameter values")));
        // At this point the dialog may be deleted already or just hidden. After Settle only
        // deletion is accepted.
        QVERIFY(!window || !window->isVisible());
        // Only a form of the new model could sit at the old address; it would have its own window.
        QVERIFY(app.Host.WindowOf(*form) != stale);
        AppFixture::Settle();
        QVERIFY(window.isNull());
        // This sweep also finds an adjust window that the QPointer does not know of, such as a
        // second one opened for the same constant.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!qobject_cast<QtAdjustWindow*>(w) || !w->isVisible(),
                     qPrintable(w->windowTitle()));
    }

    void channelDialogIsTheHostsAndGoesWhenClosed() {
        AppFixture app;
        QWidget* scope = app.WindowOf(app.Scope());
        QVERIFY(AppFixture::Activate(scope));
        bool ownedByTheMainWindow = false;
        // The dialog's type and parent can be seen only while it is up, so they are stored in a
        // flag and checked after Cancel has closed it.
        const ModalRun run =
            app.DriveModal([&] { Child<QAbstractButton>(scope, "BVertAdd")->click(); },
                           [&](QWidget* modal) {
                               ownedByTheMainWindow =
                                   modal->parentWidget() == &app.Panel &&
                                   qobject_cast<QtChannelDialog*>(modal) != nullptr;
                               Child<QAbstractButton>(modal, "BCancel")->click();
                           });
        QCOMPARE(run.Name, QStringLiteral("AddDialog"));
        QVERIFY(ownedByTheMainWindow);
        QVERIFY(!run.LeftOpen);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!run.Widget || !run.Widget->isVisible());
        AppFixture::Settle();
        // Here the widget must be destroyed after closing, in contrast to the setup dialog, which
        // is kept.
        QVERIFY(run.Widget.isNull());
    }
};

// The object has to come after the class, because the template needs the complete type to create
// it and to read its name.
static GuiTestRegistration<HostTest> registration;

#include "HostTest.moc"
