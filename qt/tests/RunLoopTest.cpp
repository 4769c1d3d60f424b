// The main window's run loop with a scope sweeping: alone, the run waits for each full screen
// to be drawn, so the display shows every sweep; with the analyzer measuring, the run goes on
// and the scope keeps its full screen whole until the display timer draws it.

#include "AppFixture.h"
#include "GuiTest.h"
#include "core/ZvChannel.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "windows/scope/TZvScopeF.h"
#include "windows/xfer/TZvXferF.h"

#include <QTest>

#include <vector>

namespace {
// Idle calls as the event loop makes them, without its other events, until a scope screen is
// full; false when none fills.
bool IdleUntilASweepIsFull(AppFixture& app) {
    for (int calls = 0; calls < 20000 && !app.Model().AnyScopeSweepPending(); ++calls)
        app.Engine().AppIdle();
    return app.Model().AnyScopeSweepPending();
}

std::vector<float> Screen(const ScopeAcquisition& scope) {
    std::vector<float> samples;
    for (const ZvChannel* c : scope.Channels)
        if (c->Showing) samples.insert(samples.end(), c->Samples.begin(), c->Samples.end());
    return samples;
}
} // namespace

class RunLoopTest : public QObject {
    Q_OBJECT
private slots:
    void aloneTheRunWaitsForEachSweepToBeDrawn() {
        AppFixture app;
        app.Engine().SBRunClick();
        QVERIFY(IdleUntilASweepIsFull(app));
        const double held = app.Model().GetTime();
        // Asked to come back only after the display timer.
        QVERIFY(!app.Engine().AppIdle());
        QCOMPARE(app.Model().GetTime(), held);
        int sweeps = 0;
        for (int tick = 0; tick < 3; ++tick) {
            app.Engine().Timer1Timer();
            QVERIFY(!app.Model().AnyScopeSweepPending());
            QVERIFY(IdleUntilASweepIsFull(app));
            ++sweeps;
        }
        QCOMPARE(sweeps, 3);
        app.Engine().SBStopClick();
    }

    void withTheAnalyzerMeasuringTheRunGoesOnAndTheFullScreenWaitsWhole() {
        AppFixture app;
        // 25 events a call, so that the measurement outlasts the calls below on any machine.
        app.Engine().IdleClockEvery = 1;
        app.Engine().IdleClock = [t = std::int64_t(0)]() mutable {
            return t += TZvControlPanelF::IdleBudgetMicroseconds / 25;
        };
        ScopeAcquisition& scope = app.Scope().Acquisition;
        // Run first: pressing it starts the instruments afresh.
        app.Engine().SBRunClick();
        app.Analyzer().StartMeasurement();
        QVERIFY(app.Analyzer().IsMeasuring());
        QVERIFY(IdleUntilASweepIsFull(app));
        const std::vector<float> full = Screen(scope);
        const int end = scope.ScreenIndex;
        const double held = app.Model().GetTime();

        // Several idle calls run on past the full screen, which stays as it filled.
        for (int k = 0; k < 5; ++k)
            QVERIFY(app.Engine().AppIdle());
        QVERIFY(app.Analyzer().IsMeasuring());
        QVERIFY(app.Model().GetTime() > held);
        QVERIFY(app.Model().AnyScopeSweepPending());
        QCOMPARE(scope.ScreenIndex, end);
        QVERIFY(Screen(scope) == full);

        // The display timer draws it; the scope then takes the next sweep.
        app.Engine().Timer1Timer();
        QVERIFY(!app.Model().AnyScopeSweepPending());
        QVERIFY(IdleUntilASweepIsFull(app));
        QVERIFY(Screen(scope) != full);
        app.Engine().SBStopClick();
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }
};

static GuiTestRegistration<RunLoopTest> registration;

#include "RunLoopTest.moc"
