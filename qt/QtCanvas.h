#pragma once
// The engine's drawing surface on the desktop: QPainter on a QImage backing store, pixel-exact
// with the headless RasterCanvas, and the widget that shows it.

#include "platform/Canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <functional>
#include <vector>

QRgb ToQRgb(platform::Colour c);
platform::Colour FromQRgb(QRgb rgb);

class QtCanvas : public platform::Canvas {
public:
    QtCanvas(int width = 0, int height = 0, platform::Colour background = platform::White);
    ~QtCanvas() override;
    QtCanvas(const QtCanvas&) = delete;
    QtCanvas& operator=(const QtCanvas&) = delete;

    int Width() const override { return image.width(); }
    int Height() const override { return image.height(); }
    // Clears to the background; the engine redraws after a resize.
    void Resize(int width, int height, platform::Colour background = platform::White);

    void Rectangle(int left, int top, int right, int bottom) override;
    void FillRect(int left, int top, int right, int bottom) override;
    void TextOut(int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) const override;
    int TextHeight(const std::string& text) const override;

    // Ends the drawing in progress so the image can be shown or read.
    const QImage& Image();
    platform::Colour Pixel(int x, int y);

    // Called on the first drawing after the image was last taken, so a widget can repaint.
    std::function<void()> Invalidated;

protected:
    void Line(int x0, int y0, int x1, int y1) override;

private:
    QPainter* Painter();
    void End();

    QImage image;
    QPainter painter;
    QFont font;
    QFontMetrics metrics;
    std::vector<QPoint> points;
};

// A paint box: shows a QtCanvas and reports the mouse and its size. Painting only copies the
// canvas; the engine draws into the canvas when it decides to.
class QtPaintBox : public QWidget {
    Q_OBJECT
public:
    struct Mouse {
        int X, Y;
        Qt::MouseButton Button;   // the button pressed or released; NoButton on a move
        Qt::MouseButtons Buttons; // held after the event
        Qt::KeyboardModifiers Modifiers;
    };

    explicit QtPaintBox(QWidget* parent = nullptr, platform::Colour background = platform::White);

    QtCanvas& Canvas() { return canvas; }
    QSize sizeHint() const override { return {100, 100}; }

    std::function<void(const Mouse&)> OnMouseDown;
    std::function<void(const Mouse&)> OnMouseMove;
    std::function<void(const Mouse&)> OnMouseUp;
    // After the canvas took the new size (and was cleared).
    std::function<void(int width, int height)> OnResize;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Report(const std::function<void(const Mouse&)>& to, QMouseEvent* event);
    QtCanvas canvas;
    platform::Colour background;
};
