// What a new user meets in the first hour, on the application's own windows: the small windows
// open beside their owners, two generators side by side, the model list left alone while typed
// into, and the analyzer's window whole at every size it is given.

#include "AppFixture.h"
#include "GuiTest.h"

#include "qt/QtCanvas.h"
#include "windows/scope/TZvScopeF.h"
#include "windows/wavegen/TZvWaveGenF.h"
#include "windows/xfer/TZvXferF.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

// This is the full screen rectangle, including any part that a task bar or panel covers.
QRect Screen() {
    return QGuiApplication::primaryScreen()->geometry();
}

// A rectangle at 0,60 that is 260 wide and 260 high reads "0,60 260x260". The text is used in
// failure messages, where the numbers tell how far a window is off.
QString Describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The window a form shows in, once shown.
QWidget* Shown(AppFixture& app, const platform::Form& form) {
    // Null stands both for a form that has no window and for a window that did not appear in time,
    // so callers need only one check before they use its geometry.
    QWidget* w = app.Host.WindowOf(form);
    return w && QTest::qWaitForWindowExposed(w) ? w : nullptr;
}

} // namespace

// These tests judge windows by their frame rectangles and by pixels, as a user would see them, and
// much less by engine state. Most geometry checks therefore wait until windows are exposed or
// events are processed, since a rectangle read too early may lack its frame or its final place.
class FirstHourTest : public QObject {
    Q_OBJECT
private slots:
    void smallWindowsOpenBesideTheirOwners_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("scope cursors") << QStringLiteral("scope cursors");
        QTest::newRow("analyzer cursors") << QStringLiteral("analyzer cursors");
        QTest::newRow("model picture") << QStringLiteral("model picture");
        QTest::newRow("model description") << QStringLiteral("model description");
    }

    // Each branch opens one small window and notes two things: the form that was opened and the
    // widget it must not cover. The placement rules after the branches are then the same for the
    // four rows. The model description is the final else, so a new row needs its own branch before
    // it.
    void smallWindowsOpenBesideTheirOwners() {
        QFETCH(QString, window);
        AppFixture app(DigitalPi);
        TZvControlPanelF& e = app.Engine();
        // The windows are up and framed before the user's first click.
        QTest::qWait(50);
        const platform::Form* small = nullptr;
        QWidget* owner = nullptr;
        if (window == "scope cursors") {
            // The cursor windows are opened through the engine's button object, while the main
            // window's buttons are pressed as widgets found by name.
            app.Scope().SBOneCursor.UserClick();
            small = &app.Scope().CursorForm.Window;
            owner = app.WindowOf(app.Scope());
        } else if (window == "analyzer cursors") {
            app.Analyzer().SBOneCursor.UserClick();
            small = &app.Analyzer().Cursors.Window;
            owner = app.WindowOf(app.Analyzer());
        } else if (window == "model picture") {
            QVERIFY(AppFixture::Press(&app.Panel, "SBShowModelBMP"));
            small = &e.ModelDisplay->Window;
            owner = &app.Panel;
        } else {
            QVERIFY(AppFixture::Press(&app.Panel, "BShowModelTXT"));
            small = &e.ModelDisplayText->Window;
            owner = &app.Panel;
        }
        QWidget* w = app.Host.WindowOf(*small);
        // The cursor windows are the owner windows' own children.
        if (!w && owner)
            w = owner->findChild<QWidget*>(window == "scope cursors" ? "CursorForm" : "DSACursors");
        QVERIFY(w);
        QTRY_VERIFY(w->isVisible());
        // The frame rectangle includes title bar and borders, so a window whose title bar alone
        // covers the owner or leaves the screen fails as well.
        const QRect placed = w->frameGeometry();
        // All of it on screen where it fits (a picture may be wider than a small screen).
        const bool fits =
            placed.width() <= Screen().width() && placed.height() <= Screen().height();
        // If the window fits, the whole frame must be on the screen. If it doesn't, only the top
        // left corner has to be, so that the title can be reached: on a screen 800 wide, a frame
        // 900 wide passes when it starts at 0,0.
        QVERIFY2(fits ? Screen().contains(placed) : Screen().contains(placed.topLeft()),
                 qPrintable(Describe(placed)));
        // Windows that merely touch are accepted, because intersects needs at least one shared
        // pixel.
        QVERIFY2(!placed.intersects(owner->frameGeometry()),
                 qPrintable(Describe(placed) + " over " + Describe(owner->frameGeometry())));
    }

    // A meter opens where no other window is, beside the main window: not over its menus or
    // model list.
    void meterOpensInFreeSpace() {
        AppFixture app(DigitalPi);
        QTest::qWait(50);
        // The names and rectangles of the visible top-level windows that overlap w are collected,
        // so an empty list means free space. Menus, tool tips and the splash window are left out
        // because they do not stay on the desktop.
        const auto clear = [](QWidget* w) {
            QStringList covered;
            for (QWidget* other : QApplication::topLevelWidgets())
                if (other != w && other->isVisible() && other->windowType() != Qt::Popup &&
                    other->windowType() != Qt::ToolTip && other->objectName() != "Splash" &&
                    other->frameGeometry().intersects(w->frameGeometry()))
                    covered << other->objectName() + " " + Describe(other->frameGeometry());
            return covered;
        };
        // The test screen is small: the instruments make room as a user would.
        app.Scope().Window.SetBounds(0, 60, 260, 260);
        // The scope covers x 0 to 259 and the analyzer x 540 to 799, so as far as these two go the
        // strip from 260 to 539 stays free, down to the generator's top at y 515. Changing one of
        // these numbers may leave no room for the meter.
        app.Analyzer().Window.SetBounds(540, 60, 260, 260);
        app.Generator().Window.SetBounds(0, 515, 636, 85);
        QApplication::processEvents();
        app.ActionOf(app.Engine().MIAddMeter)->trigger();
        QVERIFY(!app.Windows().Meters.empty());
        QWidget* meter = Shown(app, app.Windows().Meters.back()->Window);
        QVERIFY(meter);
        // Comparing the joined names with an empty string makes a failure print which windows the
        // meter overlaps.
        QCOMPARE(clear(meter).join(", "), QString());
    }

    // The models chosen here must come with exactly two generators, which the slot checks before
    // it uses both entries.
    void twoGeneratorsDoNotHideEachOther_data() {
        QTest::addColumn<QString>("model");
        QTest::newRow("7-1") << QStringLiteral("7-1 Dist. Response of PI Controller");
        QTest::newRow("16-1") << QStringLiteral("16-1 Cascade Position Loop");
        QTest::newRow("16-2") << QStringLiteral("16-2 PID Position Loop");
    }

    void twoGeneratorsDoNotHideEachOther() {
        QFETCH(QString, model);
        // The fixture receives a plain character pointer. Keeping the bytes in a variable declared
        // before the fixture means they outlive it, as locals are destroyed in reverse order.
        const QByteArray title = model.toUtf8();
        AppFixture app(title.constData());
        QCOMPARE(app.Windows().WaveGens.size(), std::size_t(2));
        QWidget* first = Shown(app, app.Windows().WaveGens[0]->Window);
        QWidget* second = Shown(app, app.Windows().WaveGens[1]->Window);
        QVERIFY(first && second);
        const QRect a = first->frameGeometry(), b = second->frameGeometry();
        QVERIFY2(!a.intersects(b), qPrintable(Describe(a) + " and " + Describe(b)));
        // Without this check, a generator pushed off the screen would also count as not hiding the
        // other.
        QVERIFY(Screen().contains(a) && Screen().contains(b));
    }

    // Slower than the 100 ms display timer, as a person types.
    void typedTitleSurvivesTheDisplayTimer() {
        AppFixture app(DigitalPi);
        auto* list = app.Find<QComboBox>("ModelCmB");
        QVERIFY(list && list->lineEdit());
        QLineEdit* typed = list->lineEdit();
        QVERIFY(AppFixture::Activate(&app.Panel));
        typed->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(typed->hasFocus());
        // Selecting the old title lets the typed one replace it, and the check on the selection
        // proves that the shortcut reached the edit.
        QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(typed->hasSelectedText());
        // The 130 ms pause is longer than the timer's 100 ms, so a tick falls between one key and
        // the next. The 18 characters take about 2.3 seconds; if a tick wrote the current title
        // back into the edit, the typed text would be spoilt.
        QTest::keyClicks(typed, QStringLiteral("2-1 PI+ Controller"), Qt::NoModifier, 130);
        QCOMPARE(typed->text(), QStringLiteral("2-1 PI+ Controller"));
        QTest::keyClick(typed, Qt::Key_Return);
        // Return accepts the typed title and switches the model. No constant was changed, so the
        // switch must go through without a question.
        QCOMPARE(ToQString(app.Model().Title), QStringLiteral("2-1 PI+ Controller"));
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }

    void analyzerLooksWhole() {
        AppFixture app(DigitalPi);
        QWidget* window = app.WindowOf(app.Analyzer());
        QVERIFY(window && QTest::qWaitForWindowExposed(window));
        // A QToolButton with autoRaise draws its raised frame only under the mouse, so at rest it
        // would not look like a button.
        for (const char* name : {"SBRun", "SBControls", "SBSetup"}) {
            auto* b = Child<QToolButton>(window, name);
            QVERIFY(b);
            QVERIFY2(!b->autoRaise(), name);
        }
        auto* tabs = Child<QTabWidget>(window, "PCScales");
        QVERIFY(tabs);
        // QRect::right() is the last pixel inside the rectangle, which is why the comparison is
        // strict: in a bar 200 wide, a tab that ends at pixel 199 still fits and one that ends at
        // 200 is cut off.
        for (int i = 0; i < tabs->count(); ++i)
            QVERIFY2(tabs->tabBar()->tabRect(i).right() < tabs->tabBar()->width(),
                     qPrintable(tabs->tabText(i)));
        // Each scale label sits right above its edit.
        tabs->setCurrentIndex(2);
        // Widgets on a hidden tab page may not have been laid out yet, so positions are read only
        // after the page with this edit is showing.
        QTRY_VERIFY(Child<QLineEdit>(window, "EFreqMin")->isVisible());
        auto* edit = Child<QLineEdit>(window, "EFreqMin");
        const QLabel* label = nullptr;
        for (const QLabel* l : tabs->currentWidget()->findChildren<QLabel*>())
            if (l->text() == QStringLiteral("Min (Hz)")) label = l;
        QVERIFY(label);
        // Both positions are mapped to the window, since label and edit need not share a parent. A
        // label at y 100 with height 14 ends at 114; an edit at 118 gives a gap of 4, which
        // passes. A negative gap means that they overlap.
        const int gap = edit->mapTo(window, QPoint(0, 0)).y() -
                        (label->mapTo(window, QPoint(0, 0)).y() + label->height());
        QVERIFY2(gap >= 0 && gap <= 8, qPrintable(QString::number(gap)));
    }

    void captureSizesAreTheWindowsSizes() {
        AppFixture app(DigitalPi);
        QWidget* analyzer = app.WindowOf(app.Analyzer());
        QWidget* scope = app.WindowOf(app.Scope());
        QVERIFY(analyzer && scope);
        app.ActionOf(app.Engine().MIForCapture)->trigger();
        // The 256 by 256 applies to the outer frame, so the area inside is smaller. The new size
        // arrives through window events, hence the polling.
        QTRY_COMPARE(analyzer->frameGeometry().size(), QSize(256, 256));
        QTRY_COMPARE(scope->frameGeometry().size(), QSize(256, 256));
    }

    // Curves drawn on the single plot must not show through once the split plots replace it.
    void splitScreenShowsNoCurveOfTheSinglePlot() {
        AppFixture app(DigitalPi);
        TZvXferF& x = app.Analyzer();
        QWidget* window = app.WindowOf(x);
        QVERIFY(window && QTest::qWaitForWindowExposed(window));
        // The order is essential: the single layout is chosen first and a complete measurement is
        // drawn in it, so that there is a curve which could be left behind when the split layout
        // replaces it.
        x.MISingleClick();
        x.SBRun.UserClick();
        QVERIFY(MeasureToTheEnd(app.Model(), app.Windows(), x));
        QApplication::processEvents();
        x.MISplitClick();
        // Events are processed before the refresh so that the split plots have their place and
        // size, and again after it so that the repainting is finished before the picture is taken.
        QApplication::processEvents();
        app.Windows().Refresh();
        QApplication::processEvents();
        auto* split = Child<QWidget>(window, "PSplit");
        auto* upper = Child<QtPaintBox>(window, "PBTopScreen");
        auto* lower = Child<QtPaintBox>(window, "PBBottomScreen");
        QVERIFY(split && upper && lower && split->isVisible());
        const QImage shown = split->grab().toImage();
        // The plot rectangles are mapped into PSplit's coordinates, because the grabbed picture
        // starts at that widget's top left corner.
        const QRect plots[] = {QRect(upper->mapTo(split, QPoint(0, 0)), upper->size()),
                               QRect(lower->mapTo(split, QPoint(0, 0)), lower->size())};
        const QColor trace = QColor::fromRgb(ToQRgb(x.TraceColours[0]));
        int stray = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int px = 0; px < shown.width(); ++px) {
                const QPoint at(px, y);
                // The trace colour belongs inside the two plots, so only the pixels around and
                // between them are examined. A pixel counts when its colour equals that of the
                // first trace exactly.
                if (plots[0].contains(at) || plots[1].contains(at)) continue;
                if (QColor(shown.pixel(at)) == trace) ++stray;
            }
        QCOMPARE(stray, 0);
    }
};

// The class name that the factory carries is read from the meta object, so renaming the class
// needs no change besides this template argument.
static GuiTestRegistration<FirstHourTest> registration;

#include "FirstHourTest.moc"
