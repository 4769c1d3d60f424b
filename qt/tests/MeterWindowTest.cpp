// A meter's window on a real model: the reading, the set-up toggle, the type and a number
// edit that is typed into but not yet applied.

#include "GuiTest.h"
#include "ModelWindows.h"
#include "qt/QtMessageSink.h"
#include "qt/QtMeterWindow.h"

#include "instruments/meter/TZvMeterF.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <memory>

class MeterWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { installed = std::make_unique<QtMessageSinkScope>(sink); }
    void cleanup() {
        installed.reset();
        sink.Texts.clear();
    }

    void showsTheReadingAndFollowsItsSetup() {
        std::unique_ptr<ZvModel> model = LoadModelByTitle("9-1 Analog Filters");
        QVERIFY(model);
        TZvMeterF* m = TZvMeterF::Create(nullptr, "M1", model->Bench);
        QVERIFY(m);
        std::unique_ptr<QWidget> window(CreateMeterWindow(*m, nullptr));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->windowTitle(), QStringLiteral("vC"));
        auto* value = window->findChild<QLineEdit*>(QStringLiteral("EValue"));
        auto* units = window->findChild<QLineEdit*>(QStringLiteral("EUnits"));
        QVERIFY(value && units);
        QCOMPARE(units->text(), QStringLiteral("volts"));
        QVERIFY(value->text().isEmpty());

        while (model->GetTime() < 0.3)
            model->Advance();
        model->RefreshInstruments();
        QCOMPARE(value->text(), QString::fromStdString(m->EValue.Text));
        bool number = false;
        const double reading = value->text().trimmed().toDouble(&number);
        QVERIFY2(number && reading > 0.1, qPrintable(value->text()));

        QWidget* setup = window->findChild<QWidget*>(QStringLiteral("PSetup"));
        QWidget* phase = window->findChild<QWidget*>(QStringLiteral("PHarmonic"));
        QVERIFY(setup && phase);
        QVERIFY(!setup->isVisible());
        QVERIFY(!phase->isVisible());
        // The height is the engine's once the window's frame is known.
        QTRY_COMPARE(window->height(), TZvMeterF::TopPanelHeight);
        auto* show = window->findChild<QAbstractButton*>(QStringLiteral("SBShowSetup"));
        show->click();
        QVERIFY(m->ShowSetup());
        QVERIFY(show->isChecked());
        QVERIFY(setup->isVisible());
        QCOMPARE(window->height(), TZvMeterF::TopPanelHeight + TZvMeterF::SetupHeight);

        window->findChild<QRadioButton*>(QStringLiteral("RBHarmonic"))->click();
        QCOMPARE(m->Type(), ZvMeterType::Harmonic);
        QVERIFY(!window->findChild<QRadioButton*>(QStringLiteral("RBRMS"))->isChecked());
        QVERIFY(phase->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("vC/vLP1"));
        QCOMPARE(window->height(),
                 TZvMeterF::TopPanelHeight + TZvMeterF::PhasePanelHeight + TZvMeterF::SetupHeight);

        // Typed text shows as pending until Enter applies it.
        auto* lpf = window->findChild<QLineEdit*>(QStringLiteral("ELpf"));
        QVERIFY(lpf);
        const QColor applied = lpf->palette().color(QPalette::Text);
        lpf->setFocus();
        lpf->selectAll();
        QTest::keyClicks(lpf, "2");
        QVERIFY(m->NumberEditHighlighted(m->ELpf));
        QVERIFY(lpf->palette().color(QPalette::Text) != applied);
        QCOMPARE(m->LpfFreq, 1.0);
        QTest::keyClick(lpf, Qt::Key_Return);
        QCOMPARE(m->LpfFreq, 2.0);
        QCOMPARE(lpf->palette().color(QPalette::Text), applied);

        show->click();
        QVERIFY(!m->ShowSetup());
        QVERIFY(!setup->isVisible());
        QVERIFY(sink.Texts.isEmpty());
    }

    void outlivesItsMeter() {
        std::unique_ptr<ZvModel> model = LoadModelByTitle("9-1 Analog Filters");
        QVERIFY(model);
        TZvMeterF* m = TZvMeterF::Create(nullptr, "M1", model->Bench);
        QVERIFY(m);
        std::unique_ptr<QWidget> window(CreateMeterWindow(*m, nullptr));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        model.reset();
        window->findChild<QAbstractButton*>(QStringLiteral("SBShowSetup"))->click();
        auto* lpf = window->findChild<QLineEdit*>(QStringLiteral("ELpf"));
        lpf->setFocus();
        QTest::keyClicks(lpf, "3");
        QTest::keyClick(lpf, Qt::Key_Return);
        window->resize(window->width(), window->height() + 40);
        QVERIFY(window->close());
        QVERIFY(sink.Texts.isEmpty());
    }

private:
    RecordingGuiSink sink;
    std::unique_ptr<QtMessageSinkScope> installed;
};

static GuiTestRegistration<MeterWindowTest> registration;

#include "MeterWindowTest.moc"
