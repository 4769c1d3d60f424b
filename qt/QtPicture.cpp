/*
 * Collects a picture's parts on canvases of their own and paints them onto one image in the order
 * they were asked for, so a later part covers an earlier one.
 */
#include "qt/QtPicture.h"

#include <QPainter>

void QtPicture::Begin(int w, int h, platform::Colour bg) {
    width = w;
    height = h;
    background = bg;
    parts.clear();
}

platform::Canvas& QtPicture::Part(const platform::PicturePart& part, const platform::Canvas*) {
    // Every QtCanvas has the screen's font, so text measures as it does on screen.
    parts.push_back({part.Left, part.Top,
                     std::make_unique<QtCanvas>(part.Width, part.Height, part.Background)});
    // The canvas is held by pointer, so this reference survives growth of the vector; the next
    // Begin ends it.
    return *parts.back().Canvas;
}

QImage QtPicture::Image() {
    // A zero size would give a null image, which cannot be painted on.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.fill(ToQRgb(background));
    QPainter p(&image);
    for (Placed& part : parts)
        p.drawImage(part.Left, part.Top, part.Canvas->Image());
    return image;
}

QImage PictureImage(const platform::Picture& picture) {
    QtPicture surface;
    platform::RenderPicture(picture, surface);
    return surface.Image();
}
