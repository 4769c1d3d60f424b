/*
 * Works out where windows stand: tiles and cascades for the instruments of a bench, and a place
 * beside its owner for a small window. The rectangle functions depend on their arguments alone.
 * TakenRects, PlaceBeside and KeepClearOfOthers read the current host's screen and hand it to
 * FreeRectBeside, which gathers candidate places, takes the first free one and otherwise falls
 * back on the owner's corner, BesideRect or the least covered place.
 */
#include "windows/WindowArrangement.h"

#include "platform/Host.h"

#include <algorithm>

// Every window gives up 20 pixels per step of the cascade, so the last one, shifted by 20 * (n -
// 1), ends exactly on the area's right and bottom edges. Three windows in 1000 x 600 are each 960
// x 560, at offsets 0, 20 and 40. An n of zero gives an empty list.
std::vector<ZvRect> CascadeRects(int n, int left, int top, int width, int height) {
    std::vector<ZvRect> rects;
    for (int k = 0; k < n; ++k)
        rects.push_back({left + 20 * k, top + 20 * k, width - 20 * (n - 1), height - 20 * (n - 1)});
    return rects;
}

WindowArrangement ArrangeWindowRects(int scopes, int xfers, int left, int top, int width,
                                     int height) {
    WindowArrangement a;
    // One kind alone gets the whole area. With neither kind present this branch returns an empty
    // list, and the code below can count on at least one window of each.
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
    // Both shares are cut to whole pixels after the cascade steps are taken off. A width of 1000
    // gives two scopes 530 each, the second ending at 20 + 530 = 550, which is where the first
    // analyzer starts.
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
        // Integer division drops the remainder: three generators in 1910 pixels get 636 each and
        // leave 2 pixels unused at the right. At 1907 pixels the share is 635, below the design
        // width, so they are stacked instead.
        for (int k = 0; k < n; ++k)
            rects.push_back({left + k * (width / n), top, width / n, height});
    } else {
        for (int k = 0; k < n; ++k)
            rects.push_back({left, top + k * (height / n), width, height / n});
    }
    return rects;
}

// The product comes before the division so that the integer arithmetic keeps the fraction: 440
// gives 2200 / 11 = 200, whereas 5 / 11 on its own would be 0.
int ArrangedUpperPlotHeight(int clientHeight) {
    return 5 * clientHeight / 11;
}
int SizedUpperPlotHeight(int height) {
    return height * 90 / 250;
}

ZvRect BesideRect(const ZvRect& owner, int width, int height, int screenWidth, int screenHeight) {
    const int right = owner.Left + owner.Width;
    const int bottom = owner.Top + owner.Height;
    // Starts on the owner's own corner. The branch that fits changes one coordinate only, which
    // keeps the window level with the owner's top or left edge.
    ZvRect r{owner.Left, owner.Top, width, height};
    if (right + width <= screenWidth)
        r.Left = right;
    else if (owner.Left - width >= 0)
        r.Left = owner.Left - width;
    else if (bottom + height <= screenHeight)
        r.Top = bottom;
    else if (owner.Top - height >= 0)
        r.Top = owner.Top - height;
    // Also settles the case where no side had room. The limit to 0 is applied last: a window 1200
    // wide on a 1000 wide screen would be pulled to -200, and ends at 0.
    r.Left = std::max(0, std::min(r.Left, screenWidth - width));
    r.Top = std::max(0, std::min(r.Top, screenHeight - height));
    return r;
}

// The comparisons are strict, so windows that only touch do not overlap: one ending at x = 100 and
// one starting there are clear of each other. The candidates below stand edge to edge and depend
// on this.
bool RectsOverlap(const ZvRect& a, const ZvRect& b) {
    return a.Left < b.Left + b.Width && b.Left < a.Left + a.Width && a.Top < b.Top + b.Height &&
           b.Top < a.Top + a.Height;
}

namespace {

long long OverlapArea(const ZvRect& a, const ZvRect& b) {
    if (!RectsOverlap(a, b)) return 0;
    const long long w = std::min(a.Left + a.Width, b.Left + b.Width) - std::max(a.Left, b.Left);
    const long long h = std::min(a.Top + a.Height, b.Top + b.Height) - std::max(a.Top, b.Top);
    return w * h;
}

// Adds up the overlap window by window, so a spot under two taken windows counts twice. Zero means
// the place is free.
long long Covered(const ZvRect& r, const std::vector<ZvRect>& taken, const ZvRect& owner) {
    long long area = 0;
    // The owner's own frame is not in the way of a window it opens over its own plot.
    for (const ZvRect& t : taken)
        if (t.Left != owner.Left || t.Top != owner.Top) area += OverlapArea(r, t);
    return area;
}

} // namespace

ZvRect FreeRectBeside(const ZvRect& owner, int width, int height, int screenWidth, int screenHeight,
                      const std::vector<ZvRect>& taken) {
    const int right = owner.Left + owner.Width;
    const int bottom = owner.Top + owner.Height;
    const auto onScreen = [&](int left, int top) {
        return left >= 0 && top >= 0 && left + width <= screenWidth && top + height <= screenHeight;
    };
    // Level with the owner first, then past each window in the way along that side, nearest
    // first, while still beside the owner.
    std::vector<int> tops, lefts;
    for (const ZvRect& t : taken) {
        // Only an edge strictly inside the owner's side makes a new level, or the window would no
        // longer stand beside it. For an owner from 100 to 400, a window ending at 250 adds 250
        // and one ending at 400 adds nothing.
        if (t.Top + t.Height > owner.Top && t.Top + t.Height < bottom)
            tops.push_back(t.Top + t.Height);
        if (t.Left + t.Width > owner.Left && t.Left + t.Width < right)
            lefts.push_back(t.Left + t.Width);
    }
    for (std::vector<int>* v : {&tops, &lefts}) {
        // Sorting gives the nearest-first order and brings equal edges together, which std::unique
        // needs to remove them.
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    tops.insert(tops.begin(), owner.Top);
    lefts.insert(lefts.begin(), owner.Left);
    // The order of this list is the order of preference, since the first free candidate is
    // returned: every level on the right, then the left, then below, then above.
    std::vector<ZvRect> candidates;
    for (const int left : {right, owner.Left - width})
        for (const int top : tops)
            if (onScreen(left, top)) candidates.push_back({left, top, width, height});
    for (const int top : {bottom, owner.Top - height})
        for (const int left : lefts)
            if (onScreen(left, top)) candidates.push_back({left, top, width, height});
    for (const ZvRect& c : candidates)
        if (Covered(c, taken, owner) == 0 && !RectsOverlap(c, owner)) return c;
    // Inside the owner's top right corner, over its own plot rather than another's controls.
    const ZvRect corner{std::max(0, std::min(right, screenWidth) - width),
                        std::max(0, std::min(owner.Top, screenHeight - height)), width, height};
    // With nothing taken the corner would count as free at once and hide BesideRect's answer,
    // hence the test for an empty list.
    if (!taken.empty() && Covered(corner, taken, owner) == 0) return corner;
    // BesideRect's place is the one to beat. The comparison is strict, so it wins a tie, and among
    // equal candidates the earlier one stays.
    ZvRect best = BesideRect(owner, width, height, screenWidth, screenHeight);
    long long least = Covered(best, taken, owner);
    for (const ZvRect& c : candidates)
        if (const long long covered = Covered(c, taken, owner); covered < least) {
            best = c;
            least = covered;
        }
    return best;
}

std::vector<ZvRect> TakenRects(const platform::Form& window) {
    std::vector<ZvRect> taken;
    for (const platform::ScreenRect& r : platform::CurrentHost().ShownWindows(&window))
        taken.push_back({r.Left, r.Top, r.Width, r.Height});
    return taken;
}

void PlaceBeside(platform::Form& window, bool& placed, const platform::Form& owner, int width,
                 int height) {
    if (placed) return;
    const platform::Host& host = platform::CurrentHost();
    // Room is sought for the width and height passed in, not for the form's present size, so a
    // caller can reserve more than the window covers now.
    const ZvRect r =
        FreeRectBeside({owner.Left, owner.Top, owner.Width, owner.Height}, width, height,
                       host.ScreenWidth(), host.ScreenHeight(), TakenRects(window));
    window.Move(r.Left, r.Top);
    placed = true;
}

// Unlike PlaceBeside this has no flag and tests the window's present place on every call. The
// first test counts the owner like any other shown window, while FreeRectBeside leaves its frame
// out.
void KeepClearOfOthers(platform::Form& window, const platform::Form& owner) {
    const std::vector<ZvRect> taken = TakenRects(window);
    const ZvRect here{window.Left, window.Top, window.Width, window.Height};
    if (std::none_of(taken.begin(), taken.end(),
                     [&](const ZvRect& t) { return RectsOverlap(here, t); }))
        return;
    const platform::Host& host = platform::CurrentHost();
    const ZvRect r =
        FreeRectBeside({owner.Left, owner.Top, owner.Width, owner.Height}, window.Width,
                       window.Height, host.ScreenWidth(), host.ScreenHeight(), taken);
    window.Move(r.Left, r.Top);
}
