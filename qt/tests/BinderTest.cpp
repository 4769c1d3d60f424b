/*
 * Binds platform controls to Qt widgets through a QtBinder and checks that state travels both
 * ways. An engine setter has to show in the widget without firing the control's user events, while
 * typing, clicking, dragging or closing has to update the control's fields and then run its
 * callback. Each slot builds its own window, parents the binder to it and fills the control's
 * fields before Bind, so the widget's first look is tested as well. Controls are declared after
 * the window and so die before its widgets, an order the bindings have to survive in every slot.
 */
#include "GuiTest.h"
#include "qt/QtBinder.h"
#include "qt/QtCanvas.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

namespace {
// Counts the Enter keys that reach a widget.
class EnterCounter : public QObject {
public:
    // Starts at zero and is only raised by the filter, so a test can read it directly once the
    // keys are sent.
    int Count = 0;

protected:
    // Installed on a parent window, this sees just the keys that the focused child left
    // unaccepted, since Qt then offers them to the parent.
    bool eventFilter(QObject*, QEvent* e) override {
        // Key_Return is the main Enter key; the keypad's is Key_Enter and would not be counted.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return)
            ++Count;
        // False lets the event go on to the window, so counting changes nothing about how it is
        // handled.
        return false;
    }
};
} // namespace

// Qt Test runs each private slot as a test of its own. The class has no fields, so nothing carries
// over from one slot to the next and they can be reordered or run singly.
class BinderTest : public QObject {
    Q_OBJECT
private slots:
    // Follows one edit through typing, losing the focus, Enter and engine changes, with running
    // counts of exits and enters. The counts are never reset, so an event fired at the wrong step
    // also breaks the later comparisons.
    void editForwardsTypingExitAndEnter() {
        QWidget window;
        auto* binder = new QtBinder(&window);
        platform::Edit edit;
        edit.Text = "5.00";
        int exits = 0, enters = 0;
        QString textOnExit;
        // The handler normalises the text, as a scale edit does.
        edit.OnExit = [&] {
            // The handler reads edit.Text before changing it, which proves that the typed text
            // reached the control before OnExit ran. It then calls SetText from inside the event,
            // so the binding must cope with being re-entered: "7" becomes "7.0" in both control
            // and widget.
            ++exits;
            textOnExit = QString::fromStdString(edit.Text);
            edit.SetText(edit.Text + ".0");
        };
        edit.OnEnter = [&] { ++enters; };
        QLineEdit* line = binder->Bind(edit);
        auto* other = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(line);
        layout->addWidget(other);
        // Watches for Enter escaping from the line edit to the window, where it could set off
        // something else.
        EnterCounter parentKeys;
        window.installEventFilter(&parentKeys);
        window.show();
        // Focus changes are delivered only in an active window; without this wait the exit checks
        // below would depend on timing.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(line->text(), QStringLiteral("5.00"));

        line->setFocus();
        // With the old text selected, the typed "7" replaces "5.00" instead of being added to it.
        line->selectAll();
        QTest::keyClicks(line, "7");
        // The control follows each keystroke, but typing alone is not an exit.
        QCOMPARE(edit.Text, "7");
        QCOMPARE(exits, 0);
        other->setFocus();
        QCOMPARE(exits, 1);
        QCOMPARE(textOnExit, QStringLiteral("7"));
        QCOMPARE(line->text(), QStringLiteral("7.0"));

        line->setFocus();
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(enters, 1);
        // The binding has to consume the key. Enter also leaves the focus where it is, so the exit
        // count stays at 1.
        QCOMPARE(parentKeys.Count, 0);
        QCOMPARE(exits, 1);

        // The engine's own changes show without firing the user's events.
        edit.SetText("1.25");
        QCOMPARE(line->text(), QStringLiteral("1.25"));
        edit.SetEnabled(false);
        QVERIFY(!line->isEnabled());
        // The line edit still had the focus when it was disabled, and Qt then moves the focus
        // away. That loss is the engine's doing and must not be reported as the user leaving the
        // edit.
        QCOMPARE(exits, 1);
        QCOMPARE(enters, 1);
    }

    // Activating another window also sends the line edit a focus-out event, with a
    // window-activation reason. The binding must tell this from a move to another control, or
    // switching windows would apply a half-typed value.
    void editIsNotLeftBySwitchingWindows() {
        QWidget window;
        auto* binder = new QtBinder(&window);
        platform::Edit edit;
        int exits = 0;
        edit.OnExit = [&] { ++exits; };
        QLineEdit* line = binder->Bind(edit);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        line->setFocus();
        // Confirms that there is a focus to lose; otherwise the zero below would prove nothing.
        QVERIFY(line->hasFocus());
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        QCOMPARE(exits, 0);
    }

    // Showing a parent in Qt also shows the children that were not explicitly hidden. A control
    // with Visible false therefore needs an explicit hide when it is bound, before the window
    // first appears.
    void controlInvisibleWhenBoundStaysHiddenWithItsParent() {
        QWidget window;
        auto* binder = new QtBinder(&window);
        platform::Button hidden;
        hidden.Visible = false;
        platform::Button shown;
        QAbstractButton* h = binder->Bind(hidden);
        QAbstractButton* s = binder->Bind(shown);
        window.show();
        QVERIFY(!h->isVisible());
        QVERIFY(s->isVisible());
        hidden.SetVisible(true);
        QVERIFY(h->isVisible());
    }

    // Exercises two groups side by side: three buttons of which a click keeps exactly one down,
    // and a lone toggle that may be released. Each step checks engine and widgets together, since
    // a checkable widget could change its own state without the engine agreeing.
    void buttonGroupKeepsOneDown() {
        QWidget window;
        auto* binder = new QtBinder(&window);
        platform::Button run, stop, other, toggle;
        platform::ButtonGroup runs(1), toggles(2);
        runs.Add(run);
        runs.Add(stop);
        runs.Add(other);
        // Set straight on the field before Bind, so the widget must pick up its first state from
        // the control.
        stop.Down = true;
        toggles.Add(toggle);
        toggle.AllowAllUp = true;
        int runClicks = 0;
        run.OnClick = [&] { ++runClicks; };
        platform::Button* engine[] = {&run, &stop, &other, &toggle};
        QAbstractButton* widgets[4];
        for (int i = 0; i < 4; ++i)
            widgets[i] = binder->Bind(*engine[i]);
        window.show();

        // Takes the wanted states in the order run, stop, other, toggle and compares both sides
        // with them. qFail records a failure without leaving the slot, so every wrong button is
        // listed, and the caller's line is passed in to make the report point at the failing step.
        auto expect = [&](std::initializer_list<bool> downs, int line) {
            int i = 0;
            for (bool down : downs) {
                if (engine[i]->Down != down || widgets[i]->isChecked() != down)
                    QTest::qFail(qPrintable(QStringLiteral("button %1: engine %2, widget %3")
                                                .arg(i)
                                                .arg(engine[i]->Down)
                                                .arg(widgets[i]->isChecked())),
                                 __FILE__, line);
                ++i;
            }
        };
        expect({false, true, false, false}, __LINE__);
        widgets[0]->click();
        QCOMPARE(runClicks, 1);
        expect({true, false, false, false}, __LINE__);
        // Clicking the button that is already down still counts as a click, but it must stay down:
        // its group does not allow all buttons up, so the widget may not uncheck itself.
        widgets[0]->click();
        QCOMPARE(runClicks, 2);
        expect({true, false, false, false}, __LINE__);
        widgets[2]->click();
        expect({false, false, true, false}, __LINE__);
        // The engine may release every button of a group; the widgets follow.
        other.SetDown(false);
        expect({false, false, false, false}, __LINE__);
        stop.SetDown(true);
        expect({false, true, false, false}, __LINE__);
        // AllowAllUp lets the toggle's second click release it. Being in a group of its own, it
        // leaves stop down throughout.
        widgets[3]->click();
        expect({false, true, false, true}, __LINE__);
        widgets[3]->click();
        expect({false, true, false, false}, __LINE__);
    }

    // Which radio button is on is the engine's: a click goes through its set, and the set may
    // have none on.
    void radioButtonsFollowTheirSet() {
        QWidget window;
        auto* binder = new QtBinder(&window);
        platform::RadioButton rising, falling;
        platform::RadioSet slope;
        slope.Add(rising);
        slope.Add(falling);
        rising.Checked = true;
        int clicks = 0;
        falling.OnClick = [&] { ++clicks; };
        // These buttons are siblings, and Qt makes sibling radio buttons exclusive by default, in
        // addition to what the platform set does.
        QRadioButton* r = binder->Bind(rising, new QRadioButton(&window));
        QRadioButton* f = binder->Bind(falling, new QRadioButton(&window));
        window.show();
        QVERIFY(r->isChecked() && !f->isChecked());

        f->click();
        QCOMPARE(clicks, 1);
        QVERIFY(falling.Checked && !rising.Checked);
        QVERIFY(f->isChecked() && !r->isChecked());
        // A second click on the checked one leaves it checked.
        f->click();
        QVERIFY(falling.Checked && f->isChecked());
        // Qt refuses to uncheck the checked button of an exclusive group, so a plain
        // setChecked(false) on the widget would have no effect. The binding has to get the set's
        // "none on" state through regardless.
        falling.SetChecked(false);
        QVERIFY(!f->isChecked() && !r->isChecked());
    }

    // Checks that the group box gets one radio button per item, that a click moves ItemIndex and
    // fires OnClick once, and that the engine can clear the choice or change the list without a
    // click being reported.
    void radioGroupShowsItsItemsAndReportsTheChoice() {
        QWidget window;
        auto* binder = new QtBinder(&window);
        platform::RadioGroup mode;
        mode.Caption = "Mode";
        mode.Items = {"Auto", "Normal"};
        mode.ItemIndex = 0;
        int clicks = 0;
        mode.OnClick = [&] { ++clicks; };
        auto* box = new QGroupBox(&window);
        // The name must be set before Bind, because the item buttons are named after it: RGMode0,
        // RGMode1 and so on.
        box->setObjectName(QStringLiteral("RGMode"));
        binder->Bind(mode, box);
        (new QVBoxLayout(&window))->addWidget(box);
        window.show();
        QCOMPARE(box->title(), QStringLiteral("Mode"));
        // Collects the buttons by counting up from 0 until a name is not found, so a gap in the
        // numbering would shorten the list and fail the size checks.
        auto buttons = [box] {
            QList<QRadioButton*> list;
            for (int i = 0;; ++i) {
                auto* b = box->findChild<QRadioButton*>(QStringLiteral("RGMode%1").arg(i));
                if (!b) return list;
                list << b;
            }
        };
        QList<QRadioButton*> shown = buttons();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1]->text(), QStringLiteral("Normal"));
        QVERIFY(shown[0]->isChecked() && !shown[1]->isChecked());

        shown[1]->click();
        QCOMPARE(clicks, 1);
        QCOMPARE(mode.ItemIndex, 1);
        QVERIFY(!shown[0]->isChecked() && shown[1]->isChecked());
        // An index of -1 stands for no choice, and both buttons must go off.
        mode.SetItemIndex(-1);
        QVERIFY(!shown[0]->isChecked() && !shown[1]->isChecked());

        // The longer list has to be on screen once SetItemIndex has run. The buttons are looked up
        // again afterwards, since pointers from the first lookup need not survive a rebuild.
        mode.Items = {"Auto", "Normal", "Single"};
        mode.SetItemIndex(2);
        shown = buttons();
        QCOMPARE(shown.size(), 3);
        QVERIFY(shown[2]->isChecked());
        QCOMPARE(clicks, 1);
    }

    // Widths set by the engine before and after Bind must reach the table, and a width changed in
    // the table must come back to the grid.
    void gridColumnWidthsGoBothWays() {
        QWidget window;
        auto* binder = new QtBinder(&window);
        platform::StringGrid grid;
        grid.SetSize(2, 2);
        grid.SetColWidth(0, 57);
        QTableWidget* table = binder->Bind(grid);
        (new QVBoxLayout(&window))->addWidget(table);
        window.show();
        QCOMPARE(table->columnWidth(0), 57);
        const int second = table->columnWidth(1);
        QVERIFY(second > 0);
        // A column whose width was never set reads 0 in the grid while the table shows it at a
        // width of its own, so 0 must not be applied as a real width.
        QCOMPARE(grid.ColWidth(1), 0);

        grid.SetColWidth(1, 44);
        QCOMPARE(table->columnWidth(1), 44);
        // The user drags a column's edge.
        table->horizontalHeader()->resizeSection(0, 80);
        QCOMPARE(grid.ColWidth(0), 80);
        QCOMPARE(table->columnWidth(0), 80);
    }

    // The engine asks for the upper pane's height before the splitter has one of its own.
    void splitterTakesTheEnginesSizeOnceShown() {
        // Covers a size requested before the splitter is laid out, one requested while it is
        // shown, and a drag by the user, which must win over the last request.
        QWidget window;
        auto* binder = new QtBinder(&window);
        platform::Splitter control;
        int moves = 0;
        control.OnMoved = [&] { ++moves; };
        auto* splitter = new QSplitter(Qt::Vertical, &window);
        splitter->addWidget(new QWidget);
        splitter->addWidget(new QWidget);
        binder->Bind(control, splitter);
        (new QVBoxLayout(&window))->addWidget(splitter);
        control.SetFirstSize(70);
        window.resize(200, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Retried rather than compared at once, because the size can only take effect after the
        // layout has given the splitter a height.
        QTRY_COMPARE(splitter->sizes().value(0), 70);
        QCOMPARE(moves, 0);

        control.SetFirstSize(120);
        QTRY_COMPARE(splitter->sizes().value(0), 120);
        // QSplitter keeps handle 0 hidden; handle 1 is the one between the two panes.
        QSplitterHandle* handle = splitter->handle(1);
        const QPoint middle = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, middle);
        // Dragging 30 pixels down from 120 aims at 150. The check asks for at least 140, leaving
        // room for how the handle is gripped but staying well clear of 120.
        QTest::mouseMove(handle, middle + QPoint(0, 30));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, middle + QPoint(0, 30));
        QVERIFY(moves >= 1);
        // Gives any queued resize the chance to run, so that a binding which wrongly reapplied 120
        // would be caught here.
        QCoreApplication::processEvents();
        // The engine did not ask again: the pane keeps the height the user dragged it to.
        QVERIFY2(splitter->sizes().value(0) >= 140,
                 qPrintable(QString::number(splitter->sizes().value(0))));
    }

    void panelProgressBarAndPaintBoxFollowTheEngine() {
        QWidget window;
        auto* binder = new QtBinder(&window);
        platform::Panel lamp;
        lamp.Caption = "Trig";
        lamp.Height = 17;
        // Green is the middle byte, so this value reads the same whether red or blue comes first;
        // the byte order itself is not tested here.
        lamp.Colour = 0x00FF00;
        platform::ProgressBar progress;
        platform::PaintBox plot;
        auto* label = qobject_cast<QLabel*>(binder->Bind(lamp, new QLabel(&window)));
        QProgressBar* bar = binder->Bind(progress);
        auto* box = new QtPaintBox(&window);
        binder->Bind(plot, box);
        QCOMPARE(label->text(), QStringLiteral("Trig"));
        QCOMPARE(label->height(), 17);
        QCOMPARE(label->palette().color(QPalette::Window), QColor(0, 255, 0));
        // The control only borrows the canvas that belongs to the paint box, so the pointer is
        // valid just as long as the box.
        QCOMPARE(plot.Canvas, &box->Canvas());

        // NoColour switches the background fill off, so the label shows what lies behind it
        // instead of the former green.
        lamp.SetColour(platform::NoColour);
        QVERIFY(!label->autoFillBackground());
        lamp.SetVisible(false);
        window.show();
        QVERIFY(!label->isVisible());
        progress.SetPosition(40);
        QCOMPARE(bar->value(), 40);
        QCOMPARE(bar->maximum(), 100);
        // The plot draws nowhere once its box is gone.
        delete box;
        // The binding must clear the pointer when the widget is destroyed, or the engine would go
        // on drawing into freed memory.
        QCOMPARE(plot.Canvas, nullptr);
    }

    // Separates four things a user can do in an editable combo: typing changes Text alone, leaving
    // the box reports nothing, Enter fires OnEnter, and picking with the arrow key fires OnChange
    // and moves ItemIndex.
    void editableComboReportsChoicesAndEnterButNotLeaving() {
        QWidget window;
        auto* binder = new QtBinder(&window);
        platform::ComboBox combo;
        combo.Items = {"4-1 Digital PI Controller", "6-1 PID Controller"};
        combo.SetItemIndex(0);
        int changes = 0, enters = 0;
        combo.OnChange = [&] { ++changes; };
        combo.OnEnter = [&] { ++enters; };
        auto* box = new QComboBox(&window);
        box->setEditable(true);
        binder->Bind(combo, box);
        auto* other = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        layout->addWidget(other);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QLineEdit* typed = box->lineEdit();

        typed->setFocus();
        typed->selectAll();
        QTest::keyClicks(typed, "6-1 PID Controller");
        QCOMPARE(combo.Text, "6-1 PID Controller");
        // Leaving a box whose text names an item is no choice of that item.
        other->setFocus();
        QCOMPARE(changes, 0);
        QCOMPARE(combo.ItemIndex, 0);

        // The text still matches the second item, yet Enter must not be turned into a choice of
        // it.
        typed->setFocus();
        QTest::keyClick(typed, Qt::Key_Return);
        QCOMPARE(enters, 1);
        QCOMPARE(changes, 0);

        // The index goes from 0 to 1, so one change is reported even though the text was already
        // that of item 1.
        QTest::keyClick(typed, Qt::Key_Down);
        QCOMPARE(changes, 1);
        QCOMPARE(combo.ItemIndex, 1);
        QCOMPARE(combo.Text, "6-1 PID Controller");
    }

    // Takes a form through caption, bounds, flags, user resizing and closing. The form's bounds
    // mean the outer frame, while ClientHeight is the height inside it.
    void formFollowsTheEngineAndReportsTheUser() {
        QWidget window;
        auto* binder = new QtBinder(&window);
        platform::Form form;
        form.Caption = "Main Scope";
        form.SetBounds(40, 50, 300, 200);
        bool mayClose = false;
        int resizes = 0;
        form.OnCloseQuery = [&] { return mayClose; };
        form.OnResize = [&] { ++resizes; };
        binder->Bind(form);
        QCOMPARE(window.windowTitle(), QStringLiteral("Main Scope"));
        QVERIFY(!window.isVisible());

        form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.frameGeometry(), QRect(40, 50, 300, 200));
        QCOMPARE(form.ClientHeight(), window.height());
        // StayOnTop is a plain field and needs Notify to reach the window. Changing window flags
        // in Qt hides the window, so the binding has to show it again.
        form.StayOnTop = true;
        form.Notify();
        QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(window.isVisible());
        QCOMPARE(resizes, 0);

        window.resize(window.width() + 20, window.height() + 10);
        // The frame grows by as much as the inside: 300 + 20 = 320 and 200 + 10 = 210. The one
        // resize counted is the user's, as those made by the engine were not reported.
        QCOMPARE(form.Width, 320);
        QCOMPARE(form.Height, 210);
        QCOMPARE(resizes, 1);
        window.move(70, 80);
        QCOMPARE(form.Left, 70);
        QCOMPARE(form.Top, 80);

        // OnCloseQuery returns mayClose, still false here, so the close is refused and both sides
        // stay visible. Once it is true the window closes and Visible has to follow.
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QVERIFY(form.Visible);
        mayClose = true;
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
        QVERIFY(!form.Visible);
    }

    // Logs each event with the cell's text at that moment, so the order of events and what the
    // engine could read during each are checked together. The grid takes column then row, while
    // QTableWidget::item takes row then column.
    void gridReportsEditsEnterAndDoubleClicks() {
        QWidget window;
        auto* binder = new QtBinder(&window);
        platform::StringGrid grid;
        grid.Editing = true;
        // Column 0 is fixed and holds the names, so its items must not be editable although
        // Editing is on.
        grid.FixedCols = 1;
        grid.SetSize(2, 3);
        grid.SetCell(0, 1, "Kp");
        grid.SetCell(1, 1, "2.5");
        QStringList log;
        auto cell = [&](int col, int row) { return QString::fromStdString(grid.Cell(col, row)); };
        grid.OnCellEdited = [&](int col, int row) {
            log << QStringLiteral("edit %1,%2 %3").arg(col).arg(row).arg(cell(col, row));
        };
        // The engine applies the row's text and writes back its own format.
        grid.OnEnter = [&] {
            log << QStringLiteral("enter %1").arg(cell(1, grid.Row));
            grid.SetCell(1, grid.Row, "3.00");
        };
        grid.OnDoubleClick = [&](int col, int row) {
            log << QStringLiteral("double %1,%2").arg(col).arg(row);
        };
        QTableWidget* table = binder->Bind(grid);
        (new QVBoxLayout(&window))->addWidget(table);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("Kp"));
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("2.5"));
        QVERIFY(!(table->item(1, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(table->item(1, 1)->flags() & Qt::ItemIsEditable);

        grid.SetCell(1, 2, "7");
        grid.SetCurrent(1, 1);
        QCOMPARE(table->item(2, 1)->text(), QStringLiteral("7"));
        QCOMPARE(table->currentRow(), 1);
        // Cells and the current position set by the engine are not user edits and must leave no
        // trace in the log.
        QVERIFY(log.isEmpty());

        table->setFocus();
        QTest::keyClick(table, Qt::Key_F2);
        // F2 opens an editor inside the cell, which takes the focus; later keys must go to it and
        // not to the table.
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor && editor != table);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, "3");
        QTest::keyClick(editor, Qt::Key_Return);
        // The edit has to be committed before OnEnter runs, so the handler reads "3" and not
        // "2.5". Its SetCell to "3.00" must not add another edit entry.
        QTRY_COMPARE(log, QStringList({"edit 1,1 3", "enter 3"}));
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("3.00"));

        // With no editor open, Enter on the table still reports the current row.
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(log.size(), 3);
        QCOMPARE(log.last(), QStringLiteral("enter 3.00"));

        const QPoint at = table->visualItemRect(table->item(2, 1)).center();
        // A real double-click: the first click, then the double-click event.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(log.last(), QStringLiteral("double 1,2"));
        QCOMPARE(grid.Row, 2);
        // Qt can delay opening an editor after a click until a double-click is ruled out. Waiting
        // past that interval shows that none opens late: the table keeps the focus and the log
        // stays at two entries from the edit, one Enter and one double-click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QCOMPARE(QApplication::focusWidget(), table);
        QCOMPARE(log.size(), 4);
    }

    // Typing would write into the destroyed control if the binding still pointed at it; the widget
    // must instead carry on alone.
    void bindingOutlivesItsControl() {
        QWidget window;
        auto* binder = new QtBinder(&window);
        auto edit = std::make_unique<platform::Edit>();
        QLineEdit* line = binder->Bind(*edit);
        window.show();
        edit.reset();
        QTest::keyClicks(line, "12");
        QCOMPARE(line->text(), QStringLiteral("12"));
    }
};

// Static linkage lets every test source use this same name without a clash at link time.
static GuiTestRegistration<BinderTest> registration;

#include "BinderTest.moc"
