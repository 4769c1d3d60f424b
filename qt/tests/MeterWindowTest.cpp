// A meter added from the main window's menu: its reading, the set-up toggle, the type and a
// number edit typed into but not yet applied; the window goes with the meter's bench.

#include "AppFixture.h"
#include "GuiTest.h"

#include "windows/meter/TZvMeterF.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

namespace {

// Meter > Add Meter, as the user chooses it.
TZvMeterF* AddMeter(AppFixture& app) {
    const std::size_t before = app.Windows().Meters.size();
    app.ActionOf(app.Engine().MIAddMeter)->trigger();
    if (app.Windows().Meters.size() != before + 1) return nullptr;
    return dynamic_cast<TZvMeterF*>(app.Windows().Meters.back());
}

} // namespace

class MeterWindowTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheReadingAndFollowsItsSetup() {
        AppFixture app(AnalogFilters);
        TZvMeterF* m = AddMeter(app);
        QVERIFY(m);
        QWidget* window = app.WindowOf(*m);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), QStringLiteral("vC"));
        auto* value = Child<QLineEdit>(window, "EValue");
        auto* units = Child<QLineEdit>(window, "EUnits");
        QVERIFY(value && units);
        QCOMPARE(units->text(), QStringLiteral("volts"));
        // Whatever the display timer has shown so far is the engine's reading.
        QCOMPARE(value->text(), ToQString(m->EValue.Text));

        while (app.Model().GetTime() < 0.3)
            app.Model().Advance();
        app.Windows().Refresh();
        QCOMPARE(value->text(), ToQString(m->EValue.Text));
        bool number = false;
        const double reading = value->text().trimmed().toDouble(&number);
        QVERIFY2(number && reading > 0.1, qPrintable(value->text()));

        // Opened from the menu on its set-up page; the height is the engine's once the
        // window's frame is known.
        QWidget* setup = Child<QWidget>(window, "PSetup");
        QWidget* phase = Child<QWidget>(window, "PHarmonic");
        auto* show = Child<QAbstractButton>(window, "SBShowSetup");
        QVERIFY(setup && phase && show);
        QVERIFY(m->ShowSetup());
        QVERIFY(show->isChecked());
        QVERIFY(setup->isVisible());
        QVERIFY(!phase->isVisible());
        QTRY_COMPARE(window->height(), TZvMeterF::TopPanelHeight + TZvMeterF::SetupHeight);
        show->click();
        QVERIFY(!m->ShowSetup());
        QVERIFY(!show->isChecked());
        QVERIFY(!setup->isVisible());
        QTRY_COMPARE(window->height(), TZvMeterF::TopPanelHeight);
        show->click();
        QVERIFY(setup->isVisible());
        QCOMPARE(window->height(), TZvMeterF::TopPanelHeight + TZvMeterF::SetupHeight);

        Child<QRadioButton>(window, "RBHarmonic")->click();
        QCOMPARE(m->Type(), ZvMeterType::Harmonic);
        QVERIFY(!Child<QRadioButton>(window, "RBRMS")->isChecked());
        QVERIFY(phase->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("vC/vLP1"));
        QCOMPARE(window->height(),
                 TZvMeterF::TopPanelHeight + TZvMeterF::PhasePanelHeight + TZvMeterF::SetupHeight);

        // Typed text shows as pending until Enter applies it.
        QVERIFY(AppFixture::Activate(window));
        auto* lpf = Child<QLineEdit>(window, "ELpf");
        QVERIFY(lpf);
        const QColor applied = lpf->palette().color(QPalette::Text);
        lpf->setFocus();
        lpf->selectAll();
        QTest::keyClicks(lpf, "2");
        QVERIFY(m->NumberEditHighlighted(m->ELpf));
        QVERIFY(lpf->palette().color(QPalette::Text) != applied);
        QCOMPARE(m->Measurement.LpfFreq, 1.0);
        QTest::keyClick(lpf, Qt::Key_Return);
        QCOMPARE(m->Measurement.LpfFreq, 2.0);
        QCOMPARE(lpf->palette().color(QPalette::Text), applied);
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }

    void windowGoesWithItsMeter() {
        AppFixture app(AnalogFilters);
        TZvMeterF* m = AddMeter(app);
        QVERIFY(m);
        QPointer<QWidget> window = app.WindowOf(*m);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Typed but not applied when the bench goes.
        QVERIFY(AppFixture::Activate(window));
        auto* lpf = Child<QLineEdit>(window, "ELpf");
        lpf->setFocus();
        QTest::keyClicks(lpf, "3");

        QVERIFY(app.ChooseModel(DigitalPi));
        QVERIFY(!window->isVisible());
        AppFixture::Settle();
        QVERIFY(window.isNull());
        QVERIFY(app.Windows().Meters.empty());
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }
};

static GuiTestRegistration<MeterWindowTest> registration;

#include "MeterWindowTest.moc"
