// The main scope's window of the running application: the traces where the channels put them,
// the constants grid and its adjust dialog, the buttons, the mouse and the channel dialog.

#include "AppFixture.h"
#include "GuiTest.h"

#include "core/ZvChannel.h"
#include "core/ZvUndo.h"
#include "core/ZvVar.h"
#include "qt/QtAdjustWindow.h"
#include "qt/QtCanvas.h"
#include "windows/scope/TZvScopeF.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

// QAbstractButton is the common base of push buttons, tool buttons and check boxes, so one helper
// can find each of them by object name.
QAbstractButton* Button(QWidget* window, const char* name) {
    return Child<QAbstractButton>(window, name);
}

} // namespace

// The tests work on the real widgets and compare them with the scope's own fields, in both
// directions. Each one starts a new application and requires an empty app.Sink.Texts before it is
// done with the scope.
class ScopeWindowTest : public QObject {
    Q_OBJECT
private slots:
    void drawingAreaShowsTheTracesWhereTheChannelsPutThem() {
        AppFixture app;
        TZvScopeF& s = app.Scope();
        // The QPointer becomes null when the widget is destroyed, which the last check of this
        // test depends on.
        QPointer<QWidget> window = app.WindowOf(s);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* screen = Child<QtPaintBox>(window, "PBScreen");
        QVERIFY(screen);
        // The scope has to draw on this widget's own canvas and use its size; otherwise the pixel
        // positions worked out below would not match the image.
        QCOMPARE(s.GetCanvas(), &screen->Canvas());
        QCOMPARE(s.ScreenWidth, screen->width());
        QCOMPARE(s.ScreenHeight, screen->height());
        QVERIFY(DrawOneSweep(app.Model(), app.Windows()));

        const QImage shown = screen->grab().toImage();
        const int i = s.IndexOfChannel("vF");
        QVERIFY(i >= 0);
        const ZvChannel& vF = *s.Acquisition.Channels[i];
        const ZvChannel& h = *s.HorizontalChannel();
        QVERIFY(vF.Showing);
        const QColor blue(ToQRgb(static_cast<platform::Colour>(s.ChannelColour(i))));
        // Pins the colour itself; the comparison with ChannelColour alone would also accept a
        // wrong colour used in both places.
        QCOMPARE(blue, QColor(0, 0, 255));
        // Each segment's first pixel is drawn; vF is drawn after vC and lies on top.
        int checked = 0;
        QStringList wrong;
        // The samples lie in a ring: the walk goes from ScreenStart up to, but not including,
        // ScreenIndex and wraps at Length. With a Length of 1000, slot 999 is followed by slot 0.
        for (int k = s.Acquisition.ScreenStart; k != s.Acquisition.ScreenIndex;
             k = (k + 1) % s.Acquisition.Length) {
            const int next = (k + 1) % s.Acquisition.Length;
            const QPoint at(h.XPixel(k), vF.YPixel(k));
            // A sample on the same pixel as the next one has no segment of its own to look for,
            // and a point outside the image has no pixel to read. Both are skipped and not
            // counted.
            if (at == QPoint(h.XPixel(next), vF.YPixel(next)) || !shown.rect().contains(at))
                continue;
            ++checked;
            // Misses are collected rather than ending the test at the first, so the failure
            // message can show up to five of them.
            if (QColor(shown.pixel(at)) != blue)
                wrong << QStringLiteral("slot %1 at %2,%3").arg(k).arg(at.x()).arg(at.y());
        }
        // Guards against a pass without evidence: if nearly all slots were skipped, the list of
        // misses would be empty too.
        QVERIFY2(checked > s.Acquisition.Length / 2, qPrintable(QString::number(checked)));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 5).join(QStringLiteral("; "))));

        auto* lamp = Child<QWidget>(window, "PTrigLamp");
        QVERIFY(lamp);
        QCOMPARE(lamp->palette().color(QPalette::Window),
                 QColor(ToQRgb(static_cast<platform::Colour>(s.TriggerLampColour))));
        auto* scales = Child<QWidget>(window, "PScales");
        QVERIFY(scales);
        QCOMPARE(scales->height(), s.ScalesPanelHeight);
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));

        // The window goes with its scope.
        QVERIFY(app.ChooseModel(PidModel));
        // The widget may be deleted only in a later turn of the event loop, so pending events run
        // before the pointer is checked.
        AppFixture::Settle();
        QVERIFY(window.isNull());
    }

    void constantsGridOpensAnAdjustDialogThatStepsTheConstant() {
        AppFixture app;
        TZvScopeF& s = app.Scope();
        QWidget* window = app.WindowOf(s);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        ZvConst* kvp = app.Bench().Consts.FindByName("KVP");
        QVERIFY(kvp);
        auto* grid = Child<QTableWidget>(window, "SGConsts");
        QVERIFY(grid);
        // The user opens the "Constants" tab.
        Child<QTabWidget>(window, "PCControls")->setCurrentWidget(grid->parentWidget());
        // The mouse events below aim at a place in the grid, which needs the tab to be in front
        // and laid out.
        QVERIFY(grid->isVisible());
        int row = -1;
        // The row is found by the constant's name, so the test does not depend on the order of the
        // constants. If it is missing, row stays -1 and the next check fails.
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0)->text() == QStringLiteral("KVP")) row = r;
        QVERIFY(row >= 0);

        // The item's rectangle is in the viewport's coordinates, so the clicks go to the viewport
        // and not to the grid.
        const QPoint cell = grid->visualItemRect(grid->item(row, 1)).center();
        // A real double-click: the first click, then the double-click event.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
        // The path to the dialog's widget: the constant leads to its form, and the host leads from
        // the form to the window that shows it.
        platform::Form* form = app.Bench().ConstForms->Find(*kvp);
        QVERIFY(form);
        QPointer<QWidget> adjust = app.Host.WindowOf(*form);
        QVERIFY(qobject_cast<QtAdjustWindow*>(adjust.data()));
        // The check on the keyboard focus below can hold only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(adjust));
        QCOMPARE(adjust->windowTitle(), QStringLiteral("KVP"));
        QVERIFY(adjust->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        auto* value = Child<QLineEdit>(adjust, "EValue");
        // The number is padded on the left to eight characters, so the spaces are part of what is
        // compared.
        QCOMPARE(value->text(), QStringLiteral("    0.72"));
        QVERIFY(value->hasFocus());

        auto* up = Button(adjust, "BBUp");
        QVERIFY(up && up->isEnabled());
        QTest::mouseClick(up, Qt::LeftButton);
        // One press of the button takes the constant from 0.72 to 1, not by a fixed amount added
        // to the odd value.
        QCOMPARE(kvp->Value, 1.0);
        QCOMPARE(value->text(), QStringLiteral("       1"));
        QCOMPARE(grid->item(row, 1)->text(), QStringLiteral("       1"));
        // The scope's own grid takes the column first, while the Qt grid takes the row first; both
        // name the same cell.
        QCOMPARE(s.SGConsts.Cell(1, row), std::string("       1"));
        QCOMPARE(app.Bench().Undo->UndoCaption, std::string("Undo KVP =        1"));
        QVERIFY(adjust->isVisible());

        // Typed into the grid's cell and entered, the value reaches the dialog too.
        QVERIFY(AppFixture::Activate(window));
        grid->setCurrentCell(row, 1);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        // F2 opens an editor inside the cell, which takes the focus. If the focus were still on
        // the grid, the keys would not reach an editor, so this is checked first.
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor && editor != grid);
        // Selects the old text so that typing replaces it instead of adding to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, "0.5");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(kvp->Value, 0.5);
        // Compared with the constant's own text, so dialog and grid must both follow the change,
        // whatever the number format.
        QCOMPARE(value->text(), ToQString(kvp->ValueText));
        QCOMPARE(grid->item(row, 1)->text(), ToQString(kvp->ValueText));
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }

    void buttonsMouseAndChannelDialogReachTheScope() {
        AppFixture app;
        TZvScopeF& s = app.Scope();
        QWidget* window = app.WindowOf(s);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        QRadioButton* normal = nullptr;
        // The radio buttons are told apart by their text, and normal stays null if none matches.
        for (auto* r : Child<QGroupBox>(window, "RGTrigMode")->findChildren<QRadioButton*>())
            if (r->text() == QStringLiteral("Normal")) normal = r;
        QVERIFY(normal);
        // Starts from automatic mode, so that the click on Normal is a real change. The roll box
        // is enabled in this mode and must be disabled after the click.
        s.SetAutoMode();
        QVERIFY(!normal->isChecked());
        QVERIFY(Button(window, "CBTrigRoll")->isEnabled());
        normal->click();
        QVERIFY(s.Acquisition.Trigger->NormalMode);
        QVERIFY(normal->isChecked());
        QVERIFY(!Button(window, "CBTrigRoll")->isEnabled());

        Button(window, "SBOneCursor")->click();
        QCOMPARE(s.CursorMode, 1);
        // The two cursor buttons exclude each other: pressing one has to release the other on
        // screen as well.
        QVERIFY(Button(window, "SBOneCursor")->isChecked());
        QVERIFY(!Button(window, "SBNoCursors")->isChecked());
        QWidget* cursors = Child<QWidget>(window, "CursorForm");
        QVERIFY(cursors);
        QVERIFY(QTest::qWaitForWindowExposed(cursors));
        QCOMPARE(cursors->windowTitle(), QStringLiteral("Scope Cursors"));
        auto* screen = Child<QtPaintBox>(window, "PBScreen");
        QTest::mousePress(screen, Qt::LeftButton, {}, QPoint(30, 40));
        QCOMPARE(screen->cursor().shape(), Qt::PointingHandCursor);
        // The drag passes x = 70 and ends at 75. The cursor must stand at 75, so the release
        // itself sets the last position. The pointer's shape is a hand while dragging and an arrow
        // afterwards.
        QTest::mouseMove(screen, QPoint(70, 40));
        QTest::mouseRelease(screen, Qt::LeftButton, {}, QPoint(75, 40));
        QCOMPARE(s.Cursor1X, 75);
        QCOMPARE(screen->cursor().shape(), Qt::ArrowCursor);

        // The first callback opens the channel dialog. The second works in it, hiding all channels
        // and then pressing BOkay, which has to close it: LeftOpen must be false and no modal
        // window may remain.
        const ModalRun run = app.DriveModal([&] { Button(window, "BVertAdd")->click(); },
                                            [&](QWidget* dialog) {
                                                Button(dialog, "BUnshowAll")->click();
                                                Button(dialog, "BOkay")->click();
                                            });
        QCOMPARE(run.Name, QStringLiteral("AddDialog"));
        QVERIFY(!run.LeftOpen);
        QVERIFY(!QApplication::activeModalWidget());
        for (const ZvChannel* c : s.Acquisition.Channels)
            QVERIFY2(!c->Showing, c->Var->Name.c_str());
        // One scale line is left even with every channel hidden.
        QCOMPARE(s.MScales.Lines.size(), std::size_t(1));
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }
};

// Registers the class before main runs, as long as this file is linked into the test program.
static GuiTestRegistration<ScopeWindowTest> registration;

#include "ScopeWindowTest.moc"
