/*
 * Builds picture headers byte by byte in memory and checks the size platform::PictureFileSize
 * reads from them, then checks on one-byte files in a temporary folder which path
 * platform::PictureFileFor picks. The built headers carry no checksum or pixel data, so the
 * readable rows show that a size is taken from the leading bytes alone. Both tests walk a table of
 * cases and name the failing row in the message.
 */
#include "platform/Picture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

void PutBig(std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        s.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// Overwrites bytes in place, so s must already reach at + bytes. The unsigned cast keeps the two's
// complement pattern of a negative value: -480 in four bytes is stored as 20 FE FF FF.
void PutLittle(std::string& s, std::size_t at, std::int64_t v, int bytes) {
    for (int k = 0; k < bytes; ++k)
        s[at + k] = static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * k)) & 0xFF);
}

// The signature and the IHDR chunk's start: length, type, width, height, then depth and kind.
std::string PngHeader(std::uint32_t width, std::uint32_t height, const char* type = "IHDR") {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    PutBig(png, 13);
    png += type;
    PutBig(png, width);
    PutBig(png, height);
    // The count of 5 keeps the three zero bytes, at which a plain C string would end.
    png += std::string("\x08\x03\0\0\0", 5);
    return png;
}

// A Windows bitmap's file header and the start of its info header (40 bytes) or of the old
// core header (12 bytes, 16-bit sizes).
std::string BmpHeader(std::int64_t width, std::int64_t height, bool core = false) {
    std::string bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    PutLittle(bmp, 14, core ? 12 : 40, 4);
    PutLittle(bmp, 18, width, core ? 2 : 4);
    PutLittle(bmp, core ? 20 : 22, height, core ? 2 : 4);
    return bmp;
}

void Touch(const TempFolder& folder, const std::string& name) {
    std::ofstream(folder.File(name), std::ios::binary) << "x";
}

} // namespace

TEST(PictureFileSize, ReadsPngAndBitmapHeaders) {
    struct Case {
        const char* What;
        std::string Bytes;
        bool Readable;
        int Width, Height;
    } cases[] = {
        {"PNG", PngHeader(733, 301), true, 733, 301},
        {"PNG of the largest size", PngHeader(65536, 1), true, 65536, 1},
        {"bitmap", BmpHeader(640, 480), true, 640, 480},
        {"top-down bitmap", BmpHeader(640, -480), true, 640, 480},
        {"core bitmap", BmpHeader(300, 258, true), true, 300, 258},
        {"PNG without IHDR first", PngHeader(733, 301, "tEXt"), false, 0, 0},
        {"PNG of no width", PngHeader(0, 301), false, 0, 0},
        {"PNG too large", PngHeader(65537, 10), false, 0, 0},
        {"bitmap of no height", BmpHeader(640, 0), false, 0, 0},
        {"bitmap of the least height", BmpHeader(640, INT32_MIN), false, 0, 0},
        {"truncated PNG", PngHeader(733, 301).substr(0, 20), false, 0, 0},
        {"text", "not a picture at all, just text", false, 0, 0},
        {"empty", "", false, 0, 0},
    };
    for (const auto& c : cases) {
        std::istringstream file(c.Bytes);
        // Starting from -1 shows that a failed read leaves both outputs alone. The PNG cut to 20
        // bytes ends right after its width, and even then width must stay -1.
        int width = -1;
        int height = -1;
        EXPECT_EQ(platform::PictureFileSize(file, width, height), c.Readable) << c.What;
        EXPECT_EQ(width, c.Readable ? c.Width : -1) << c.What;
        EXPECT_EQ(height, c.Readable ? c.Height : -1) << c.What;
    }
}

TEST(PictureFileFor, PrefersThePngBesideTheBitmapAskedFor) {
    TempFolder folder;
    Touch(folder, "both.bmp");
    Touch(folder, "both.png");
    Touch(folder, "png-only.png");
    Touch(folder, "bmp-only.bmp");
    Touch(folder, "other.gif");
    Touch(folder, "other.png");
    // A folder with the right name must not pass for a picture, so folder.bmp is handed back as
    // asked.
    std::filesystem::create_directory(folder.File("folder.png"));
    struct Case {
        const char* Asked;
        const char* Found;
    } cases[] = {
        {"both.bmp", "both.png"},         {"png-only.bmp", "png-only.png"},
        {"bmp-only.bmp", "bmp-only.bmp"}, {"missing.bmp", "missing.bmp"},
        {"other.gif", "other.gif"},       {"folder.bmp", "folder.bmp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::PictureFileFor(folder.File(c.Asked)), folder.File(c.Found)) << c.Asked;
}
