// No text a user needs is cut off at the desktop's default font, in any window of the
// workbench: labels, buttons, read-outs, list boxes and grid cells show their whole text, or
// (a grid's shortened label) show it whole as a tooltip.

#include "AppFixture.h"
#include "GuiTest.h"

#include "core/ZvModel.h"
#include "windows/meter/TZvMeterF.h"
#include "windows/scope/TZvScopeF.h"
#include "windows/xfer/TZvXferF.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

namespace {

// Room a widget's style leaves for text inside its frame.
constexpr int EditMargin = 6;

// Shown, and counted once: with its own top-level window, not with a window it sits in.
bool Shown(const QWidget* w, const QWidget* window) {
    return w->window() == window && w->isVisible() && w->width() > 0;
}

int TextWidth(const QWidget* w, const QString& text) {
    return w->fontMetrics().horizontalAdvance(text);
}

QString Where(const QWidget* w) {
    return w->window()->windowTitle() + " / " + w->objectName();
}

// Every clipped text in the visible top-level windows, as "window / widget: text".
QStringList Clipped() {
    QStringList cut;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        for (const QLabel* l : window->findChildren<QLabel*>())
            if (Shown(l, window) && !l->wordWrap() && !l->text().isEmpty() &&
                TextWidth(l, l->text()) > l->contentsRect().width())
                cut << Where(l) + ": " + l->text();
        for (const QAbstractButton* b : window->findChildren<QAbstractButton*>())
            if (Shown(b, window) && !b->text().isEmpty() && b->icon().isNull() &&
                TextWidth(b, b->text()) > b->width())
                cut << Where(b) + ": " + b->text();
        for (const QLineEdit* e : window->findChildren<QLineEdit*>())
            if (Shown(e, window) && e->isReadOnly() &&
                TextWidth(e, e->text()) > e->contentsRect().width() - EditMargin)
                cut << Where(e) + ": " + e->text();
        for (const QComboBox* c : window->findChildren<QComboBox*>())
            if (Shown(c, window) && c->isEditable() && !c->hasFocus() &&
                c->lineEdit()->cursorPosition() != 0 &&
                TextWidth(c, c->currentText()) > c->lineEdit()->width())
                cut << Where(c) + ": shows the end of " + c->currentText();
        for (const QTableWidget* t : window->findChildren<QTableWidget*>()) {
            if (!Shown(t, window)) continue;
            // Only a grid the user types into keeps its widths and cuts a label to a tooltip;
            // a read-out grows to its text.
            bool editable = false;
            for (int row = 0; row < t->rowCount(); ++row)
                for (int col = 0; col < t->columnCount(); ++col)
                    if (t->item(row, col) && t->item(row, col)->flags() & Qt::ItemIsEditable)
                        editable = true;
            for (int row = 0; row < t->rowCount(); ++row)
                for (int col = 0; col < t->columnCount(); ++col) {
                    const QTableWidgetItem* item = t->item(row, col);
                    if (!item || item->text().isEmpty()) continue;
                    const bool fits =
                        TextWidth(t, item->text()) <= t->columnWidth(col) - EditMargin;
                    if (!fits && (!editable || item->toolTip() != item->text()))
                        cut << Where(t) + ": " + item->text();
                }
        }
    }
    return cut;
}

} // namespace

class TextFitTest : public QObject {
    Q_OBJECT
private slots:
    void everyWindowShowsItsWholeText_data() {
        QTest::addColumn<QString>("model");
        // The velocity loop with encoder, unitless variables with long names, the filters,
        // two generators.
        QTest::newRow("4-1") << QString::fromLatin1(DigitalPi);
        QTest::newRow("3-1") << QStringLiteral("3-1 PI Controller");
        QTest::newRow("9-1") << QString::fromLatin1(AnalogFilters);
        QTest::newRow("6-1") << QString::fromLatin1(PidModel);
    }

    void everyWindowShowsItsWholeText() {
        QFETCH(QString, model);
        const QByteArray title = model.toLatin1();
        AppFixture app(title.constData());
        TZvXferF& x = app.Analyzer();
        // Everything a first hour opens: a meter, both cursors and their read-outs.
        app.ActionOf(app.Engine().MIAddMeter)->trigger();
        QVERIFY(!app.Windows().Meters.empty());
        // A correlation reads "(Unitless)" between two variables of the same units.
        static_cast<TZvMeterF*>(app.Windows().Meters.back())->RBCorr.UserClick();
        x.SBTwoCursors.UserClick();
        app.Scope().SBTwoCursors.UserClick();
        ZvModel& m = app.Model();
        // Before any measurement the read-outs say what is unavailable; after one, numbers.
        for (int event = 0; event < 2000; ++event)
            m.Advance();
        app.Windows().Refresh();
        QTest::qWait(20);
        QStringList cut = Clipped();
        x.SBRun.UserClick();
        QVERIFY(MeasureToTheEnd(m, app.Windows(), x));
        QTest::qWait(20);
        cut << Clipped();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    }
};

static GuiTestRegistration<TextFitTest> registration;

#include "TextFitTest.moc"
