/*
 * Checks the Qt drawing surface against the platform's own: each scene is drawn through the Canvas
 * interface onto a RasterCanvas and a QtCanvas of equal size, then compared pixel by pixel.
 * Further tests cover what that comparison cannot show, namely the colours in the QImage itself,
 * Xor drawing that cancels out, and QtPaintBox bringing its canvas to the screen and mouse events
 * to its callbacks.
 */
#include "GuiTest.h"
#include "qt/QtCanvas.h"

#include <QTest>

using platform::Canvas;
using platform::PenMode;
using platform::PenStyle;

namespace {

// Not black, so an Xor pen gives a result that differs from its own colour.
constexpr platform::Colour Background = 0x123456;

// Draw takes the base class, so the same calls drive both canvases. A plain function pointer
// suffices because the lambdas capture nothing.
struct Scene {
    const char* Name;
    void (*Draw)(Canvas&);
};

// Each scene runs on both canvases; every pixel must agree.
const Scene scenes[] = {
    {"lines in every octant",
     [](Canvas& c) {
         c.PenColour = 0x0000FF;
         // Seen from (20, 20), eight ends fall in the eight octants and (39, 39) adds the exact
         // diagonal.
         const int ends[][2] = {{39, 22}, {39, 39}, {27, 39}, {5, 39}, {0, 25},
                                {0, 3},   {11, 0},  {30, 0},  {38, 9}};
         for (const auto& e : ends) {
             c.MoveTo(20, 20);
             c.LineTo(e[0], e[1]);
         }
     }},
    {"polyline leaving the canvas",
     [](Canvas& c) {
         // Starts left of the canvas, then passes its right and top edges, so clipping must not
         // shift the pixels that remain inside.
         c.PenColour = 0x008000;
         c.MoveTo(-10, 5);
         c.LineTo(50, 30);
         c.LineTo(12, -7);
         c.LineTo(3, 39);
     }},
    {"dotted line",
     [](Canvas& c) {
         c.Style = PenStyle::Dot;
         c.PenColour = 0xC0C0C0;
         c.MoveTo(1, 2);
         c.LineTo(38, 17);
         c.MoveTo(0, 30);
         c.LineTo(39, 30);
     }},
    {"dashed line",
     [](Canvas& c) {
         c.Style = PenStyle::Dash;
         c.MoveTo(35, 1);
         c.LineTo(4, 37);
     }},
    {"thick pens",
     [](Canvas& c) {
         // An odd and an even width, on a shallow and a steep line, as the two may be centred
         // differently.
         c.PenWidth = 3;
         c.PenColour = 0x800080;
         c.MoveTo(2, 5);
         c.LineTo(36, 12);
         c.PenWidth = 2;
         c.MoveTo(8, 3);
         c.LineTo(15, 38);
     }},
    {"rectangle and fills",
     [](Canvas& c) {
         c.PenColour = 0xC0C0C0;
         c.BrushColour = 0x00FF00;
         c.Rectangle(3, 4, 30, 25);
         c.BrushColour = 0xFFFFFF;
         // Reaches past the left and bottom edges and has to be clipped.
         c.FillRect(-5, 28, 12, 60);
         c.FillRect(20, 30, 20, 35);
     }},
    {"xor line drawn twice",
     [](Canvas& c) {
         c.PenColour = 0x000080;
         c.MoveTo(0, 10);
         c.LineTo(40, 10);
         c.Mode = PenMode::Xor;
         c.PenColour = 0x808080;
         c.Style = PenStyle::Dot;
         // The second pass must undo the first, dots included. The single solid line after it
         // stays visible and crosses the horizontal one at (25, 10), where 0x000080 becomes
         // 0x808000.
         for (int k = 0; k < 2; ++k) {
             c.MoveTo(17, 0);
             c.LineTo(17, 40);
         }
         c.Style = PenStyle::Solid;
         c.MoveTo(25, 0);
         c.LineTo(25, 40);
     }},
};

} // namespace

class CanvasTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds this by its _data suffix and runs the test once per row, so a failure names
    // its scene.
    void drawsTheRasterCanvasPixels_data() {
        QTest::addColumn<int>("scene");
        for (int i = 0; i < static_cast<int>(std::size(scenes)); ++i)
            QTest::newRow(scenes[i].Name) << i;
    }

    void drawsTheRasterCanvasPixels() {
        QFETCH(int, scene);
        platform::RasterCanvas expected(40, 40, Background);
        QtCanvas actual(40, 40, Background);
        scenes[scene].Draw(expected);
        scenes[scene].Draw(actual);
        int differing = 0;
        QString first;
        // The count is raised only for a mismatch, as && stops earlier otherwise, and only the
        // first one in row order is described.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (actual.Pixel(x, y) != expected.Pixel(x, y) && differing++ == 0)
                    first = QStringLiteral("(%1, %2): %3 instead of %4")
                                .arg(x)
                                .arg(y)
                                .arg(actual.Pixel(x, y), 6, 16, QLatin1Char('0'))
                                .arg(expected.Pixel(x, y), 6, 16, QLatin1Char('0'));
        QVERIFY2(differing == 0,
                 qPrintable(QString::number(differing) + " pixels differ, first " + first));
    }

    // One pass turns 0x123456 into 0x92B4D6 and the second turns it back, provided both passes
    // touch the same pixels.
    void xorTwiceRestoresTheBackground() {
        QtCanvas c(20, 20, Background);
        c.Mode = PenMode::Xor;
        c.PenColour = 0x808080;
        for (int k = 0; k < 2; ++k) {
            c.MoveTo(0, 0);
            c.LineTo(20, 13);
        }
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                QCOMPARE(c.Pixel(x, y), Background);
    }

    // The pixel comparison goes through our own colour conversion; this pins the colours Qt sees.
    void coloursAreBlueGreenRed() {
        // The low byte is red: 0x0000FF gives (255, 0, 0), and 0x808000 gives green and blue at
        // 128. LineTo leaves out its end pixel, so each call colours one pixel and (2, 0) stays
        // white.
        QtCanvas c(4, 1, platform::White);
        c.PenColour = 0x0000FF;
        c.MoveTo(0, 0);
        c.LineTo(1, 0);
        c.PenColour = 0x808000;
        c.LineTo(2, 0);
        QCOMPARE(QColor(c.Image().pixel(0, 0)), QColor(255, 0, 0));
        QCOMPARE(QColor(c.Image().pixel(1, 0)), QColor(0, 128, 128));
        QCOMPARE(QColor(c.Image().pixel(2, 0)), QColor(Qt::white));
    }

    void paintBoxShowsTheCanvasAndReportsTheMouse() {
        QtPaintBox box;
        QSize reported;
        QList<QtPaintBox::Mouse> downs, ups;
        // Set before the box is shown, so the report of its first size is not missed.
        box.OnResize = [&](int w, int h) { reported = QSize(w, h); };
        box.OnMouseDown = [&](const QtPaintBox::Mouse& m) { downs.append(m); };
        box.OnMouseUp = [&](const QtPaintBox::Mouse& m) { ups.append(m); };
        box.resize(30, 20);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(reported, QSize(30, 20));
        QCOMPARE(box.Canvas().Width(), 30);

        box.Canvas().PenColour = 0x0000FF;
        box.Canvas().MoveTo(0, 7);
        box.Canvas().LineTo(30, 7);
        // Grabbing renders the widget itself, so this checks the painting and not just the canvas
        // behind it.
        const QImage shown = box.grab().toImage();
        QCOMPARE(QColor(shown.pixel(12, 7)), QColor(255, 0, 0));
        QCOMPARE(QColor(shown.pixel(12, 8)), QColor(Qt::white));

        QTest::mousePress(&box, Qt::RightButton, Qt::ShiftModifier, QPoint(5, 6));
        QTest::mouseRelease(&box, Qt::RightButton, Qt::ShiftModifier, QPoint(9, 4));
        QCOMPARE(downs.size(), 1);
        QCOMPARE(downs[0].X, 5);
        QCOMPARE(downs[0].Y, 6);
        QCOMPARE(downs[0].Button, Qt::RightButton);
        QVERIFY(downs[0].Modifiers & Qt::ShiftModifier);
        QCOMPARE(ups.size(), 1);
        QCOMPARE(ups[0].X, 9);
        // On release, Buttons holds those still pressed, and here none is left.
        QCOMPARE(ups[0].Buttons, Qt::MouseButtons());
    }
};

static GuiTestRegistration<CanvasTest> registration;

#include "CanvasTest.moc"
