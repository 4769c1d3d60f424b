#include "core/ZvModel.h"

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
    return fs::read_symlink("/proc/self/exe").parent_path();
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Field(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int k = size - 1; k >= 0; --k)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + k]);
    return v;
}

struct CatalogueFiles {
    int Index;
    const char* Picture;     // empty: the model has none
    const char* Description; // empty: the model has none
};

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

TEST(AssetFiles, EveryCatalogueFileIsBesideTheExecutables) {
    for (const auto& f : Files)
        for (const std::string name : {f.Picture, f.Description}) {
            if (!name.empty()) {
                EXPECT_TRUE(fs::is_regular_file(OutputFolder() / name)) << name;
            }
        }
}

TEST(AssetFiles, PicturesAreUncompressedBitmapsWithADrawing) {
    for (const auto& f : Files) {
        if (std::string(f.Picture).empty()) continue;
        SCOPED_TRACE(f.Picture);
        const std::string bmp = ReadFile(OutputFolder() / f.Picture);
        ASSERT_GE(bmp.size(), 54u);
        EXPECT_EQ(bmp.substr(0, 2), "BM");
        const std::uint32_t width = Field(bmp, 18, 4);
        const std::uint32_t height = Field(bmp, 22, 4);
        const std::uint32_t stride = (width * 3 + 3) / 4 * 4;
        EXPECT_EQ(Field(bmp, 2, 4), bmp.size());
        EXPECT_EQ(Field(bmp, 10, 4), 54u);
        EXPECT_EQ(Field(bmp, 14, 4), 40u);
        EXPECT_EQ(Field(bmp, 26, 2), 1u);
        EXPECT_EQ(Field(bmp, 28, 2), 24u);
        EXPECT_EQ(Field(bmp, 30, 4), 0u);
        EXPECT_EQ(Field(bmp, 34, 4), stride * height);
        ASSERT_EQ(bmp.size(), 54 + stride * height);
        // Shown at its own size in a window, so it must fit a common screen.
        EXPECT_GE(width, 200u);
        EXPECT_LE(width, 1280u);
        EXPECT_GE(height, 100u);
        EXPECT_LE(height, 720u);

        std::size_t ink = 0, paper = 0;
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint32_t p = Field(bmp, 54 + y * stride + 3 * x, 3);
                ink += p == 0x000000;
                paper += p == 0xFFFFFF;
            }
        const std::size_t pixels = static_cast<std::size_t>(width) * height;
        EXPECT_GT(ink, pixels / 50) << "too little drawn";
        EXPECT_GT(paper, pixels / 2) << "mostly not background";
    }
}

TEST(AssetFiles, DescriptionsArePlainTextHeadedByTheModelTitle) {
    for (const auto& f : Files) {
        if (std::string(f.Description).empty()) continue;
        SCOPED_TRACE(f.Description);
        const std::string text = ReadFile(OutputFolder() / f.Description);
        for (char c : text)
            ASSERT_TRUE(c == '\n' || (c >= 32 && c <= 126)) << "byte " << int(c);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), ModelTitle(f.Index));
        EXPECT_GE(lines.size(), 15u);
        EXPECT_LE(lines.size(), 40u);
        for (std::size_t k = 0; k < lines.size(); ++k)
            EXPECT_LT(lines[k].size(), 80u) << "line " << k + 1;
    }
}
