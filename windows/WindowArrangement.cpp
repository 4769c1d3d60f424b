#include "windows/WindowArrangement.h"

#include "platform/Host.h"

#include <algorithm>

std::vector<ZvRect> CascadeRects(int n, int left, int top, int width, int height) {
    std::vector<ZvRect> rects;
    for (int k = 0; k < n; ++k)
        rects.push_back({left + 20 * k, top + 20 * k, width - 20 * (n - 1), height - 20 * (n - 1)});
    return rects;
}

WindowArrangement ArrangeWindowRects(int scopes, int xfers, int left, int top, int width,
                                     int height) {
    WindowArrangement a;
    if (xfers == 0) {
        a.Scopes = CascadeRects(scopes, left, top, width, height);
        a.MoveCursorWindows = true;
        return a;
    }
    if (scopes == 0) {
        a.Xfers = CascadeRects(xfers, left, top, width, height);
        return a;
    }
    // 1 - 0.55 as a double, a hair below 0.45, so that 1000 pixels give 449 and not 450.
    const double xferShare = 0.44999999999999996;
    const int scopeWidth = static_cast<int>(0.55 * width - 20 * (scopes - 1));
    for (int k = 0; k < scopes; ++k)
        a.Scopes.push_back({left + 20 * k, top + 20 * k, scopeWidth, height - 20 * (scopes - 1)});
    const int xferLeft = static_cast<int>(0.55 * width);
    const int xferWidth = static_cast<int>(xferShare * width - 20 * (xfers - 1));
    for (int k = 0; k < xfers; ++k)
        a.Xfers.push_back(
            {left + 20 * k + xferLeft, top + 20 * k, xferWidth, height - 20 * (xfers - 1)});
    return a;
}

std::vector<ZvRect> WaveGenRects(int n, int left, int top, int width, int height) {
    if (n <= 1) return CascadeRects(n, left, top, width, height);
    std::vector<ZvRect> rects;
    // A generator's controls stand in one row, so width is what they need most.
    if (width / n >= WaveGenDesignWidth) {
        for (int k = 0; k < n; ++k)
            rects.push_back({left + k * (width / n), top, width / n, height});
    } else {
        for (int k = 0; k < n; ++k)
            rects.push_back({left, top + k * (height / n), width, height / n});
    }
    return rects;
}

int ArrangedUpperPlotHeight(int clientHeight) {
    return 5 * clientHeight / 11;
}
int SizedUpperPlotHeight(int height) {
    return height * 90 / 250;
}

ZvRect BesideRect(const ZvRect& owner, int width, int height, int screenWidth, int screenHeight) {
    const int right = owner.Left + owner.Width;
    const int bottom = owner.Top + owner.Height;
    ZvRect r{owner.Left, owner.Top, width, height};
    if (right + width <= screenWidth)
        r.Left = right;
    else if (owner.Left - width >= 0)
        r.Left = owner.Left - width;
    else if (bottom + height <= screenHeight)
        r.Top = bottom;
    else if (owner.Top - height >= 0)
        r.Top = owner.Top - height;
    r.Left = std::max(0, std::min(r.Left, screenWidth - width));
    r.Top = std::max(0, std::min(r.Top, screenHeight - height));
    return r;
}

void PlaceBeside(platform::Form& window, bool& placed, const platform::Form& owner, int width,
                 int height) {
    if (placed) return;
    const platform::Host& host = platform::CurrentHost();
    const ZvRect r = BesideRect({owner.Left, owner.Top, owner.Width, owner.Height}, width, height,
                                host.ScreenWidth(), host.ScreenHeight());
    window.Move(r.Left, r.Top);
    placed = true;
}
