// The Window menu's "Axis Labels" in the running application: on for a new user, remembered in
// the settings, the strips beside and under the scope's and the analyzer's plots shown or hidden
// with it, and hidden, the plots as large as the bench makes them.

#include "AppFixture.h"
#include "GuiTest.h"

#include "app/ZvPreferences.h"
#include "qt/QtCanvas.h"
#include "windows/scope/TZvScopeF.h"
#include "windows/xfer/TZvXferF.h"

#include <QAction>
#include <QSettings>
#include <QTest>

#include <span>
#include <utility>

namespace {

struct PlotSizes {
    QSize Scope, Upper, Lower;
    bool operator==(const PlotSizes& o) const {
        return Scope == o.Scope && Upper == o.Upper && Lower == o.Lower;
    }
};

QtPaintBox* Box(AppFixture& app, const ZvInstrumentWindow& i, const char* name) {
    return Child<QtPaintBox>(app.WindowOf(i), name);
}

PlotSizes Sizes(AppFixture& app) {
    return {Box(app, app.Scope(), "PBScreen")->size(),
            Box(app, app.Analyzer(), "PBTopScreen")->size(),
            Box(app, app.Analyzer(), "PBBottomScreen")->size()};
}

// The windows are up and the strips drawn and sized as the display timer leaves them.
void Settle(AppFixture& app) {
    QVERIFY(QTest::qWaitForWindowExposed(app.WindowOf(app.Scope())));
    QVERIFY(QTest::qWaitForWindowExposed(app.WindowOf(app.Analyzer())));
    for (int i = 0; i < 5; ++i) {
        app.Windows().Refresh();
        QTest::qWait(20);
    }
}

// Some pixel of the strip's canvas is not its background.
bool HasInk(QtPaintBox* box) {
    const QImage& image = box->Canvas().Image();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0)) return true;
    return false;
}

const char* const ScopeStrips[] = {"PBValueAxis", "PBTimeAxis"};
const char* const SplitStrips[] = {"PBTopAxis", "PBBottomAxis", "PBSplitFreqAxis"};

} // namespace

class AxisLabelsTest : public QObject {
    Q_OBJECT
private slots:
    void optionShowsTheStripsAndIsRemembered() {
        PlotSizes bench;
        {
            // The fixture's fresh session is the bench's own look.
            AppFixture app;
            QVERIFY(!app.Engine().MIAxisLabels.Checked);
            Settle(app);
            for (const char* strip : ScopeStrips)
                QVERIFY(!Box(app, app.Scope(), strip)->isVisible());
            bench = Sizes(app);
        }
        QSettings().clear();
        AppFixture app(DigitalPi, AppFixture::Settings::FromLastSession);
        QVERIFY(app.Engine().MIAxisLabels.Checked);
        QAction* option = app.ActionOf(app.Engine().MIAxisLabels);
        QVERIFY(option && option->isChecked());
        Settle(app);
        TZvScopeF& s = app.Scope();
        TZvXferF& x = app.Analyzer();
        QVERIFY(x.IsSplit());
        const std::pair<const ZvInstrumentWindow*, std::span<const char* const>> strips[] = {
            {&s, ScopeStrips}, {&x, SplitStrips}};
        for (const auto& [owner, names] : strips)
            for (const char* strip : names) {
                QtPaintBox* box = Box(app, *owner, strip);
                QVERIFY2(box->isVisible(), strip);
                QVERIFY2(HasInk(box), strip);
            }
        // The strips take their breadth from the plots and nothing else.
        QTRY_COMPARE(Box(app, s, "PBValueAxis")->width(), s.PBValueAxis.Breadth);
        const PlotSizes labelled = Sizes(app);
        QCOMPARE(labelled.Scope, bench.Scope - QSize(s.PBValueAxis.Breadth, s.PBTimeAxis.Breadth));
        QCOMPARE(labelled.Upper.width(), bench.Upper.width() - x.PBTopAxis.Breadth);
        QCOMPARE(labelled.Lower.width(), labelled.Upper.width());
        QCOMPARE(s.ScreenWidth, labelled.Scope.width());
        QCOMPARE(s.ScreenHeight, labelled.Scope.height());

        option->trigger();
        QVERIFY(!app.Engine().MIAxisLabels.Checked);
        QCOMPARE(QSettings().value(QString::fromLatin1(prefs::AxisLabelsKey)).toString(),
                 QStringLiteral("0"));
        Settle(app);
        for (const auto& [owner, names] : strips)
            for (const char* strip : names)
                QVERIFY2(!Box(app, *owner, strip)->isVisible(), strip);
        QTRY_VERIFY(Sizes(app) == bench);
        QCOMPARE(s.ScreenWidth, bench.Scope.width());

        option->trigger();
        QCOMPARE(QSettings().value(QString::fromLatin1(prefs::AxisLabelsKey)).toString(),
                 QStringLiteral("1"));
    }

    void offIsKeptForTheNextSession() {
        {
            AppFixture app;
            QSettings().setValue(QString::fromLatin1(prefs::AxisLabelsKey), QStringLiteral("1"));
        }
        {
            AppFixture app(DigitalPi, AppFixture::Settings::FromLastSession);
            QVERIFY(app.Engine().MIAxisLabels.Checked);
            app.ActionOf(app.Engine().MIAxisLabels)->trigger();
        }
        AppFixture app(DigitalPi, AppFixture::Settings::FromLastSession);
        QVERIFY(!app.Engine().MIAxisLabels.Checked);
        Settle(app);
        QVERIFY(!Box(app, app.Scope(), "PBValueAxis")->isVisible());
    }

    // The single plot has the gain scale on its left, the phase scale on its right.
    void singlePlotHasBothScales() {
        QSettings().clear();
        AppFixture app(DigitalPi, AppFixture::Settings::FromLastSession);
        TZvXferF& x = app.Analyzer();
        x.MISingleClick();
        Settle(app);
        for (const char* strip : {"PBGainAxis", "PBPhaseAxis", "PBFreqAxis"})
            QVERIFY2(Box(app, x, strip)->isVisible(), strip);
        for (const char* strip : SplitStrips)
            QVERIFY2(!Box(app, x, strip)->isVisible(), strip);
        QtPaintBox* plot = Box(app, x, "PBScreen");
        QVERIFY(Box(app, x, "PBGainAxis")->geometry().right() < plot->geometry().left());
        QVERIFY(Box(app, x, "PBPhaseAxis")->geometry().left() > plot->geometry().right());
        QCOMPARE(Box(app, x, "PBFreqAxis")->geometry().top(), plot->geometry().bottom() + 1);
    }
};

static GuiTestRegistration<AxisLabelsTest> registration;

#include "AxisLabelsTest.moc"
