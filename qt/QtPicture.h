#pragma once
// A picture of the engine's plots as a desktop image: each part drawn on a canvas of its own
// (the screen's font and pixels), then put in place.

#include "platform/Picture.h"
#include "qt/QtCanvas.h"

#include <QImage>

#include <memory>
#include <vector>

class QtPicture : public platform::PictureSurface {
public:
    void Begin(int width, int height, platform::Colour background) override;
    platform::Canvas& Part(const platform::PicturePart& part,
                           const platform::Canvas* metrics) override;
    QImage Image();

private:
    struct Placed {
        int Left, Top;
        std::unique_ptr<QtCanvas> Canvas;
    };
    int width = 0, height = 0;
    platform::Colour background = platform::White;
    std::vector<Placed> parts;
};

QImage PictureImage(const platform::Picture& picture);
