/*
 * Checks the splash, about, picture and description windows one at a time, without a main window.
 * Each form takes its place or size while it is built or when a file is loaded into it, and the
 * tests read the result from its window. The forms are not handed the scripted host, yet they take
 * the screen size from it, so the host must exist, and have its size set, before a form is built.
 * Files to load are written to a temporary folder first.
 */
#include "AppFixtures.h"
#include "app/ZvSmallWindows.h"
#include "app/ZvVersion.h"

#include <gtest/gtest.h>

using namespace apptest;

namespace {
class SmallWindows : public ::testing::Test {
protected:
    ScriptedHost host;
    TempFolder folder;
};

// A bitmap header of the old core kind: 12-byte info block with 16-bit sizes.
std::string CoreBitmap(int width, int height) {
    // The 26 bytes are the 14-byte file header and the 12-byte info block. Sizes are stored low
    // byte first: 300 is 0x012C, so byte 18 gets 0x2C and byte 19 gets 0x01. Both sizes used here
    // exceed 255, so a reader that ignored the high byte would fail.
    std::string bmp(26, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[14] = 12;
    bmp[18] = static_cast<char>(width & 0xFF);
    bmp[19] = static_cast<char>(width >> 8);
    bmp[20] = static_cast<char>(height & 0xFF);
    bmp[21] = static_cast<char>(height >> 8);
    return bmp;
}
} // namespace

TEST_F(SmallWindows, SplashStaysOnTopInTheMiddleOfTheScreen) {
    TZvSplashF splash;
    EXPECT_TRUE(splash.Window.StayOnTop);
    EXPECT_FALSE(splash.Window.Visible) << "the main window shows it";
    EXPECT_EQ(splash.Window.Left, (1280 - 414) / 2);
    EXPECT_EQ(splash.Window.Top, (1024 - 238) / 2);
    EXPECT_EQ(splash.Window.Width, 414);
    EXPECT_EQ(splash.Window.ClientHeight(), 238);
    EXPECT_FALSE(splash.LWebSite.Caption.empty());
}

TEST_F(SmallWindows, AboutBoxCarriesTheVersionAndClosesWithOK) {
    // The screen is changed before the form is built. With 800 by 600, integer division puts the
    // box at left 192 and top 181.
    host.Width = 800;
    host.Height = 600;
    TZvAboutBoxF about;
    EXPECT_EQ(about.Window.Caption, "About");
    EXPECT_EQ(about.LVersion.Caption, std::string("Version: ") + ZvVersion + " (Jul 29 2000)");
    EXPECT_EQ(about.BOK.Caption, "OK");
    EXPECT_EQ(about.Window.Left, (800 - 415) / 2);
    EXPECT_EQ(about.Window.Top, (600 - 237) / 2);
    EXPECT_EQ(about.Window.ClientHeight(), 237);
    about.Window.Show();
    about.BOK.UserClick();
    EXPECT_FALSE(about.Window.Visible);
}

TEST_F(SmallWindows, PictureWindowSizesItselfToThePicture) {
    TZvModelDisplayF picture;
    // A frame height other than zero lets the checks tell the client height, which must match the
    // picture, from the height of the whole window.
    picture.Window.FrameHeight = 20;
    WriteFile(folder.File("core.bmp"), CoreBitmap(300, 258));
    ASSERT_TRUE(picture.LoadPicture(folder.File("core.bmp")));
    EXPECT_EQ(picture.IModelBMP.FileName, folder.File("core.bmp"));
    EXPECT_EQ(picture.Window.Width, 300);
    EXPECT_EQ(picture.Window.ClientHeight(), 258);

    // Not a bitmap we can measure: the toolkit gets it, the window keeps its size.
    WriteFile(folder.File("odd.bmp"), "not a bitmap at all, just text");
    EXPECT_TRUE(picture.LoadPicture(folder.File("odd.bmp")));
    EXPECT_EQ(picture.IModelBMP.FileName, folder.File("odd.bmp"));
    EXPECT_EQ(picture.Window.Width, 300);

    EXPECT_FALSE(picture.LoadPicture(folder.File("missing.bmp")));
    EXPECT_EQ(picture.IModelBMP.FileName, folder.File("odd.bmp")) << "nothing loaded";
}

// The pictures ship as PNG while the models name NAME.bmp: the PNG beside it is read first.
TEST_F(SmallWindows, PictureWindowReadsThePngOfTheBitmapsName) {
    TZvModelDisplayF picture;
    picture.Window.FrameHeight = 20;
    // The length of 29 is given because the data contains zero bytes, at which a plain literal
    // would end. The width bytes 0x02DD make 733 and the height bytes 0x012D make 301.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x02\xdd\0\0\x01\x2d\x08\x03\0\0\0", 29);
    WriteFile(folder.File("model.png"), png);
    // Both files exist with different sizes, so the window's size shows which one was read.
    WriteFile(folder.File("model.bmp"), CoreBitmap(300, 258));
    ASSERT_TRUE(picture.LoadPicture(folder.File("model.bmp")));
    EXPECT_EQ(picture.IModelBMP.FileName, folder.File("model.png"));
    EXPECT_EQ(picture.Window.Width, 733);
    EXPECT_EQ(picture.Window.ClientHeight(), 301);
}

TEST_F(SmallWindows, DescriptionWindowReadsTheTextWithoutLineEnds) {
    TZvModelDisplayTextF text;
    EXPECT_EQ(text.Window.Caption, "About this model...");
    EXPECT_EQ(text.Window.Width, 544);
    EXPECT_EQ(text.Window.Height, 375);

    // The blank line must stay as an empty entry, and the last line must not be lost for want of a
    // line end.
    WriteFile(folder.File("model.txt"), "Line one\r\n\r\nLine three, last without end");
    ASSERT_TRUE(text.LoadText(folder.File("model.txt")));
    EXPECT_EQ(text.MModelTXT.Lines,
              (std::vector<std::string>{"Line one", "", "Line three, last without end"}));
    EXPECT_FALSE(text.LoadText(folder.File("missing.txt")));
    EXPECT_EQ(text.MModelTXT.Lines.size(), 3u) << "a missing file leaves the text";
}
