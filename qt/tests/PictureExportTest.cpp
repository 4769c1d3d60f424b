// Export Data, Export Picture and Copy Picture as the user reaches them in the running
// application: the pop-up menus of the scope's screen, the analyzer's plots and the meter, the
// file dialog, and the files and the clipboard image they leave.

#include "AppFixture.h"
#include "GuiTest.h"

#include "platform/SvgCanvas.h"
#include "qt/QtCanvas.h"
#include "qt/QtPicture.h"
#include "windows/meter/TZvMeterF.h"
#include "windows/scope/TZvScopeF.h"
#include "windows/xfer/TZvXferF.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

// The pop-up menu a right click on the widget brings up, and its items as a screen reader
// names them.
QMenu* OpenPopup(QWidget* widget, const char* menuName, QStringList& items) {
    // The event carries the widget's centre twice, in its own and in screen coordinates, as Qt's
    // context-menu event needs both. It is sent straight to the widget, so no mouse press or
    // release comes before it and nothing else reacts to the right button.
    QContextMenuEvent event(QContextMenuEvent::Mouse, widget->rect().center(),
                            widget->mapToGlobal(widget->rect().center()));
    QApplication::sendEvent(widget, &event);
    // Searched from the window and not from the widget, because the menu need not be the widget's
    // own child. The lookup comes after the event, so a menu built only on demand is found as
    // well.
    auto* menu = widget->window()->findChild<QMenu*>(QString::fromLatin1(menuName));
    // The menu may become visible in a later turn of the event loop, hence the wait of up to two
    // seconds. On failure the caller gets null and items stays as it was, so callers check the
    // result before they use it.
    if (!menu || !QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) return nullptr;
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(menu);
    // Without an accessible interface the loop does not run and items stays empty. Children with
    // an empty name are left out, so they cannot upset the comparison with a list of captions.
    for (int i = 0; reader && i < reader->childCount(); ++i)
        if (QAccessibleInterface* item = reader->child(i))
            if (!item->text(QAccessible::Name).isEmpty()) items << item->text(QAccessible::Name);
    // An open pop-up would keep taking the input meant for the file dialog. Hiding it leaves the
    // menu and its actions alive under the window, so the caller can still trigger them.
    menu->hide();
    return menu;
}

// The match is exact, so a caption needs its three dots. Null means no such item, and SaveThrough
// triggers what it is given without looking, so the tests compare the menu's items first.
QAction* Item(QMenu* menu, const QString& caption) {
    for (QAction* a : menu->actions())
        if (a->text() == caption) return a;
    return nullptr;
}

// Chooses path in the file dialog the item brings up, as the user types it and presses Save.
bool SaveThrough(AppFixture& app, QAction* item, const QString& path) {
    bool chosen = false;
    // Opening and answering the dialog are handed over as two steps, since the call that opens a
    // modal dialog may not return until the dialog is closed.
    app.DriveModal([item] { item->trigger(); },
                   [&](QWidget* modal) {
                       auto* dialog = qobject_cast<QFileDialog*>(modal);
                       // This is the object name of the name field in Qt's own file dialog. A
                       // native dialog of the platform has no such child, and the step would then
                       // leave chosen false.
                       auto* name = Child<QLineEdit>(modal, "fileNameEdit");
                       if (!dialog || !name) return;
                       name->setText(path);
                       QTest::keyClick(name, Qt::Key_Return);
                       chosen = true;
                   });
    // An accepted dialog is not enough, the file has to be there too. The tests save under a fresh
    // temporary folder with a new name each time, so an earlier file cannot satisfy this.
    return chosen && QFile::exists(path);
}

// A file that cannot be opened reads as empty, like one without content. There is no text mode, so
// line ends arrive as written and the comparison is byte for byte.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The reader reports its end after an error as well as after the last token, so the loop stops on
// broken input and only hasError tells the two apart.
bool WellFormedXml(const QByteArray& bytes) {
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd())
        xml.readNext();
    return !xml.hasError();
}

// The region of the picture at (left, top) the size of shown, pixel for pixel, as far as the
// picture reaches (a strip longer than its plot is cut at the plot's end).
bool SameRegion(const QImage& picture, const QImage& shown, int left, int top) {
    // The height has to fit in full, only the width may be cut. With a picture 500 wide, left at
    // 40 and shown 480 wide, the columns compared are min(480, 460) = 460.
    if (picture.height() < top + shown.height()) return false;
    const int width = std::min(shown.width(), picture.width() - left);
    // Nothing to compare counts as a difference; otherwise a strip placed beyond the picture's
    // right edge would pass.
    if (width <= 0) return false;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < width; ++x)
            if (picture.pixel(left + x, top + y) != shown.pixel(x, y)) return false;
    return true;
}

// The largest difference of the three colour channels, alpha left out. White against (250, 200,
// 255) gives max(5, 55, 0) = 55.
int Distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// How much of a's drawing (every pixel not in the background) b has in that colour at the
// same place or one pixel beside it. The SVG renderer blends a line's edges toward the
// background and may put an edge a pixel over: a pixel nearer the colour than the
// background counts as the colour.
double Covered(const QImage& a, const QImage& b, QRgb background) {
    int drawn = 0, found = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb c = a.pixel(x, y);
            // A pixel within 16 of the background in every channel is not taken as drawing, so
            // faint blending does not add to the count.
            if (Distance(c, background) <= 16) continue;
            ++drawn;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int u = x + dx, v = y + dy;
                    // For black on white, a grey of 100 is 100 from black and 155 from white and
                    // counts as found; a grey of 200 is 200 from black and 55 from white and does
                    // not. Neighbours outside b are skipped.
                    near = u >= 0 && v >= 0 && u < b.width() && v < b.height() &&
                           Distance(b.pixel(u, v), c) < Distance(b.pixel(u, v), background);
                }
            if (near) ++found;
        }
    // An image with nothing drawn scores 0, not 1, so a blank picture cannot pass as a match.
    return drawn ? double(found) / drawn : 0;
}

// How much of either image's drawing the other has (the smaller share): the one drawing in
// both, nothing missing on either side.
double CoveredBothWays(const QImage& a, const QImage& b, QRgb background) {
    // One direction alone would miss extra drawing. If b has all of a's lines and as many pixels
    // again elsewhere, the shares are 1 and 0.5, and the result is 0.5.
    return std::min(Covered(a, b, background), Covered(b, a, background));
}

QImage RenderedSvg(const QByteArray& svg, QSize size) {
    QSvgRenderer renderer(svg);
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so whatever the SVG leaves undrawn would be random
    // without this fill.
    image.fill(Qt::white);
    // A document whose own size differs from the wanted one gives a null image instead of being
    // stretched to fit, so the callers' isNull check also covers the size.
    if (!renderer.isValid() || renderer.defaultSize() != size) return {};
    QPainter p(&image);
    renderer.render(&p);
    return image;
}

} // namespace

// Each test runs its own application and ends by requiring that app.Sink.Texts is empty, which
// means that no message came up on the way. Files go to a temporary folder that disappears with
// the test.
class PictureExportTest : public QObject {
    Q_OBJECT
private slots:
    void scopeScreenMenuExportsWhatTheScreenShows() {
        AppFixture app;
        TZvScopeF& s = app.Scope();
        QWidget* window = app.WindowOf(s);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* screen = Child<QtPaintBox>(window, "PBScreen");
        QVERIFY(screen);
        QVERIFY(DrawOneSweep(app.Model(), app.Windows()));

        // The right button leaves the cursors where they are.
        s.SBOneCursor.UserClick();
        // The place is read after the cursor is switched on, and the right button then goes down
        // 30 pixels beside it, so a cursor that followed the press would show a different value.
        const int cursor = s.Cursor1X;
        QTest::mousePress(screen, Qt::RightButton, {}, QPoint(cursor + 30, 20));
        QTest::mouseRelease(screen, Qt::RightButton, {}, QPoint(cursor + 30, 20));
        QCOMPARE(s.Cursor1X, cursor);
        QVERIFY(!s.Dragging);
        // The cursor is switched off and the window redrawn before any picture is taken, so the
        // images compared below have no cursor in them.
        s.SBNoCursors.UserClick();
        app.Windows().Refresh();

        QStringList items;
        QMenu* menu = OpenPopup(screen, "PMScreen", items);
        QVERIFY(menu);
        QCOMPARE(items, QStringList({"Export Data...", "Export Picture...", "Copy Picture"}));

        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("screen.csv"));
        QVERIFY(SaveThrough(app, Item(menu, QStringLiteral("Export Data...")), csv));
        std::ostringstream expected;
        // The scope writes the same data directly, so the test holds the menu's path to the
        // scope's own output. The model does not advance in between. The check on the heading
        // below rules out two empty texts being equal.
        s.WriteScreenData(expected);
        QCOMPARE(Read(csv).toStdString(), expected.str());
        QVERIFY(expected.str().rfind("Time (sec),", 0) == 0);

        // A copy of its own, so that redrawing the screen while the dialogs come and go cannot
        // change the reference.
        const QImage shown = screen->Canvas().Image().copy();
        const QString png = dir.filePath(QStringLiteral("screen.png"));
        QVERIFY(SaveThrough(app, Item(menu, QStringLiteral("Export Picture...")), png));
        const QImage picture(png);
        QCOMPARE(picture.width(), shown.width());
        // Each visible scale line adds its text height and 2 pixels below the screen. With a
        // screen 300 high, three lines and a text height of 13, the picture is 300 + 3 * 15 = 345
        // high. A hidden panel adds nothing.
        const int scaleLines = s.PScales.Visible ? static_cast<int>(s.MScales.Lines.size()) : 0;
        QCOMPARE(picture.height(),
                 shown.height() + scaleLines * (screen->Canvas().TextHeight("") + 2));
        QVERIFY(SameRegion(picture.convertToFormat(QImage::Format_RGB32), shown, 0, 0));

        const QString svgPath = dir.filePath(QStringLiteral("screen.svg"));
        // The same item as for the PNG; only the suffix of the chosen path differs, and the file
        // must now be SVG.
        QVERIFY(SaveThrough(app, Item(menu, QStringLiteral("Export Picture...")), svgPath));
        const QByteArray svg = Read(svgPath);
        QVERIFY(WellFormedXml(svg));
        const QImage rendered = RenderedSvg(svg, picture.size());
        QVERIFY(!rendered.isNull());
        // The screen's part only: the scale lines' text may fall on other pixels.
        const QImage renderedScreen = rendered.copy(0, 0, shown.width(), shown.height());
        const QRgb white = qRgb(255, 255, 255);
        const double same = CoveredBothWays(shown, renderedScreen, white);
        // The remaining 3 percent is room for the two renderers to differ; a missing trace or grid
        // is meant to cost more than that.
        QVERIFY2(same > 0.97, qPrintable(QString::number(same)));
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }

    void analyzerCopiesAndExportsBothPlotsOfTheSplitView() {
        AppFixture app(AnalogFilters);
        TZvXferF& x = app.Analyzer();
        QWidget* window = app.WindowOf(x);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* gain = Child<QtPaintBox>(window, "PBTopScreen");
        auto* phase = Child<QtPaintBox>(window, "PBBottomScreen");
        QVERIFY(gain && phase && gain->isVisible());
        Child<QAbstractButton>(window, "SBRun")->click();
        // The measurement has to be complete and both plots redrawn before a picture is taken,
        // because the plots' canvases are the reference for the copy and the export.
        QVERIFY(MeasureToTheEnd(app.Model(), app.Windows(), x));
        QApplication::processEvents();
        app.Windows().Refresh();

        QStringList items;
        QMenu* menu = OpenPopup(gain, "PMStoreShow", items);
        QVERIFY(menu);
        // Only the last three items are compared, as this menu may have others ahead of them.
        QCOMPARE(items.mid(items.size() - 3),
                 QStringList({"Export Data...", "Export Picture...", "Copy Picture"}));

        // Ctrl+C in the window copies the picture of the plot area.
        QApplication::clipboard()->clear();
        // A shortcut reaches only the active window, and the focus goes to the plot so that no
        // text field takes Ctrl+C for its own. The clipboard was emptied before, so an image found
        // there comes from this key.
        QVERIFY(AppFixture::Activate(window));
        gain->setFocus();
        QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
        const QImage copied =
            QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(copied.width(), gain->width());
        QVERIFY(copied.height() > gain->height() + phase->height());
        QVERIFY(SameRegion(copied, gain->Canvas().Image(), 0, 0));
        // The lower plot starts 4 pixels under the upper one: with an upper plot 200 high, at row
        // 204. The total height checked above must exceed both plots together.
        QVERIFY(SameRegion(copied, phase->Canvas().Image(), 0, gain->height() + 4));

        QTemporaryDir dir;
        const QString svgPath = dir.filePath(QStringLiteral("bode.svg"));
        QVERIFY(SaveThrough(app, Item(menu, QStringLiteral("Export Picture...")), svgPath));
        const QByteArray svg = Read(svgPath);
        QVERIFY(WellFormedXml(svg));
        // The caption is searched for in the file's bytes, so it has to be stored as readable text
        // and not only as drawn shapes.
        QVERIFY(svg.contains(QByteArray::fromStdString(x.LScales3.Caption)));
        const QImage rendered = RenderedSvg(svg, copied.size());
        QVERIFY(!rendered.isNull());
        for (QtPaintBox* plot : {gain, phase}) {
            const int top = plot == gain ? 0 : gain->height() + 4;
            const QImage shown = plot->Canvas().Image();
            const QImage part = rendered.copy(0, top, shown.width(), shown.height());
            // The analyzer's own background colour decides what counts as drawing here, where the
            // scope's test uses white.
            const QRgb background = ToQRgb(x.BackgroundColour);
            const double same = CoveredBothWays(shown, part, background);
            QVERIFY2(same > 0.97, qPrintable(QString::number(same)));
        }
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }

    // With Axis Labels on, each strip is in the picture where the window has it.
    void picturesTakeTheAxisStripsAlong() {
        // Emptied before the application starts, so that settings stored by an earlier test cannot
        // decide whether the axis labels are on.
        QSettings().clear();
        AppFixture app(DigitalPi, AppFixture::Settings::FromLastSession);
        QVERIFY(app.Engine().MIAxisLabels.Checked);
        TZvScopeF& s = app.Scope();
        TZvXferF& x = app.Analyzer();
        QWidget* scope = app.WindowOf(s);
        QWidget* analyzer = app.WindowOf(x);
        QVERIFY(QTest::qWaitForWindowExposed(scope) && QTest::qWaitForWindowExposed(analyzer));
        auto* values = Child<QtPaintBox>(scope, "PBValueAxis");
        auto* time = Child<QtPaintBox>(scope, "PBTimeAxis");
        auto* screen = Child<QtPaintBox>(scope, "PBScreen");
        QVERIFY(values && time && screen);
        QVERIFY(DrawOneSweep(app.Model(), app.Windows()));
        // The layout may need some turns of the event loop to give the strips their breadth. The
        // offsets below come from the widgets' sizes, so copying earlier could compare the wrong
        // places.
        QTRY_COMPARE(values->width(), s.PBValueAxis.Breadth);
        QTRY_COMPARE(time->height(), s.PBTimeAxis.Breadth);
        app.Windows().Refresh();

        QApplication::clipboard()->clear();
        s.MICopyPicture.UserClick();
        QImage copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(copied.width(), values->width() + screen->width());
        QVERIFY(SameRegion(copied, values->Canvas().Image(), 0, 0));
        QVERIFY(SameRegion(copied, screen->Canvas().Image(), values->width(), 0));
        // The time strip starts at the picture's left edge, under the value axis too, and directly
        // below the screen without a gap.
        QVERIFY(SameRegion(copied, time->Canvas().Image(), 0, screen->height()));

        // The positions below hold for two stacked plots, so the split view is checked first.
        QVERIFY(x.IsSplit());
        auto* topAxis = Child<QtPaintBox>(analyzer, "PBTopAxis");
        auto* bottomAxis = Child<QtPaintBox>(analyzer, "PBBottomAxis");
        auto* freqAxis = Child<QtPaintBox>(analyzer, "PBSplitFreqAxis");
        auto* upper = Child<QtPaintBox>(analyzer, "PBTopScreen");
        auto* lower = Child<QtPaintBox>(analyzer, "PBBottomScreen");
        QVERIFY(topAxis && bottomAxis && freqAxis && upper && lower);
        QTRY_COMPARE(topAxis->width(), x.PBTopAxis.Breadth);
        app.Windows().Refresh();
        QApplication::clipboard()->clear();
        x.MICopyPicture.UserClick();
        copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
        const int lowerTop = upper->height() + 4;
        QVERIFY(SameRegion(copied, topAxis->Canvas().Image(), 0, 0));
        QVERIFY(SameRegion(copied, upper->Canvas().Image(), topAxis->width(), 0));
        QVERIFY(SameRegion(copied, bottomAxis->Canvas().Image(), 0, lowerTop));
        QVERIFY(SameRegion(copied, lower->Canvas().Image(), bottomAxis->width(), lowerTop));
        // The frequency strip follows the lower plot directly; the gap of 4 pixels lies only
        // between the two plots.
        QVERIFY(SameRegion(copied, freqAxis->Canvas().Image(), 0, lowerTop + lower->height()));
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }

    void meterMenuExportsItsReading() {
        AppFixture app;
        const std::size_t before = app.Windows().Meters.size();
        app.ActionOf(app.Engine().MIAddMeter)->trigger();
        QCOMPARE(app.Windows().Meters.size(), before + 1);
        // The new meter is the last in the list. The cast gives null if the entry is of another
        // type, and the check stops the test before it is used.
        auto* m = dynamic_cast<TZvMeterF*>(app.Windows().Meters.back());
        QVERIFY(m);
        QWidget* window = app.WindowOf(*m);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The model is advanced by hand up to 0.3 and then stands still, so the reading saved
        // through the menu and the one written below belong to the same moment.
        while (app.Model().GetTime() < 0.3)
            app.Model().Advance();
        app.Windows().Refresh();

        QStringList items;
        QMenu* menu = OpenPopup(window, "PMMeter", items);
        QVERIFY(menu);
        QCOMPARE(items, QStringList({"Export Data..."}));
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("reading.csv"));
        QVERIFY(SaveThrough(app, Item(menu, QStringLiteral("Export Data...")), csv));
        std::ostringstream expected;
        m->WriteReading(expected);
        QCOMPARE(Read(csv).toStdString(), expected.str());
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }
};

// Constructed before main runs, so linking this file in is enough to register the test. Being
// static, the name can be used again in other test files.
static GuiTestRegistration<PictureExportTest> registration;

#include "PictureExportTest.moc"
