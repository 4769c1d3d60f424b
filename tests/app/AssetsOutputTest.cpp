/*
 * Checks the built model pictures and descriptions that lie beside the test executable. One table
 * pairs catalogue indexes with file names, and the tests walk it, skipping empty names. The
 * pictures are decoded and compared pixel by pixel with a fresh rendering of their diagram
 * sources; the descriptions are read as bytes and checked for character set, heading and size. The
 * build must have put the files in place before the tests run.
 */
#include "core/ZvModel.h"
#include "platform/Picture.h"
#include "support/PngReader.h"
#include "tools/diagram/Diagram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The pictures and descriptions are built into the folder of the executables, which is also
// the folder of this test.
fs::path OutputFolder() {
    // The link names the running binary, so the result does not depend on the working directory.
    // It needs Linux's /proc; elsewhere read_symlink throws.
    return fs::read_symlink("/proc/self/exe").parent_path();
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, not an error, so callers have to check
    // what they get.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct CatalogueFiles {
    int Index;
    const char* Picture;     // empty: the model has none
    const char* Description; // empty: the model has none
};

// An absent file is "" and not null, because the tests build a std::string from these pointers.
const CatalogueFiles Files[] = {
    {0, "Lamx02-01.bmp", "Lamx02-01.txt"},
    {1, "Lamx03-01.bmp", "Lamx03-01.txt"},
    {2, "Lamx04-01.bmp", "Lamx04-01.txt"},
    {3, "Lamx05-01.bmp", "Lamx05-01.txt"},
    {4, "Lamx05-02.bmp", "Lamx05-02.txt"},
    {5, "Lamx06-01.bmp", "Lamx06-01.txt"},
    {6, "Lamx07-01.bmp", "Lamx07-01.txt"},
    {7, "Lamx08-01.bmp", "Lamx08-01.txt"},
    {8, "", "Lamx09-01.txt"},
    {9, "", "Lamx09-02.txt"},
    {10, "Lamx13-01.bmp", "Lamx13-01.txt"},
    {11, "Lamx15-01.bmp", "Lamx15-01.txt"},
    {12, "Lamx16-01.bmp", "Lamx16-01.txt"},
    {13, "Lamx16-02.bmp", "Lamx16-02.txt"},
    {14, "SeminarAnalogVelocityPI.bmp", ""},
};

} // namespace

// The models name their pictures NAME.bmp; what is built beside them is NAME.png.
TEST(AssetFiles, EveryCatalogueFileIsBesideTheExecutables) {
    for (const auto& f : Files) {
        if (!std::string(f.Picture).empty()) {
            // The lookup is given the .bmp name and has to come back with the .png one.
            const std::string found =
                platform::PictureFileFor((OutputFolder() / f.Picture).string());
            EXPECT_EQ(fs::path(found).extension(), ".png") << f.Picture;
            EXPECT_TRUE(fs::is_regular_file(found)) << found;
        }
        if (!std::string(f.Description).empty()) {
            EXPECT_TRUE(fs::is_regular_file(OutputFolder() / f.Description)) << f.Description;
        }
    }
}

TEST(AssetFiles, PicturesArePngsOfTheirDiagrams) {
    for (const auto& f : Files) {
        if (std::string(f.Picture).empty()) continue;
        SCOPED_TRACE(f.Picture);
        const fs::path png = (OutputFolder() / f.Picture).replace_extension(".png");
        const PngPicture picture = ReadPng(ReadFile(png));
        ASSERT_EQ(picture.Error, "");
        const fs::path source =
            (fs::path(ZELVO_PICTURE_SOURCES) / f.Picture).replace_extension(".diagram");
        const diagram::RenderResult drawn = diagram::Render(ReadFile(source));
        ASSERT_EQ(drawn.Error, "");
        // Sizes are compared first and end the test on a mismatch, so the pixel comparison below
        // is between pictures of equal shape.
        ASSERT_EQ(picture.Width, drawn.Picture.Width);
        ASSERT_EQ(picture.Height, drawn.Picture.Height);
        // Compared inside EXPECT_TRUE so that a failure prints the short message, not two whole
        // pixel arrays.
        EXPECT_TRUE(picture.Pixels == drawn.Picture.Pixels) << "not the diagram's drawing";
        EXPECT_EQ(picture.ColourType, 3) << "a few colours: indexed";
        // Shown at its own size in a window, so it must fit a common screen.
        EXPECT_GE(picture.Width, 200);
        EXPECT_LE(picture.Width, 1280);
        EXPECT_GE(picture.Height, 100);
        EXPECT_LE(picture.Height, 720);

        // For the smallest size allowed above, 200 x 100 = 20000 pixels, more than 400 must be
        // pure black and more than 10000 pure white.
        std::size_t ink = 0, paper = 0;
        for (std::uint32_t p : picture.Pixels) {
            ink += p == 0x000000;
            paper += p == 0xFFFFFF;
        }
        EXPECT_GT(ink, picture.Pixels.size() / 50) << "too little drawn";
        EXPECT_GT(paper, picture.Pixels.size() / 2) << "mostly not background";
        // What a Windows bitmap of it would take, 24 bits a pixel: the PNG is a small part.
        EXPECT_LT(fs::file_size(png) * 20, picture.Pixels.size() * 3);
    }
}

TEST(AssetFiles, DescriptionsArePlainTextHeadedByTheModelTitle) {
    for (const auto& f : Files) {
        if (std::string(f.Description).empty()) continue;
        SCOPED_TRACE(f.Description);
        const std::string text = ReadFile(OutputFolder() / f.Description);
        // Carriage returns, tabs and non-ASCII bytes fail here. The ASSERT leaves the whole test,
        // so the descriptions after a bad one go unchecked.
        for (char c : text)
            ASSERT_TRUE(c == '\n' || (c >= 32 && c <= 126)) << "byte " << int(c);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        ASSERT_FALSE(lines.empty());
        // Ties the table's index to the catalogue: a row with the wrong index fails on its first
        // line.
        EXPECT_EQ(lines.front(), ModelTitle(f.Index));
        EXPECT_GE(lines.size(), 15u);
        EXPECT_LE(lines.size(), 40u);
        for (std::size_t k = 0; k < lines.size(); ++k)
            EXPECT_LT(lines[k].size(), 80u) << "line " << k + 1;
    }
}
