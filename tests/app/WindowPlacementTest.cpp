// Where the windows of catalogue models open on the desktop after the main window filled the
// screen: small windows beside their owners, the two generators of a model side by side or
// stacked in their band, each on screen and clear of the window it belongs with.

#include "AppFixtures.h"

#include "app/TZvControlPanelF.h"
#include "support/RecordingSink.h"
#include "windows/WindowArrangement.h"
#include "windows/scope/TZvScopeF.h"
#include "windows/xfer/TZvXferF.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace apptest;

namespace {

struct Screen {
    int Width;
    int Height;
};

// GoogleTest finds this function through the type's namespace, so it must stay in the same one as
// Screen. Without it a failing parameter would be shown as raw bytes.
void PrintTo(const Screen& s, std::ostream* os) {
    *os << s.Width << "x" << s.Height;
}

ZvRect RectOf(const platform::Form& f) {
    return {f.Left, f.Top, f.Width, f.Height};
}

std::string Describe(const ZvRect& r) {
    return std::to_string(r.Width) + "x" + std::to_string(r.Height) + " at " +
           std::to_string(r.Left) + "," + std::to_string(r.Top);
}

// Windows that merely touch do not overlap: one from 0 with width 100 and another starting at 100
// fail the strict comparison.
bool Overlap(const ZvRect& a, const ZvRect& b) {
    return a.Left < b.Left + b.Width && b.Left < a.Left + a.Width && a.Top < b.Top + b.Height &&
           b.Top < a.Top + a.Height;
}

// Shared edges count as inside, so a window that fills the area exactly passes.
bool Inside(const ZvRect& r, const ZvRect& area) {
    return r.Left >= area.Left && r.Top >= area.Top && r.Left + r.Width <= area.Left + area.Width &&
           r.Top + r.Height <= area.Top + area.Height;
}

// The header of a bottom-up bitmap of the given size, all a picture's size needs.
std::string BitmapHeader(int width, int height) {
    // The 54 bytes are the 14-byte file header and the 40-byte info block.
    std::string bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[14] = 40;
    // Width and height are four bytes each, lowest first: 640 is 0x0280, so bytes 18 to 21 become
    // 0x80, 0x02, 0, 0.
    for (int i = 0; i < 4; ++i) {
        bmp[18 + i] = static_cast<char>((width >> (8 * i)) & 0xFF);
        bmp[22 + i] = static_cast<char>((height >> (8 * i)) & 0xFF);
    }
    return bmp;
}

// Runs each test once per screen size, with a panel that has already arranged its windows. The
// panel is declared last, so it is built after the host and the folder and destroyed before them.
class WindowPlacement : public ::testing::TestWithParam<Screen> {
protected:
    // The host's size and folder and the main window's height must be set before FormCreate(),
    // because the windows are arranged from them.
    WindowPlacement() {
        host.Width = GetParam().Width;
        host.Height = GetParam().Height;
        host.Folder = folder.Path.string();
        // The toolkit's height of the main window: title, menu and tool bar.
        panel.Window.Height = 90;
        panel.FormCreate();
    }

    // The title is checked with EXPECT because an ASSERT cannot be used in a function that returns
    // a value.
    ZvModel& Select(const std::string& title) {
        panel.ModelCmB.UserSelect(panel.ModelCmB.IndexOf(title));
        EXPECT_EQ(panel.CurrentModel()->Title, title);
        return *panel.CurrentModel();
    }

    ZvRect ScreenRect() const { return {0, 0, host.Width, host.Height}; }

    // Any side of the owner will do, as long as the window is visible, wholly on the screen and
    // clear of the owner. The trace names both rectangles when a check fails.
    void ExpectBeside(const platform::Form& window, const platform::Form& owner) {
        const ZvRect r = RectOf(window);
        SCOPED_TRACE(window.Caption + " " + Describe(r) + ", owner " + Describe(RectOf(owner)));
        EXPECT_TRUE(window.Visible);
        EXPECT_GT(r.Width, 0);
        EXPECT_TRUE(Inside(r, ScreenRect()));
        EXPECT_FALSE(Overlap(r, RectOf(owner)));
    }

    RecordingSink sink;
    TempFolder folder;
    ScriptedHost host;
    TZvControlPanelF panel;
};

TEST_P(WindowPlacement, CursorWindowsOpenBesideTheirInstruments) {
    Select("4-1 Digital PI Controller");
    auto& scope = static_cast<TZvScopeF&>(*panel.CurrentWindows()->Scopes.front());
    auto& xfer = static_cast<TZvXferF&>(*panel.CurrentWindows()->Xfers.front());
    scope.SBOneCursor.UserClick();
    ExpectBeside(scope.CursorForm.Window, scope.Window);

    // The toolkit gives the read-out its height when it binds the window.
    platform::Form& readout = xfer.Cursors.Window;
    // No toolkit runs in the test, so the height is set by hand. It has to be there before the
    // window is first placed.
    readout.Height = 130;
    // The second pass changes a window that is already open from one cursor to two, so the place
    // must still fit after the width has been adjusted.
    for (platform::Button* cursors : {&xfer.SBOneCursor, &xfer.SBTwoCursors}) {
        SCOPED_TRACE(cursors->Caption);
        cursors->UserClick();
        // The refresh fits the window to one or two cursors' columns.
        xfer.UpdateDisplay();
        ExpectBeside(readout, xfer.Window);
        EXPECT_FALSE(Overlap(RectOf(readout), RectOf(scope.CursorForm.Window)));
    }

    // A place once taken, here by the user, is kept when the window comes back.
    readout.UserSetBounds(40, 500, readout.Width, readout.Height);
    xfer.SBNoCursors.UserClick();
    EXPECT_FALSE(readout.Visible);
    xfer.SBOneCursor.UserClick();
    EXPECT_TRUE(readout.Visible);
    EXPECT_EQ(readout.Left, 40);
    EXPECT_EQ(readout.Top, 500);
}

TEST_P(WindowPlacement, ScopeCursorWindowKeepsItsScopesCornerWithoutAnAnalyzer) {
    ZvModel& model = Select("5-1 Aliasing");
    // The case depends on a model without an analyzer, so this is checked first. The cursor window
    // then has the same left and top as its scope.
    ASSERT_TRUE(model.Bench->Xfers.empty());
    auto& scope = static_cast<TZvScopeF&>(*panel.CurrentWindows()->Scopes.front());
    scope.SBOneCursor.UserClick();
    EXPECT_TRUE(scope.CursorForm.Window.Visible);
    EXPECT_EQ(scope.CursorForm.Window.Left, scope.Window.Left);
    EXPECT_EQ(scope.CursorForm.Window.Top, scope.Window.Top);
}

TEST_P(WindowPlacement, ModelPictureAndDescriptionOpenBesideTheMainWindow) {
    // The header alone is enough, since just the picture's size is read from it. The files go in
    // the host's folder, where the panel looks for them.
    WriteFile(folder.File("Lamx04-01.bmp"), BitmapHeader(640, 400));
    WriteFile(folder.File("Lamx04-01.txt"), "A digital PI velocity loop.\r\n");
    Select("4-1 Digital PI Controller");
    panel.SBShowModelBMP.UserClick();
    panel.BShowModelTXT.UserClick();
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
    // A width of 640 proves that the picture was measured. Otherwise the checks below would be
    // made on a window of some other size.
    ASSERT_EQ(panel.ModelDisplay->Window.Width, 640);
    ExpectBeside(panel.ModelDisplay->Window, panel.Window);
    ExpectBeside(panel.ModelDisplayText->Window, panel.Window);
}

TEST_P(WindowPlacement, GeneratorsShareTheirBandWithoutOverlap) {
    // The fractions are cut to whole pixels: at 1080 the band starts at 885 and is 194 high, and
    // at 768 it starts at 629 and is 138 high. It thus ends one pixel above the bottom of the
    // screen.
    const ZvRect band = {0, static_cast<int>(0.82 * host.Height), host.Width,
                         static_cast<int>(0.18 * host.Height)};
    for (const char* title : {"7-1 Dist. Response of PI Controller", "16-1 Cascade Position Loop",
                              "16-2 PID Position Loop"}) {
        SCOPED_TRACE(title);
        Select(title);
        // The windows are asked for again after each Select(), because they belong to the model
        // chosen last.
        const auto& gens = panel.CurrentWindows()->WaveGens;
        ASSERT_EQ(gens.size(), 2u);
        const ZvRect first = RectOf(gens[0]->Window);
        const ZvRect second = RectOf(gens[1]->Window);
        SCOPED_TRACE(Describe(first) + " and " + Describe(second));
        EXPECT_TRUE(Inside(first, band));
        EXPECT_TRUE(Inside(second, band));
        EXPECT_FALSE(Overlap(first, second));
        // An empty rectangle could pass the checks above, so each window must also have an area.
        EXPECT_GT(first.Width * first.Height, 0);
        EXPECT_GT(second.Width * second.Height, 0);
    }

    Select("4-1 Digital PI Controller");
    ASSERT_EQ(panel.CurrentWindows()->WaveGens.size(), 1u);
    EXPECT_EQ(RectOf(panel.CurrentWindows()->WaveGens[0]->Window), band)
        << "one generator fills the band";
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowPlacement,
                         ::testing::Values(Screen{1920, 1080}, Screen{1024, 768}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // sizes are joined with an "x", as in 1920x1080.
                             return std::to_string(info.param.Width) + "x" +
                                    std::to_string(info.param.Height);
                         });

} // namespace
