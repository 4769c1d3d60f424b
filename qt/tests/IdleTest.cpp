#include "GuiTest.h"
#include "qt/QtIdle.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

class IdleTest : public QObject {
    Q_OBJECT
private slots:
    void runsBetweenEventsUntilStopped() {
        int calls = 0;
        QtIdle idle([&] {
            ++calls;
            return true;
        });
        idle.Start();
        QTRY_VERIFY(calls > 1);
        // The idle work never starves the loop: other timers still get their turn, and the
        // work goes on after them.
        bool timerFired = false;
        int callsWhenTimerFired = 0;
        QTimer::singleShot(10, [&] {
            timerFired = true;
            callsWhenTimerFired = calls;
        });
        QTRY_VERIFY(timerFired);
        QTRY_VERIFY(calls > callsWhenTimerFired);

        idle.Stop();
        const int stoppedAt = calls;
        QTest::qWait(30);
        QCOMPARE(calls, stoppedAt);
    }

    void restsWhenThereIsNothingToDo() {
        QElapsedTimer clock;
        QList<qint64> at;
        QtIdle idle([&] {
            at.append(clock.elapsed());
            return false;
        });
        idle.RestInterval = 50;
        clock.start();
        idle.Start();
        QTRY_VERIFY(at.size() >= 3);
        for (int i = 1; i < at.size(); ++i)
            QVERIFY2(at[i] - at[i - 1] >= 45, qPrintable(QString::number(at[i] - at[i - 1])));
    }

    // A stop from inside the work (the run ends) is not undone by the re-arming.
    void stopsFromInsideTheWork() {
        int calls = 0;
        QtIdle* self = nullptr;
        QtIdle idle([&] {
            if (++calls == 3) self->Stop();
            return true;
        });
        self = &idle;
        idle.Start();
        QTRY_COMPARE(calls, 3);
        QTest::qWait(20);
        QCOMPARE(calls, 3);
        QVERIFY(!idle.Running());
    }
};

static GuiTestRegistration<IdleTest> registration;

#include "IdleTest.moc"
