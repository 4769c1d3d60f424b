// The analyzer's window on a real model: a measurement drawn where the engine's axes put it,
// the mouse reaching the cursors, the layout following the engine, the set-up dialog and the
// window's lifetime against its analyzer's.

#include "GuiTest.h"
#include "ModelWindows.h"
#include "qt/QtCanvas.h"
#include "qt/QtMessageSink.h"
#include "qt/QtModalForms.h"
#include "qt/QtXferWindow.h"

#include "core/ZvUtils.h"
#include "instruments/xfer/TZvXferF.h"
#include "instruments/xfer/ZvXferAxes.h"
#include "platform/Host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

TZvXferF& AnalyzerOf(ZvModel& model) {
    return *static_cast<TZvXferF*>(model.Bench->Xfers.front());
}

// Events as the run loop performs them, with the display timer's refresh in between.
bool MeasureToTheEnd(ZvModel& model, TZvXferF& x) {
    for (long events = 0; events < 5'000'000 && x.IsMeasuring(); ++events) {
        model.Advance();
        if (model.AnyScopeSweepPending() || events % 400 == 0) model.RefreshInstruments();
    }
    model.RefreshInstruments();
    return x.MeasurementComplete();
}

// Column of bin k on the gain plot, as the curves place it.
int BinColumn(const TZvXferF& x, int k, int width) {
    return ClampInt(xferaxes::FrequencyColumn(x.BinFrequency(k), x.FreqMin, x.FreqMax, width), 1,
                    width - 2);
}

// A host whose ShowModal goes to the Qt dialogs, as the main window's does.
class QtModalHost : public platform::Host {
public:
    void ShowModal(platform::Form& form) override {
        ++Calls;
        QtRunModalForm(form);
    }
    int Calls = 0;
};

QAbstractButton* Button(QWidget* window, const char* name) {
    return window->findChild<QAbstractButton*>(QLatin1String(name));
}

} // namespace

class XferWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { installed = std::make_unique<QtMessageSinkScope>(sink); }
    void cleanup() {
        installed.reset();
        sink.Texts.clear();
    }

    void measurementIsDrawnWhereTheAxesSay() {
        std::unique_ptr<ZvModel> model = LoadModelByTitle("9-1 Analog Filters");
        QVERIFY(model);
        TZvXferF& x = AnalyzerOf(*model);
        std::unique_ptr<QWidget> window(CreateXferWindow(x, nullptr));
        auto* w = static_cast<QtXferWindow*>(window.get());
        x.ShowAnalyzer();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->windowTitle(), QStringLiteral("Dynamic Signal Analyzer"));
        QtPaintBox* gain = w->UpperPlot();
        QVERIFY(gain->isVisible());
        QVERIFY(w->LowerPlot()->isVisible());
        QVERIFY(!w->SinglePlot()->isVisible());

        QAbstractButton* run = Button(window.get(), "SBRun");
        QVERIFY(run);
        run->click();
        QVERIFY(x.SBRun.Down);
        QVERIFY(run->isChecked());
        QVERIFY(x.IsMeasuring());
        QVERIFY(MeasureToTheEnd(*model, x));
        QVERIFY(!run->isChecked());
        QCOMPARE(x.InputChannel->GetName(), "vC");
        QCOMPARE(x.OutputChannel->GetName(), "vLP1");

        // The lowest bin of the first column past a third of the plot: the curve passes
        // through its point, and nowhere far above or below it in that column.
        const int width = gain->width();
        const int height = gain->height();
        QCOMPARE(gain->Canvas().Width(), width);
        int k = 2;
        while (k < x.BinCount() - 1 && (BinColumn(x, k, width) <= width / 3 ||
                                        BinColumn(x, k, width) == BinColumn(x, k - 1, width)))
            ++k;
        const int column = BinColumn(x, k, width);
        QVERIFY(column > width / 3 && column < width - 2);
        const int row = ClampInt(xferaxes::ValueRow(x.BinGain(0, k), x.GainOffset, x.GainScale,
                                                    height, x.VerticalDivisions),
                                 1, height - 2);
        QApplication::processEvents();
        const QImage shown = gain->grab().toImage();
        const QColor trace = ToQColor(x.TraceColours[0]);
        QCOMPARE(QColor(shown.pixel(column, row)), trace);
        int traceRows = 0;
        for (int y = 0; y < height; ++y)
            if (QColor(shown.pixel(column, y)) == trace) {
                ++traceRows;
                QVERIFY2(std::abs(y - row) <= 4, qPrintable(QString::number(y)));
            }
        QVERIFY(traceRows >= 2);

        // A drag on the phase plot moves cursor 1; the cursor window reads it out.
        Button(window.get(), "SBOneCursor")->click();
        QCOMPARE(x.CursorMode, 1);
        QVERIFY(QTest::qWaitForWindowExposed(w->CursorWindow()));
        QCOMPARE(w->CursorWindow()->windowTitle(), QStringLiteral("DSA Cursors"));
        QTest::mousePress(w->LowerPlot(), Qt::LeftButton, {}, QPoint(column - 20, 10));
        QTest::mouseMove(w->LowerPlot(), QPoint(column - 5, 12));
        QTest::mouseRelease(w->LowerPlot(), Qt::LeftButton, {}, QPoint(column, 12));
        QCOMPARE(x.Cursor1X, column);
        model->RefreshInstruments();
        auto* grid = w->CursorWindow()->findChild<QTableWidget*>(QStringLiteral("SGDisplay"));
        QVERIFY(grid);
        QCOMPARE(grid->columnCount(), 2);
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("Freq (Hz)"));
        QCOMPARE(grid->item(0, 1)->text(),
                 QString::fromStdString(FormatNumber(x.ColumnFrequency(column))));
        QCOMPARE(grid->columnWidth(0), TZvXferCursorF::TitleColumnWidth);
        QVERIFY(sink.Texts.isEmpty());
    }

    void layoutFollowsTheEngine() {
        std::unique_ptr<ZvModel> model = LoadModelByTitle("9-1 Analog Filters");
        QVERIFY(model);
        TZvXferF& x = AnalyzerOf(*model);
        std::unique_ptr<QWidget> window(CreateXferWindow(x, nullptr));
        auto* w = static_cast<QtXferWindow*>(window.get());
        x.ShowAnalyzer();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        x.SetUpperPlotHeight(120);
        QTRY_COMPARE(w->UpperPlot()->height(), 120);

        QMenu* popup = w->PopupMenu();
        QMenu* screen = nullptr;
        for (QAction* a : popup->actions())
            if (a->menu() && a->text() == QStringLiteral("Screen")) screen = a->menu();
        QVERIFY(screen);
        QAction* singleItem = nullptr;
        for (QAction* a : screen->actions())
            if (a->text() == QStringLiteral("Single")) singleItem = a;
        QVERIFY(singleItem);
        singleItem->trigger();
        QVERIFY(!x.IsSplit());
        QVERIFY(w->SinglePlot()->isVisible());
        QVERIFY(!w->UpperPlot()->isVisible());
        // The single plot gets the grid at the next refresh: the gain's zero line across it.
        model->RefreshInstruments();
        QtCanvas& plot = w->SinglePlot()->Canvas();
        const int zero =
            xferaxes::ZeroLineRow(x.GainOffset, x.GainScale, plot.Height(), x.VerticalDivisions);
        QCOMPARE(plot.Pixel(plot.Width() / 2, zero), x.GridColour);

        Button(window.get(), "SBControls")->click();
        QVERIFY(!window->findChild<QWidget*>(QStringLiteral("PControls"))->isVisible());
        QVERIFY(!x.PControls.Visible);
    }

    void setupDialogAppliesOnlyOnOk_data() {
        QTest::addColumn<bool>("qtHost");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("order");
        QTest::newRow("headless host, OK") << false << "BOK" << 11;
        QTest::newRow("headless host, Cancel") << false << "BCancel" << 10;
        QTest::newRow("host with Qt dialogs, OK") << true << "BOK" << 11;
    }

    void setupDialogAppliesOnlyOnOk() {
        QFETCH(bool, qtHost);
        QFETCH(QString, press);
        QFETCH(int, order);
        std::unique_ptr<ZvModel> model = LoadModelByTitle("9-1 Analog Filters");
        QVERIFY(model);
        TZvXferF& x = AnalyzerOf(*model);
        QCOMPARE(x.Order, 10);
        std::unique_ptr<QWidget> window(CreateXferWindow(x, nullptr));
        auto* w = static_cast<QtXferWindow*>(window.get());
        x.ShowAnalyzer();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        QtModalHost host;
        platform::Host* before = platform::SetHost(qtHost ? &host : nullptr);
        platform::Host* inEffect = &platform::CurrentHost();
        int shown = 0;
        QStringList problems;
        QTimer::singleShot(0, [&] {
            QDialog* dialog = w->SetupDialog();
            if (!dialog || QApplication::activeModalWidget() != dialog) {
                problems << "no modal set-up dialog";
                if (dialog) dialog->reject();
                return;
            }
            ++shown;
            if (dialog->windowTitle() != QStringLiteral("Setup Transfer Function"))
                problems << dialog->windowTitle();
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("EOrder"));
            auto* button = dialog->findChild<QPushButton*>(press);
            if (!edit || !button) {
                problems << "controls missing";
                dialog->reject();
                return;
            }
            if (edit->text().trimmed() != QStringLiteral("10")) problems << edit->text();
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, "11");
            QTest::keyClick(edit, Qt::Key_Return);
            if (x.SetupDialog->Order != 11) problems << "the dialog kept its order";
            QTest::mouseClick(button, Qt::LeftButton);
        });
        Button(window.get(), "SBSetup")->click();
        QCOMPARE(&platform::CurrentHost(), inEffect);
        platform::SetHost(before);

        QCOMPARE(problems, QStringList());
        QCOMPARE(shown, 1);
        QCOMPARE(host.Calls, qtHost ? 1 : 0);
        QCOMPARE(x.Order, order);
        QVERIFY(!w->SetupDialog()->isVisible());
        QVERIFY(!x.SetupDialog->Window.Visible);
        QVERIFY(sink.Texts.isEmpty());
    }

    // Either may go first; what is left behind neither draws into nor reads a dead partner.
    void windowAndAnalyzerOutliveEachOther() {
        std::unique_ptr<ZvModel> model = LoadModelByTitle("9-1 Analog Filters");
        QVERIFY(model);
        TZvXferF& x = AnalyzerOf(*model);
        std::unique_ptr<QWidget> window(CreateXferWindow(x, nullptr));
        QVERIFY(x.PBTopScreen.Canvas);
        window.reset();
        QVERIFY(!x.PBScreen.Canvas);
        QVERIFY(!x.PBTopScreen.Canvas);
        QVERIFY(!x.PBBottomScreen.Canvas);
        x.ShowAnalyzer();
        x.PressRun();
        model->RefreshInstruments();

        window.reset(CreateXferWindow(x, nullptr));
        auto* w = static_cast<QtXferWindow*>(window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        model.reset();
        window->resize(window->width() + 30, window->height() + 20);
        QTest::mousePress(w->UpperPlot(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(w->UpperPlot(), Qt::LeftButton, {}, QPoint(12, 10));
        Button(window.get(), "SBRun")->click();
        Button(window.get(), "SBSetup")->click();
        QVERIFY(window->close());
        window.reset();
        QVERIFY(sink.Texts.isEmpty());
    }

private:
    RecordingGuiSink sink;
    std::unique_ptr<QtMessageSinkScope> installed;
};

static GuiTestRegistration<XferWindowTest> registration;

#include "XferWindowTest.moc"
