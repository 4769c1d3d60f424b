#include "GuiTest.h"
#include "qt/QtHost.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class HostTest : public QObject {
    Q_OBJECT
private slots:
    // The engine may touch the form while the box runs; the box stays up until OK.
    void modalFormRunsUntilOk() {
        QtHost host;
        platform::Form form;
        form.Caption = "About";
        form.SetBounds(120, 90, 415, 237);
        QString title;
        QRect frame;
        bool upAfterChange = false;
        QObject during;
        QTimer::singleShot(0, &during, [&] {
            form.Notify();
            QWidget* box = QApplication::activeModalWidget();
            if (!box) return;
            title = box->windowTitle();
            frame = box->frameGeometry();
            upAfterChange = box->isVisible() && form.Visible;
            box->findChild<QPushButton*>()->click();
        });
        host.ShowModal(form);
        QCOMPARE(title, QStringLiteral("About"));
        QCOMPARE(frame.topLeft(), QPoint(120, 90));
        QVERIFY(upAfterChange);
        QVERIFY(!form.Visible);
        QVERIFY(!QApplication::activeModalWidget());
    }
};

static GuiTestRegistration<HostTest> registration;

#include "HostTest.moc"
