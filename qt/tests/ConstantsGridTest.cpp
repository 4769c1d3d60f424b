// The scope's constants grid after the user typed values into it: the names stay in view
// however the grid was scrolled to show a cell.

#include "AppFixture.h"
#include "GuiTest.h"
#include "windows/scope/TZvScopeF.h"

#include <QApplication>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

class ConstantsGridTest : public QObject {
    Q_OBJECT
private slots:
    void theNamesStayInViewAfterEdits() {
        AppFixture app;
        QWidget* scope = app.WindowOf(app.Scope());
        QVERIFY(AppFixture::Activate(scope));
        auto* grid = Child<QTableWidget>(scope, "SGConsts");
        QVERIFY(grid);
        Child<QTabWidget>(scope, "PCControls")->setCurrentWidget(grid->parentWidget());
        // Narrow, so that a value column's cell is wider than what is left beside the names.
        scope->resize(300, scope->height());
        QTest::qWait(20);
        int row = -1;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0)->text() == QStringLiteral("KVP")) row = r;
        QVERIFY(row >= 0);
        const int nameLeft = grid->visualItemRect(grid->item(row, 0)).left();
        QCOMPARE(nameLeft, 0);

        for (const char* typed : {"0.00025", "12345678901234567890", "1"}) {
            grid->setCurrentCell(row, 1);
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_F2);
            QWidget* editor = QApplication::focusWidget();
            QVERIFY(editor && editor != grid);
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, QString::fromLatin1(typed));
            QTest::keyClick(editor, Qt::Key_Return);
            QTest::qWait(10);
            grid->scrollToItem(grid->item(row, grid->columnCount() - 1));
            QCOMPARE(grid->horizontalScrollBar()->value(), grid->horizontalScrollBar()->minimum());
            QCOMPARE(grid->visualItemRect(grid->item(row, 0)).left(), nameLeft);
        }
        QTRY_COMPARE(app.Bench().Consts.FindByName("KVP")->Value, 1.0);
        // Nothing a program does can push the names off either.
        grid->horizontalScrollBar()->setValue(93);
        QCOMPARE(grid->visualItemRect(grid->item(row, 0)).left(), nameLeft);
    }
};

static GuiTestRegistration<ConstantsGridTest> registration;

#include "ConstantsGridTest.moc"
