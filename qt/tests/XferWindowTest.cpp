// The analyzer's window of the running application: a measurement drawn where the engine's
// axes put it, the mouse reaching the cursors, the layout following the engine, the set-up
// dialog, Find on the default split screen, and the window going with its analyzer.

#include "AppFixture.h"
#include "GuiTest.h"

#include "core/ZvUtils.h"
#include "instruments/xfer/BodeAxes.h"
#include "qt/QtCanvas.h"
#include "windows/xfer/TZvXferF.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>

#include <cmath>

namespace {

// Column of bin k on the gain plot, as the curves place it.
int BinColumn(const TZvXferF& x, int k, int width) {
    // The clamp keeps the result off the two border columns: a plot 600 wide yields 1 to 598.
    // Frequencies beyond the axis therefore land on column 1 or 598, and neighbouring bins can
    // share a column anywhere they lie closer together than a pixel.
    return ClampInt(BodeAxes::FrequencyColumn(x.Measurement.BinFrequency(k), x.Measurement.FreqMin,
                                              x.Measurement.FreqMax, width),
                    1, width - 2);
}

QAbstractButton* Button(QWidget* window, const char* name) {
    return Child<QAbstractButton>(window, name);
}

// The button in the given column of the grid row that holds the edit ("<" is 0, ">" is 2).
QAbstractButton* BesideEdit(QWidget* dialog, const char* edit, int column) {
    // The edit supplies the row and the caller the column, so a test can reach a button that it
    // does not know by name.
    auto* line = Child<QLineEdit>(dialog, edit);
    for (QGridLayout* grid : dialog->findChildren<QGridLayout*>()) {
        const int at = grid->indexOf(line);
        // indexOf() gives -1 for a grid that does not hold the edit, and the search goes on to the
        // next one. An empty cell, or one whose widget is not a button, gives null, as does an
        // edit that lies in no grid.
        if (at < 0) continue;
        int row, col, rows, cols;
        grid->getItemPosition(at, &row, &col, &rows, &cols);
        QLayoutItem* item = grid->itemAtPosition(row, column);
        return item ? qobject_cast<QAbstractButton*>(item->widget()) : nullptr;
    }
    return nullptr;
}

// Replaces an edit's text as the user types it, then leaves the edit for the next control.
void TypeAndLeave(QLineEdit* edit, const QString& text) {
    // Selecting the whole text makes the first key replace it instead of adding to it. The Tab at
    // the end is needed too: leaving the field makes the edit hand over its text, and callers
    // check the result right after this call.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
}

} // namespace

// Each test builds its own AppFixture, so none depends on the analyzer state another one left.
// QVERIFY and QCOMPARE return from the function they stand in; inside a lambda that would end just
// the lambda, so the dialog tests collect their findings in locals and compare them after the
// dialog has closed.
class XferWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Follows one measurement from the Run button to the pixels. The expected column and row come
    // from the same BodeAxes functions and the measurement's own scale, so the test holds for any
    // window size that leaves the plot wide enough.
    void measurementIsDrawnWhereTheAxesSay() {
        AppFixture app(AnalogFilters);
        TZvXferF& x = app.Analyzer();
        QWidget* window = app.WindowOf(x);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), QStringLiteral("Dynamic Signal Analyzer"));
        auto* gain = Child<QtPaintBox>(window, "PBTopScreen");
        auto* phase = Child<QtPaintBox>(window, "PBBottomScreen");
        QVERIFY(gain && phase);
        QVERIFY(gain->isVisible());
        QVERIFY(phase->isVisible());
        // Split screen is the state the window opens in: gain above, phase below, and the single
        // plot hidden.
        QVERIFY(!Child<QtPaintBox>(window, "PBScreen")->isVisible());

        QAbstractButton* run = Button(window, "SBRun");
        QVERIFY(run);
        run->click();
        // The engine's button and the widget each hold a pressed state. Both must follow the
        // click, and the widget must pop up again by itself once the measurement has ended.
        QVERIFY(x.SBRun.Down);
        QVERIFY(run->isChecked());
        QVERIFY(x.IsMeasuring());
        QVERIFY(MeasureToTheEnd(app.Model(), app.Windows(), x));
        QVERIFY(!run->isChecked());
        QCOMPARE(x.Measurement.InputChannel->GetName(), "vC");
        QCOMPARE(x.Measurement.OutputChannel->GetName(), "vLP1");
        // The layout settles first (a resize clears a plot); the display timer then redraws.
        QApplication::processEvents();
        app.Windows().Refresh();

        // The lowest bin of the first column past a third of the plot: the curve passes
        // through its point, and nowhere far above or below it in that column.
        const int width = gain->width();
        const int height = gain->height();
        // Rows and columns are computed for the widget but drawn on the canvas. Unless the two
        // have the same width, the pixel checks below would look in the wrong place.
        QCOMPARE(gain->Canvas().Width(), width);
        // Starting at 2 keeps k - 1 at bin 1 or higher. The second condition skips a bin that
        // shares its column with the one before: at width 600, the loop stops at the first bin
        // that opens a new column from 201 on.
        int k = 2;
        while (k < x.Measurement.BinCount() - 1 &&
               (BinColumn(x, k, width) <= width / 3 ||
                BinColumn(x, k, width) == BinColumn(x, k - 1, width)))
            ++k;
        const int column = BinColumn(x, k, width);
        // Rejects a search that ran out of bins before passing the third, and a column that the
        // clamp moved to the right border, where the curve need not pass through the bin's own
        // point.
        QVERIFY(column > width / 3 && column < width - 2);
        const int row =
            ClampInt(BodeAxes::ValueRow(x.Measurement.BinGain(0, k), x.Measurement.GainOffset,
                                        x.Measurement.GainScale, height, x.VerticalDivisions),
                     1, height - 2);
        const QImage shown = gain->grab().toImage();
        const QColor trace = QColor(ToQRgb(x.TraceColours[0]));
        // An exact colour match, so the trace has to be drawn unblended at this pixel.
        QCOMPARE(QColor(shown.pixel(column, row)), trace);
        // Scans the whole column for the trace colour. With the point at row 100, trace pixels may
        // lie in rows 96 to 104, which leaves room for the line's slope, and there must be at
        // least two of them.
        int traceRows = 0;
        for (int y = 0; y < height; ++y)
            if (QColor(shown.pixel(column, y)) == trace) {
                ++traceRows;
                QVERIFY2(std::abs(y - row) <= 4, qPrintable(QString::number(y)));
            }
        QVERIFY(traceRows >= 2);

        // A drag on the phase plot moves cursor 1; the cursor window reads it out.
        Button(window, "SBOneCursor")->click();
        QCOMPARE(x.CursorMode, 1);
        QWidget* cursors = Child<QWidget>(window, "DSACursors");
        QVERIFY(cursors);
        QVERIFY(QTest::qWaitForWindowExposed(cursors));
        QCOMPARE(cursors->windowTitle(), QStringLiteral("DSA Cursors"));
        // The cursor must end at the column of the release, not at that of the press (20 to the
        // left) or of the move (5 to the left). The y values play no part in Cursor1X.
        QTest::mousePress(phase, Qt::LeftButton, {}, QPoint(column - 20, 10));
        QTest::mouseMove(phase, QPoint(column - 5, 12));
        QTest::mouseRelease(phase, Qt::LeftButton, {}, QPoint(column, 12));
        QCOMPARE(x.Cursor1X, column);
        // The read-out is brought up to date by a refresh, not by the drag itself, so the grid is
        // read after this call.
        app.Windows().Refresh();
        auto* grid = Child<QTableWidget>(cursors, "SGDisplay");
        QVERIFY(grid);
        QCOMPARE(grid->columnCount(), 2);
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("Freq (Hz)"));
        QCOMPARE(grid->item(0, 1)->text(), ToQString(FormatNumber(x.ColumnFrequency(column))));
        QCOMPARE(grid->columnWidth(0), TZvXferCursorF::TitleColumnWidth);
        // Joining the collected texts into the failure message shows what the application
        // reported, where a bare count would not.
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }

    // Changes go from the engine to the widgets here: a height set in code, the screen mode chosen
    // in the pop-up, and the control panel hidden by its button. In the last two the engine's own
    // state is checked along with the widget's.
    void layoutFollowsTheEngine() {
        AppFixture app(AnalogFilters);
        TZvXferF& x = app.Analyzer();
        QWidget* window = app.WindowOf(x);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* upper = Child<QtPaintBox>(window, "PBTopScreen");
        auto* single = Child<QtPaintBox>(window, "PBScreen");

        x.SetUpperPlotHeight(120);
        // The splitter gets its new sizes while events are processed, so the comparison is
        // repeated until it holds or times out.
        QTRY_COMPARE(upper->height(), 120);

        auto* popup = Child<QMenu>(window, "PMStoreShow");
        QVERIFY(popup);
        QMenu* screen = nullptr;
        // Menu items are found by their text, so renaming "Screen" or "Single" breaks the lookup.
        // Triggering the action directly avoids opening the pop-up, which would wait for the user.
        for (QAction* a : popup->actions())
            if (a->menu() && a->text() == QStringLiteral("Screen")) screen = a->menu();
        QVERIFY(screen);
        QAction* singleItem = nullptr;
        for (QAction* a : screen->actions())
            if (a->text() == QStringLiteral("Single")) singleItem = a;
        QVERIFY(singleItem);
        singleItem->trigger();
        QVERIFY(!x.IsSplit());
        QVERIFY(single->isVisible());
        QVERIFY(!upper->isVisible());
        // The single plot gets the grid at the next refresh: the gain's zero line across it.
        app.Windows().Refresh();
        QtCanvas& plot = single->Canvas();
        // The row is computed from the canvas height after the switch, because the single plot is
        // sized separately from the upper one. No measurement is started in this test, so no trace
        // is expected over the line at mid-width.
        const int zero = BodeAxes::ZeroLineRow(x.Measurement.GainOffset, x.Measurement.GainScale,
                                               plot.Height(), x.VerticalDivisions);
        QCOMPARE(plot.Pixel(plot.Width() / 2, zero), x.GridColour);

        Button(window, "SBControls")->click();
        QVERIFY(!Child<QWidget>(window, "PControls")->isVisible());
        QVERIFY(!x.PControls.Visible);
    }

    // The engine sets the upper plot's height when it arranges the windows; then the user may
    // drag the splitter.
    void upperPlotTakesTheArrangedHeightAndTheUsersDrag() {
        AppFixture app;
        TZvXferF& x = app.Analyzer();
        QWidget* window = app.WindowOf(x);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* upper = Child<QtPaintBox>(window, "PBTopScreen");
        auto* splitter = Child<QSplitter>(window, "Splitter");
        QVERIFY(upper && splitter);
        // A height of zero would let the comparison below pass for a plot that is not there at
        // all.
        QVERIFY(x.UpperPlotHeight > 0);
        // Until the layout settles; the comparison decides.
        static_cast<void>(
            QTest::qWaitFor([&] { return upper->height() == x.UpperPlotHeight; }, 500));
        QCOMPARE(upper->height(), x.UpperPlotHeight);

        x.SetUpperPlotHeight(150);
        QTRY_COMPARE(upper->height(), 150);
        // QSplitter numbers its handles by the widget that follows them. Handle 0 is always
        // hidden, so 1 is the bar between the upper plot and its neighbour.
        QSplitterHandle* handle = splitter->handle(1);
        const QPoint middle = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, middle);
        QTest::mouseMove(handle, middle + QPoint(0, 40));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, middle + QPoint(0, 40));
        QCoreApplication::processEvents();
        // A drag of 40 from a height of 150 should end near 190. The test asks for 180, which
        // leaves 10 pixels for the way the splitter takes up the mouse.
        QVERIFY2(upper->height() >= 180, qPrintable(QString::number(upper->height())));
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }

    void setupButtonOpensTheSetupDialog() {
        AppFixture app;
        TZvXferF& x = app.Analyzer();
        QWidget* window = app.WindowOf(x);
        QStringList edits;
        // DriveModal takes two steps: the first opens the dialog, the second works on it while it
        // is open and has to close it. What it saw comes back in the ModalRun, which is read once
        // the dialog has gone.
        const ModalRun run =
            app.DriveModal([&] { AppFixture::Press(window, "SBSetup"); },
                           [&](QWidget* dialog) {
                               // The order of these names must match the expected list further
                               // down. A missing edit adds nothing, so it shows as a list that is
                               // too short instead of a null pointer.
                               for (const char* name : {"EtSample", "EOrder", "EtStartDelay",
                                                        "EtEndDelay", "EAmplitude", "EOffset"})
                                   if (auto* e = Child<QLineEdit>(dialog, name))
                                       edits << e->text().trimmed();
                               Button(dialog, "BCancel")->click();
                           });
        QCOMPARE(run.Name, QStringLiteral("SetupDialog"));
        QCOMPARE(run.Title, QStringLiteral("Setup Transfer Function"));
        QVERIFY(x.SetupDialog);
        // Proves that the dialog driven above is the widget the host made for the engine's own
        // SetupDialog, and not another dialog with the same title.
        QCOMPARE(run.Widget.data(), app.Host.WindowOf(x.SetupDialog->Window));
        // Filled from the analyzer.
        QCOMPARE(edits, QStringList({ToQString(FormatNumber(x.Measurement.tSample)),
                                     ToQString(FormatNumber(x.Measurement.Order)),
                                     ToQString(FormatNumber(x.Measurement.tStartDelay)),
                                     ToQString(FormatNumber(x.Measurement.tEndDelay)),
                                     ToQString(FormatNumber(x.Measurement.ExAmplitude)),
                                     ToQString(FormatNumber(x.Measurement.ExOffset))})
                            .replaceInStrings(QStringLiteral(" "), QString()));
        QVERIFY(!run.LeftOpen);
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }

    // The read-out is computed for the values the dialog opens with, follows every change,
    // Averages included, and fits the dialog.
    void setupShowsTheActiveSampleTimeOfItsValues() {
        // Reads the label twice while the dialog is open: as it opened, and after Averages has
        // been set to 16. The dialog is then cancelled, so the measurement still holds the values
        // that the first text was computed from.
        AppFixture app;
        TZvXferF& x = app.Analyzer();
        QString opened, averaged;
        bool fits = false;
        app.DriveModal([&] { AppFixture::Press(app.WindowOf(x), "SBSetup"); },
                       [&](QWidget* dialog) {
                           auto* label = Child<QLabel>(dialog, "LActiveSampleTime");
                           auto* averages = Child<QLineEdit>(dialog, "EAverages");
                           if (!label || !averages) return;
                           opened = label->text();
                           averages->setFocus();
                           averages->selectAll();
                           QTest::keyClicks(averages, QStringLiteral("16"));
                           // Return applies the number without closing the dialog; the label is
                           // read straight afterwards, with no wait, so it has to be recomputed at
                           // once.
                           QTest::keyClick(averages, Qt::Key_Return);
                           averaged = label->text();
                           // The text with 16 records may need another line, so the layout gets a
                           // chance to settle before the label is measured.
                           QCoreApplication::processEvents();
                           // heightForWidth() is the height the wrapped text needs at the label's
                           // present width. A smaller label would cut off its last line, and one
                           // reaching past the dialog's width would be cut at the right.
                           fits = label->height() >= label->heightForWidth(label->width()) &&
                                  label->geometry().right() < dialog->width();
                           Button(dialog, "BCancel")->click();
                       });
        const XferMeasurement& m = x.Measurement;
        // A record is 2^Order samples long. With Order 10, tSample 0.001 and tEndDelay 0.1024, it
        // lasts 1.024 s and the end delay takes a tenth of it, so the label has to begin with
        // "(Active Sample Time = 90.0%, 1 record".
        const double record = std::ldexp(1.0, m.Order) * m.tSample;
        QVERIFY2(opened.startsWith(QStringLiteral("(Active Sample Time = %1%, 1 record")
                                       .arg(100 * (1 - m.tEndDelay / record), 0, 'f', 1)),
                 qPrintable(opened));
        QVERIFY2(opened.endsWith(QStringLiteral(" s)")), qPrintable(opened));
        QVERIFY2(averaged.contains(QStringLiteral(", 16 records, ")), qPrintable(averaged));
        QVERIFY(fits);
    }

    void setupDialogAppliesOnlyOnOk_data() {
        // "change" picks the way a value is altered, typing or the step button. "close" is the
        // object name of the button to click, or "Esc" for the key, and "applied" tells whether
        // the measurement must take the new value.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("close");
        QTest::addColumn<bool>("applied");
        QTest::newRow("typed start zero time, OK") << "typed"
                                                   << "BOK" << true;
        QTest::newRow("typed start zero time, Cancel") << "typed"
                                                       << "BCancel" << false;
        QTest::newRow("order down button, OK") << "order"
                                               << "BOK" << true;
        QTest::newRow("order down button, Esc") << "order"
                                                << "Esc" << false;
    }

    void setupDialogAppliesOnlyOnOk() {
        QFETCH(QString, change);
        QFETCH(QString, close);
        QFETCH(bool, applied);
        AppFixture app;
        TZvXferF& x = app.Analyzer();
        QWidget* window = app.WindowOf(x);
        // Taken before the dialog opens, since these are the values a cancelled dialog has to
        // leave in place.
        const int order = x.Measurement.Order;
        const double startDelay = x.Measurement.tStartDelay;
        QString problem;
        const ModalRun run = app.DriveModal(
            [&] { AppFixture::Press(window, "SBSetup"); },
            [&](QWidget* dialog) {
                if (change == "typed") {
                    TypeAndLeave(Child<QLineEdit>(dialog, "EtStartDelay"), "0.5");
                    // The dialog's own tStartDelay has to change as soon as the edit is left,
                    // while the measurement waits for OK. Checking it here tells a lost keystroke
                    // from a failure to apply.
                    if (x.SetupDialog->tStartDelay != 0.5) problem = "the edit was not taken";
                } else {
                    // Column 0 of the edit's row should hold the step-down button. Its text is
                    // checked as well, so that a changed layout is reported as such and no other
                    // button gets pressed.
                    QAbstractButton* down = BesideEdit(dialog, "EOrder", 0);
                    if (!down || down->text() != QStringLiteral("<")) {
                        problem = "no \"<\" beside the order";
                        return;
                    }
                    QTest::mouseClick(down, Qt::LeftButton);
                    if (Child<QLineEdit>(dialog, "EOrder")->text().trimmed() !=
                        QString::number(order - 1))
                        problem = "the order edit kept its value";
                }
                // Esc goes to the widget that has the focus, as it would from a keyboard, so a
                // control that swallowed the key would make the test fail.
                if (close == "Esc")
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                else
                    QTest::mouseClick(Button(dialog, qPrintable(close)), Qt::LeftButton);
            });
        // Compared first because a problem inside the dialog explains any mismatch that follows.
        QCOMPARE(problem, QString());
        QCOMPARE(run.Name, QStringLiteral("SetupDialog"));
        QVERIFY(run.Active);
        QVERIFY(!run.LeftOpen);
        // Closing has to show on both sides: the widget is hidden, the engine's window says so
        // too, and no modal dialog is left to block the main window.
        QVERIFY(!run.Widget->isVisible());
        QVERIFY(!x.SetupDialog->Window.Visible);
        QVERIFY(!QApplication::activeModalWidget());
        // The value that was not touched is checked as well, so that OK cannot disturb it
        // unnoticed.
        if (change == "typed") {
            QCOMPARE(x.Measurement.tStartDelay, applied ? 0.5 : startDelay);
            QCOMPARE(x.Measurement.Order, order);
        } else {
            QCOMPARE(x.Measurement.Order, applied ? order - 1 : order);
            QCOMPARE(x.Measurement.tStartDelay, startDelay);
        }
    }

    // Opened again and again in one session, it closes every time and applies only on OK.
    void setupDialogClosesEveryTime() {
        AppFixture app;
        TZvXferF& x = app.Analyzer();
        QWidget* window = app.WindowOf(x);
        // Then is the start delay expected in the measurement after the step. The steps share one
        // application, so it depends on the earlier ones: 0.6 with Cancel and 0.7 with Esc both
        // leave the 0.5 that the first OK applied.
        struct Step {
            double Typed;
            const char* Close;
            double Then;
        };
        const Step steps[] = {{0.5, "BOK", 0.5},
                              {0.6, "BCancel", 0.5},
                              {0.7, "Esc", 0.5},
                              {0.8, "BOK", 0.8},
                              {0.9, "BOK", 0.9}};
        for (const Step& step : steps) {
            // Names the step in each failure message, for example "0.6 then BCancel", since all
            // steps fail on the same lines.
            const QString at = QStringLiteral("%1 then %2").arg(step.Typed).arg(step.Close);
            const ModalRun run = app.DriveModal(
                [&] { AppFixture::Press(window, "SBSetup"); },
                [&](QWidget* dialog) {
                    TypeAndLeave(Child<QLineEdit>(dialog, "EtStartDelay"),
                                 QString::number(step.Typed));
                    if (QLatin1String(step.Close) == QLatin1String("Esc"))
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                    else
                        QTest::mouseClick(Button(dialog, step.Close), Qt::LeftButton);
                });
            QVERIFY2(run.Name == QStringLiteral("SetupDialog"), qPrintable(at));
            QVERIFY2(run.Active, qPrintable(at));
            QVERIFY2(!run.LeftOpen, qPrintable(at));
            QVERIFY2(!QApplication::activeModalWidget(), qPrintable(at));
            // Exact comparison works because each number is typed as a short decimal that reads
            // back as the same double.
            QVERIFY2(x.Measurement.tStartDelay == step.Then,
                     qPrintable(at + ": " + QString::number(x.Measurement.tStartDelay)));
        }
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }

    void findsMinus3dBOnTheSplitScreen() {
        AppFixture app;
        TZvXferF& x = app.Analyzer();
        QWidget* window = app.WindowOf(x);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(x.IsSplit());
        QVERIFY(app.Run());
        Button(window, "SBRun")->click();
        QVERIFY(MeasureToTheEnd(app.Model(), app.Windows(), x));
        app.Stop();
        QVERIFY(app.Sink.Texts.isEmpty());

        auto* type = Child<QComboBox>(window, "CmBFindType");
        // A line edit exists just for an editable combo box, and the target is typed here, not
        // picked from the list.
        QVERIFY(type && type->lineEdit());
        type->lineEdit()->selectAll();
        QTest::keyClicks(type->lineEdit(), "-3 dB");
        QCOMPARE(x.CmBFindType.Text, std::string("-3 dB"));
        // Kept to prove that Find moved the cursor, in case it already stood near -3 dB.
        const int before = x.Cursor1X;
        Button(window, "SBFind")->click();
        QCOMPARE(app.Sink.Texts, QStringList());
        // Cursor 1 sits where the gain crosses -3 dB.
        QVERIFY(x.Cursor1X != before);
        // Bins lie 1 / (tSample * Points) apart, so a frequency times both gives its place among
        // them, usually a fraction: 100 Hz at 0.001 s and 1024 points is bin 102.4.
        const double bin =
            x.ColumnFrequency(x.Cursor1X) * x.Measurement.tSample * x.Measurement.Points;
        // The cursor stands on a whole pixel column, so the gain there is seldom exactly -3.
        // Anything between -4 and -2 dB passes.
        QVERIFY2(std::abs(x.Measurement.GetGainAt(0, bin) + 3) < 1,
                 qPrintable(QString::number(x.Measurement.GetGainAt(0, bin))));
    }

    // The analyzer goes with its model in the middle of a measurement; its window follows.
    // 4-1's "Open" button measures its open loop: the cursor window lists its margins. The
    // pop-up's "Annotations" turns them off, and the next session starts with them off.
    void openLoopMarginsAndTheAnnotationsSetting() {
        {
            // The inner block ends the first application before the second one starts, so the
            // second finds the settings that the first left behind.
            AppFixture app(DigitalPi);
            TZvXferF& x = app.Analyzer();
            QWidget* window = app.WindowOf(x);
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QVERIFY(x.Annotations);
            QCOMPARE(x.ChannelButton(2).Caption, "Open");
            QVERIFY(AppFixture::Press(window, "SBButton2"));
            QCOMPARE(x.PairLoop(), ZvLoopKind::Open);
            QVERIFY(AppFixture::Press(window, "SBRun"));
            QVERIFY(MeasureToTheEnd(app.Model(), app.Windows(), x));
            QVERIFY(AppFixture::Press(window, "SBOneCursor"));
            app.Windows().Refresh();
            auto* grid = Child<QTableWidget>(Child<QWidget>(window, "DSACursors"), "SGDisplay");
            QVERIFY(grid);
            // With annotations on, the grid has three rows for the cursor and four for the
            // margins; switching them off must bring it back to 3. The margins start at row 3, and
            // row 5 holds the phase margin.
            QCOMPARE(grid->rowCount(), 7);
            QCOMPARE(grid->item(3, 0)->text(), QStringLiteral("GM (dB)"));
            const OpenLoopMargins m = MeasureOpenLoop(x.Measurement, 0);
            // Value means something just when the crossing was found, so this comes before the
            // grid's text is compared with it.
            QVERIFY(m.Gain.Found && m.Phase.Found);
            QCOMPARE(grid->item(5, 1)->text(), ToQString(LoopFigure(m.Phase.Value)));

            auto* popup = Child<QMenu>(window, "PMStoreShow");
            QVERIFY(popup);
            QAction* annotations = nullptr;
            QMenu* loop = nullptr;
            for (QAction* a : popup->actions()) {
                if (a->text() == QStringLiteral("Annotations")) annotations = a;
                if (a->text() == QStringLiteral("Loop")) loop = a->menu();
            }
            QVERIFY(annotations && loop);
            QCOMPARE(loop->actions().size(), 3);
            QVERIFY(annotations->isChecked());
            annotations->trigger();
            QVERIFY(!x.Annotations);
            app.Windows().Refresh();
            QCOMPARE(grid->rowCount(), 3);
            QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
        }
        AppFixture again(DigitalPi, AppFixture::Settings::FromLastSession);
        QVERIFY(!again.Analyzer().Annotations);
    }

    void windowGoesWithItsAnalyzer() {
        AppFixture app(AnalogFilters);
        TZvXferF& x = app.Analyzer();
        // QPointer turns null when its widget is destroyed, which lets the test look at both
        // windows after they are gone. A plain pointer would dangle.
        QPointer<QWidget> window = app.WindowOf(x);
        QPointer<QWidget> cursors = Child<QWidget>(window, "DSACursors");
        QVERIFY(window && cursors);
        Button(window, "SBRun")->click();
        for (int events = 0; events < 2000; ++events)
            app.Model().Advance();
        // Makes sure that 2000 events were too few to finish, so the model really is changed
        // during a measurement.
        QVERIFY(x.IsMeasuring());

        // From here on x refers to the analyzer of the old model and must not be used.
        QVERIFY(app.ChooseModel(DigitalPi));
        QVERIFY(!window->isVisible());
        // The window is hidden at once but destroyed later, so the pointers are tested for null
        // after this call.
        AppFixture::Settle();
        QVERIFY(window.isNull());
        QVERIFY(cursors.isNull());
        // Another round of events gives anything still queued for the old windows a chance to show
        // up as a message.
        QCoreApplication::processEvents();
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }
};

// Constructed before main() runs, which puts the class in the list that main() goes through.
static GuiTestRegistration<XferWindowTest> registration;

#include "XferWindowTest.moc"
