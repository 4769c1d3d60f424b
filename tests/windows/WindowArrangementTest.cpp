// The arithmetic that places the bench's windows and the small windows.

#include "windows/WindowArrangement.h"

#include "platform/Host.h"

#include <gtest/gtest.h>

#include <vector>

// Windows of one kind cascade: a later one sits 20 pixels right and down, and all give up 20
// pixels of width and height per extra window, so the last ends on the area's far edge.
TEST(Arrangement, CascadesAndSplits) {
    WindowArrangement both = ArrangeWindowRects(2, 1, 0, 100, 1000, 600);
    // With both kinds present the scopes take the left 550 of 1000 pixels. Two of them lose 20
    // each way, giving 530 x 580, and the second ends at 20 + 530 = 550 and 120 + 580 = 700, the
    // bottom of the area.
    EXPECT_EQ(both.Scopes, (std::vector<ZvRect>{{0, 100, 530, 580}, {20, 120, 530, 580}}));
    // A lone transfer window has nothing to cascade with and keeps the full height of 600. It
    // starts where the scopes end and stops at 999, one pixel short of the right edge.
    EXPECT_EQ(both.Xfers, (std::vector<ZvRect>{{550, 100, 449, 600}}));
    EXPECT_FALSE(both.MoveCursorWindows);

    WindowArrangement scopes = ArrangeWindowRects(3, 0, 10, 20, 800, 500);
    // Three scopes lose 2 x 20 = 40 pixels each way. The last starts at 10 + 40 and 20 + 40 and
    // still ends at x = 810 and y = 520, the corner of the area.
    EXPECT_EQ(scopes.Scopes.back(), (ZvRect{50, 60, 760, 460}));
    EXPECT_TRUE(scopes.MoveCursorWindows);

    WindowArrangement xfers = ArrangeWindowRects(0, 2, 0, 0, 800, 500);
    EXPECT_EQ(xfers.Xfers, (std::vector<ZvRect>{{0, 0, 780, 480}, {20, 20, 780, 480}}));
    EXPECT_EQ(ArrangedUpperPlotHeight(550), 250);
    EXPECT_EQ(SizedUpperPlotHeight(256), 92);
}

// Right of the owner is preferred, then left, then below, then above. The left case shows the
// order: below would fit too, as 629 + 120 = 749, yet x = 563 - 215 = 348 wins. A window on a side
// may be pulled up, so 768 - 107 = 661 replaces 700. Where nothing fits the result is the screen's
// origin, with the size asked for left uncut.
TEST(Arrangement, SmallWindowsOpenBesideTheirOwnerOnTheScreen) {
    struct Case {
        const char* name;
        ZvRect owner;
        int width, height;
        ZvRect placed;
    };
    // On a 1024 x 768 screen.
    const Case cases[] = {
        {"right", {100, 100, 300, 200}, 180, 107, {400, 100, 180, 107}},
        {"left of an analyzer at the right edge",
         {563, 90, 460, 539},
         215,
         120,
         {348, 90, 215, 120}},
        {"below a main window as wide as the screen",
         {0, 0, 1024, 90},
         544,
         375,
         {0, 90, 544, 375}},
        {"above an owner down to the bottom", {0, 300, 1024, 468}, 200, 100, {0, 200, 200, 100}},
        {"left, pulled up onto the screen", {900, 700, 300, 200}, 180, 107, {720, 661, 180, 107}},
        {"no room anywhere", {0, 0, 1024, 768}, 200, 100, {0, 0, 200, 100}},
        {"larger than the screen", {100, 100, 300, 200}, 2000, 900, {0, 0, 2000, 900}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BesideRect(c.owner, c.width, c.height, 1024, 768), c.placed) << c.name;
}

// Two generators sit side by side from a width of 1272 and are stacked below it. Stacked heights
// are whole pixels, so three in a band of 100 get 33 each and the last pixel row stays empty.
TEST(Arrangement, WaveGensShareTheirBandWithoutOverlap) {
    struct Case {
        const char* name;
        int n;
        ZvRect band;
        std::vector<ZvRect> rects;
    };
    const Case cases[] = {
        {"one fills the band", 1, {0, 885, 1920, 194}, {{0, 885, 1920, 194}}},
        {"two side by side at 1920",
         2,
         {0, 885, 1920, 194},
         {{0, 885, 960, 194}, {960, 885, 960, 194}}},
        {"side by side just at the design width",
         2,
         {0, 0, 1272, 100},
         {{0, 0, 636, 100}, {636, 0, 636, 100}}},
        {"stacked below the design width",
         2,
         {0, 629, 1024, 138},
         {{0, 629, 1024, 69}, {0, 698, 1024, 69}}},
        {"three in an odd band",
         3,
         {10, 0, 1000, 100},
         {{10, 0, 1000, 33}, {10, 33, 1000, 33}, {10, 66, 1000, 33}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WaveGenRects(c.n, c.band.Left, c.band.Top, c.band.Width, c.band.Height), c.rects)
            << c.name;
}

// The place beside the owner is taken if it is free. Otherwise the window slides past what covers
// it, then falls back to the owner's upper right corner, and last to the spot with the least
// covered. Rectangles that merely share an edge do not count as overlapping.
TEST(Arrangement, SmallWindowsOpenInFreeSpace) {
    struct Case {
        const char* name;
        ZvRect owner;
        std::vector<ZvRect> taken;
        int width, height;
        ZvRect placed;
    };
    // On a 1920 x 1080 screen; the owner is among the windows shown.
    const ZvRect mainWindow{0, 0, 1920, 90};
    // Together with the main window these tile the whole screen: 1056 + 864 = 1920 and 90 + 990 =
    // 1080. That forces the fallback into the analyzer's corner, at 1920 - 215 = 1705.
    const ZvRect scope{0, 90, 1056, 990}, analyzer{1056, 90, 864, 990};
    const Case cases[] = {
        {"nothing in the way: BesideRect's place",
         {100, 100, 300, 200},
         {},
         180,
         107,
         {400, 100, 180, 107}},
        {"the right taken: slid down past it",
         {100, 100, 300, 200},
         {{100, 100, 300, 200}, {400, 50, 300, 150}},
         180,
         107,
         {400, 200, 180, 107}},
        {"a picture already open: the description opens beside it",
         mainWindow,
         {mainWindow, {0, 90, 544, 375}},
         400,
         300,
         {544, 90, 400, 300}},
        {"room below the analyzer",
         {1056, 90, 864, 790},
         {mainWindow, {0, 90, 1056, 790}, {1056, 90, 864, 790}},
         215,
         120,
         {1056, 880, 215, 120}},
        {"scope and analyzer fill the screen: inside the analyzer's own corner",
         analyzer,
         {mainWindow, scope, analyzer},
         215,
         120,
         {1705, 90, 215, 120}},
        {"no free place and the corner covered: the least covered place",
         {0, 0, 1920, 1080},
         {{0, 0, 1920, 1080}, {1700, 0, 220, 1080}},
         200,
         100,
         {0, 0, 200, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FreeRectBeside(c.owner, c.width, c.height, 1920, 1080, c.taken), c.placed)
            << c.name;
}

namespace {
// A desktop with windows on it, as far as placement asks.
class ShownHost : public platform::Host {
public:
    // Members are initialised in the order they are declared, so the list of windows is filled
    // before this object becomes the current host.
    explicit ShownHost(std::vector<platform::ScreenRect> shown)
        : shown(std::move(shown)), previous(platform::SetHost(this)) {}
    // The host is shared by the whole process, so the earlier one has to come back before this
    // object dies, or later tests would call through a dangling pointer.
    ~ShownHost() override { platform::SetHost(previous); }
    int ScreenWidth() const override { return 1366; }
    int ScreenHeight() const override { return 768; }
    // The form passed in is ignored, so the list is the same whichever window is being placed.
    std::vector<platform::ScreenRect> ShownWindows(const platform::Form*) const override {
        return shown;
    }

private:
    std::vector<platform::ScreenRect> shown;
    platform::Host* previous;
};
} // namespace

TEST(Arrangement, AWindowOverAnotherMovesIntoFreeSpace) {
    // A main window along the top and a scope below its left half.
    ShownHost host({{0, 0, 1366, 120}, {0, 120, 700, 500}});
    platform::Form main;
    main.SetBounds(0, 0, 1366, 120);
    platform::Form meter;
    meter.SetBounds(101, 30, 215, 120);
    // At (101, 30) the meter covers part of the main window and reaches y = 150, into the scope.
    // Below the main window the left is taken up to x = 700, so it lands at (700, 120), touching
    // both but covering neither.
    KeepClearOfOthers(meter, main);
    EXPECT_EQ((ZvRect{meter.Left, meter.Top, meter.Width, meter.Height}),
              (ZvRect{700, 120, 215, 120}));
    // Clear of everything, a place stays as it was.
    meter.SetBounds(1000, 600, 215, 120);
    KeepClearOfOthers(meter, main);
    EXPECT_EQ(meter.Left, 1000);
    EXPECT_EQ(meter.Top, 600);
}
