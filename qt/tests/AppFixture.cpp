/*
 * Drives the workbench from tests much as a user does, through typing, clicks and modal windows,
 * and reads the outcome back from the engine. The constructor puts the settings in place, starts
 * the panel, chooses the model and then flushes deferred deletions. Helpers look widgets up by
 * object name and report failure through their return value. The two free functions at the end
 * advance the model by hand, without the application's run loop, under an event limit so that a
 * stuck measurement cannot hang a test.
 */
#include "AppFixture.h"

#include "app/ZvPreferences.h"

#include "windows/scope/TZvScopeF.h"
#include "windows/wavegen/TZvWaveGenF.h"
#include "windows/xfer/TZvXferF.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QTest>
#include <QTimer>

ZvAnswer RecordingSink::Show(const std::string& title, const std::string& text, ZvButtons buttons) {
    Texts << ToQString(title + ": " + text);
    // Only an OK/Cancel box uses up a scripted answer; other boxes leave the queue as it is.
    if (buttons == ZvButtons::OkCancel && !Answers.isEmpty()) return Answers.takeFirst();
    return ZvAnswer::Ok;
}

AppFixture::AppFixture(const char* model, Settings settings, const std::string& startFile) {
    // Every test starts as a first session unless it means to see what one before kept.
    // The pixel and size tests compare the bench's own look, which is without axis labels.
    if (settings == Settings::Fresh) {
        // Must come before FormCreate, so that the start-up finds these settings and not those of
        // an earlier test.
        QSettings().clear();
        QSettings().setValue(QString::fromLatin1(prefs::AxisLabelsKey), QStringLiteral("0"));
    }
    Panel.FormCreate(startFile);
    if (model && !ChooseModel(model))
        QTest::qFail(qPrintable(QStringLiteral("the model list did not choose ") + model), __FILE__,
                     __LINE__);
    Settle();
}

AppFixture::~AppFixture() {
    // Runs while the panel, host and sink still exist, since members are destroyed only after this
    // body.
    Settle();
}

TZvScopeF& AppFixture::Scope() {
    return *static_cast<TZvScopeF*>(Windows().Scopes.at(0));
}

TZvXferF& AppFixture::Analyzer() {
    return *static_cast<TZvXferF*>(Windows().Xfers.at(0));
}

TZvWaveGenF& AppFixture::Generator() {
    return *static_cast<TZvWaveGenF*>(Windows().WaveGens.at(0));
}

bool AppFixture::ChooseModel(const char* title) {
    auto* list = Find<QComboBox>("ModelCmB");
    QLineEdit* typed = list ? list->lineEdit() : nullptr;
    if (!typed) return false;
    if (Engine().CurrentModel() && Model().Title == title) return true;
    // The selection makes the typed title replace the text already in the box.
    typed->selectAll();
    QTest::keyClicks(typed, QString::fromUtf8(title));
    QTest::keyClick(typed, Qt::Key_Return);
    return Engine().CurrentModel() && Model().Title == title;
}

QAction* AppFixture::ActionOf(const platform::MenuItem& item) const {
    // Actions that open a submenu are skipped; among equal captions the first one found wins.
    for (QAction* a : Panel.findChildren<QAction*>())
        if (a->text() == ToQString(item.Caption) && !a->menu()) return a;
    return nullptr;
}

bool AppFixture::Run() {
    auto* run = Find<QAbstractButton>("SBRun");
    if (!run) return false;
    // Read before the click, so that any advance counts; the wait gives up after its default
    // timeout.
    const double from = Model().GetTime();
    run->click();
    return QTest::qWaitFor([&] { return Model().GetTime() > from; });
}

void AppFixture::Stop() {
    if (auto* stop = Find<QAbstractButton>("SBStop")) stop->click();
}

ModalRun AppFixture::DriveModal(const std::function<void()>& open,
                                const std::function<void(QWidget*)>& act) {
    ModalRun seen;
    // Polls, since open may run events (activating a window) before its modal loop starts;
    // dropped when this returns, so it cannot fire after.
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        // Stopped before the wait and act below, which may run events and would otherwise let the
        // timer enter this handler again.
        poll.stop();
        seen.Widget = modal;
        seen.Name = modal->objectName();
        seen.Title = modal->windowTitle();
        // The user answers a window once it has come to the front.
        seen.Active = QTest::qWaitFor([modal] { return modal->isActiveWindow(); }, 2000);
        act(modal);
        // The guarded pointer turns null if act got the window deleted, so it is tested before
        // use.
        if (seen.Widget && seen.Widget->isVisible()) {
            seen.LeftOpen = true;
            if (auto* dialog = qobject_cast<QDialog*>(seen.Widget.data()))
                dialog->reject();
            else
                seen.Widget->hide();
        }
    });
    poll.start();
    open();
    return seen;
}

bool AppFixture::Activate(QWidget* window) {
    if (!window) return false;
    window->activateWindow();
    return QTest::qWaitFor([window] { return window->isActiveWindow(); });
}

bool AppFixture::Press(QWidget* window, const char* button) {
    auto* b = Child<QAbstractButton>(window, button);
    if (!b || !Activate(window)) return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

void AppFixture::Settle() {
    // A null receiver covers the objects of the whole thread, and only deletions are delivered, no
    // other posted events.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool DrawOneSweep(ZvModel& model, ZvBenchWindows& windows) {
    for (int events = 0; !model.AnyScopeSweepPending() && events < 200000; ++events)
        model.Advance();
    if (!model.AnyScopeSweepPending()) return false;
    windows.Refresh();
    // The refresh has to take the pending sweep; one still pending counts as not drawn.
    return !model.AnyScopeSweepPending();
}

bool MeasureToTheEnd(ZvModel& model, ZvBenchWindows& windows, TZvXferF& x) {
    for (long events = 0; events < 5'000'000 && x.IsMeasuring(); ++events) {
        model.Advance();
        // Without a pending sweep the windows are refreshed at events 0, 400, 800 and so on.
        if (model.AnyScopeSweepPending() || events % 400 == 0) windows.Refresh();
    }
    windows.Refresh();
    return x.Measurement.MeasurementComplete();
}
