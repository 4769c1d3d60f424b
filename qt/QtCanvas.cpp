/*
 * Draws lines, filled rectangles and text into a 32-bit QImage through one QPainter that opens on
 * demand, and shows that image in a widget. A drawing call gets the painter from Painter, which
 * fires Invalidated as it opens; the widget answers with update(), and its paint event takes the
 * image through Image, which ends the painter. The next drawing call opens it again and asks for
 * another repaint, so a burst of drawing costs one notification.
 */
#include "qt/QtCanvas.h"

#include "qt/QtText.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>

#include <algorithm>

QRgb ToQRgb(platform::Colour c) {
    // Red sits in the lowest byte: 0x0000FF gives qRgb(255, 0, 0). Bits above the low 24 are
    // dropped and alpha is 255.
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

platform::Colour FromQRgb(QRgb rgb) {
    return static_cast<platform::Colour>(qRed(rgb)) |
           static_cast<platform::Colour>(qGreen(rgb)) << 8 |
           static_cast<platform::Colour>(qBlue(rgb)) << 16;
}

namespace {
QFont SmallFixedFont() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(11);
    // Crisp text, as on the plots it labels; no blending into the grid.
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}
} // namespace

// metrics is built from font, so font must stay declared before it in the class.
QtCanvas::QtCanvas(int width, int height, platform::Colour background)
    : font(SmallFixedFont()), metrics(font) {
    Resize(width, height, background);
}

QtCanvas::~QtCanvas() {
    End();
}

void QtCanvas::Resize(int width, int height, platform::Colour background) {
    // The painter must let go of the image before the image is replaced.
    End();
    // A negative size counts as 0, and a zero side gives a null image, on which Painter returns
    // null and drawing does nothing.
    image = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    image.fill(ToQRgb(background));
    if (Invalidated) Invalidated();
}

QPainter* QtCanvas::Painter() {
    if (image.isNull()) return nullptr;
    if (!painter.isActive()) {
        // begin resets pen, font and composition mode, so each drawing call sets the ones it uses.
        painter.begin(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        if (Invalidated) Invalidated();
    }
    return &painter;
}

void QtCanvas::End() {
    if (painter.isActive()) painter.end();
}

const QImage& QtCanvas::Image() {
    End();
    return image;
}

platform::Colour QtCanvas::Pixel(int x, int y) {
    // x and y must lie inside the image. Reading ends the drawing in progress, so the next drawing
    // call fires Invalidated again.
    return FromQRgb(Image().pixel(x, y));
}

void QtCanvas::Line(int x0, int y0, int x1, int y1) {
    QPainter* p = Painter();
    if (!p) return;
    points.clear();
    // The pixels are chosen here and drawn as single points, so Qt's own line drawing has no say
    // in the shape.
    ForEachLinePixel(x0, y0, x1, y1, Style, PenWidth,
                     [this](int x, int y) { points.emplace_back(x, y); });
    if (points.empty()) return;
    p->setCompositionMode(Mode == platform::PenMode::Xor ? QPainter::RasterOp_SourceXorDestination
                                                         : QPainter::CompositionMode_Source);
    p->setPen(QPen(QColor::fromRgb(ToQRgb(PenColour)), 0));
    p->drawPoints(points.data(), static_cast<int>(points.size()));
}

void QtCanvas::FillRect(int left, int top, int right, int bottom) {
    // right and bottom are exclusive: (2, 3, 5, 4) fills 3 by 1 pixels.
    if (right <= left || bottom <= top) return;
    QPainter* p = Painter();
    if (!p) return;
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(QRect(left, top, right - left, bottom - top), QColor::fromRgb(ToQRgb(BrushColour)));
}

void QtCanvas::Rectangle(int left, int top, int right, int bottom) {
    // Rectangle(0, 0, 10, 5) fills x 1 to 8 and y 1 to 3; the outline runs along x 0 and 9, y 0
    // and 4. A box too small for an interior gets only the outline.
    FillRect(left + 1, top + 1, right - 1, bottom - 1);
    MoveTo(left, top);
    LineTo(right - 1, top);
    LineTo(right - 1, bottom - 1);
    LineTo(left, bottom - 1);
    LineTo(left, top);
}

void QtCanvas::TextOut(int x, int y, const std::string& text) {
    QPainter* p = Painter();
    if (!p) return;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setFont(font);
    p->setPen(QColor::fromRgb(ToQRgb(FontColour)));
    // y is the top of the text, while drawText wants the baseline.
    p->drawText(x, y + metrics.ascent(), ToQString(text));
}

int QtCanvas::TextWidth(const std::string& text) const {
    return metrics.horizontalAdvance(ToQString(text));
}

int QtCanvas::TextHeight(const std::string&) const {
    return metrics.height();
}

QtPaintBox::QtPaintBox(QWidget* parent, platform::Colour background)
    : QWidget(parent), background(background) {
    setMouseTracking(true);
    // Qt does not erase the widget first, so paintEvent has to cover the whole exposed area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    canvas.Invalidated = [this] { update(); };
}

void QtPaintBox::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.drawImage(event->rect(), canvas.Image(), event->rect());
}

void QtPaintBox::resizeEvent(QResizeEvent* event) {
    canvas.Resize(event->size().width(), event->size().height(), background);
    if (OnResize) OnResize(canvas.Width(), canvas.Height());
}

void QtPaintBox::Report(const std::function<void(const Mouse&)>& to, QMouseEvent* event) {
    if (!to) return;
    const QPoint at = event->position().toPoint();
    to({at.x(), at.y(), event->button(), event->buttons(), event->modifiers()});
}

void QtPaintBox::mousePressEvent(QMouseEvent* event) {
    Report(OnMouseDown, event);
}

void QtPaintBox::mouseMoveEvent(QMouseEvent* event) {
    Report(OnMouseMove, event);
}

void QtPaintBox::mouseReleaseEvent(QMouseEvent* event) {
    Report(OnMouseUp, event);
}
