/*
 * Walks the chunks of a PNG held in memory, gathers the header, palette and compressed image data,
 * then inflates the data and turns each sample into a 0xRRGGBB pixel. The chunk loop must finish
 * before pixels are made, because image data may be split over several chunks and an indexed
 * picture needs its palette. The first check that fails ends the read and names itself in Error,
 * with the fields read so far left in place, so callers look at Error first.
 */
#pragma once
// Reads back the PNG files the diagram tool writes (8-bit indexed or RGB, not interlaced),
// checking every chunk's CRC and each row's filter, so a test can compare pixels.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

struct PngPicture {
    int Width = 0;
    int Height = 0;
    int ColourType = -1;     // 3 indexed, 2 RGB
    std::size_t Palette = 0; // colours in PLTE
    // Types in file order, repeats included; a chunk is added once its CRC has matched.
    std::vector<std::string> Chunks;
    std::vector<std::uint32_t> Pixels; // 0xRRGGBB, top row first
    std::string Error;                 // empty when the file read
};

inline PngPicture ReadPng(const std::string& file) {
    PngPicture png;
    // PNG stores integers high byte first. The caller makes sure that four bytes exist at the
    // offset.
    auto big = [&](std::size_t at) {
        const auto* p = reinterpret_cast<const unsigned char*>(file.data() + at);
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
               (std::uint32_t(p[2]) << 8) | p[3];
    };
    auto fail = [&](std::string why) {
        png.Error = std::move(why);
        return png;
    };
    if (file.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return fail("signature");
    std::vector<std::uint32_t> palette;
    std::string packed;
    int depth = 0;
    for (std::size_t at = 8; at < file.size();) {
        // Twelve bytes are the length, type and CRC that surround a chunk's data. An IHDR with 13
        // bytes of data takes 25, so the chunk after it starts at 8 + 25 = 33.
        if (at + 12 > file.size()) return fail("truncated chunk");
        const std::uint32_t length = big(at);
        if (at + 12 + length > file.size()) return fail("truncated chunk");
        const std::string type = file.substr(at + 4, 4);
        const std::string data = file.substr(at + 8, length);
        const auto* crcd = reinterpret_cast<const Bytef*>(file.data() + at + 4);
        // The CRC covers the type and the data but not the length field, hence 4 + length bytes
        // from at + 4.
        if (crc32(0, crcd, 4 + length) != big(at + 8 + length)) return fail("CRC of " + type);
        png.Chunks.push_back(type);
        if (type == "IHDR") {
            png.Width = static_cast<int>(big(at + 8));
            png.Height = static_cast<int>(big(at + 12));
            depth = static_cast<unsigned char>(data[8]);
            png.ColourType = static_cast<unsigned char>(data[9]);
            // The comparison also fixes the header at 13 bytes, as exactly three must follow the
            // colour type.
            if (data.substr(10) != std::string(3, '\0')) return fail("method or interlace");
        } else if (type == "PLTE") {
            for (std::size_t k = 0; k + 2 < data.size(); k += 3)
                palette.push_back((std::uint32_t(static_cast<unsigned char>(data[k])) << 16) |
                                  (std::uint32_t(static_cast<unsigned char>(data[k + 1])) << 8) |
                                  static_cast<unsigned char>(data[k + 2]));
        } else if (type == "IDAT") {
            // The IDAT chunks together form one zlib stream, so they are joined before inflating.
            packed += data;
        }
        at += 12 + length;
    }
    png.Palette = palette.size();
    if (png.Chunks.empty() || png.Chunks.front() != "IHDR" || png.Chunks.back() != "IEND")
        return fail("chunk order");
    if (depth != 8 || (png.ColourType != 3 && png.ColourType != 2)) return fail("pixel format");
    const std::size_t samples = png.ColourType == 3 ? 1 : 3;
    // Each row starts with a filter byte: an indexed row 300 pixels wide takes 301 bytes, an RGB
    // one 901.
    const std::size_t rowBytes = 1 + samples * static_cast<std::size_t>(png.Width);
    std::string rows(rowBytes * static_cast<std::size_t>(png.Height), '\0');
    uLongf size = static_cast<uLongf>(rows.size());
    // Too much data makes uncompress fail; too little succeeds with a smaller size, which the
    // second test catches.
    if (uncompress(reinterpret_cast<Bytef*>(rows.data()), &size,
                   reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        size != rows.size())
        return fail("image data");
    for (int y = 0; y < png.Height; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(rows.data()) + y * rowBytes;
        // Filter 0 leaves the samples as they are, so no neighbouring row or pixel is needed to
        // restore them.
        if (row[0] != 0) return fail("row filter");
        for (int x = 0; x < png.Width; ++x) {
            const unsigned char* p = row + 1 + samples * static_cast<std::size_t>(x);
            if (samples == 1) {
                // An indexed picture without a PLTE chunk also ends here, at its first pixel.
                if (p[0] >= palette.size()) return fail("colour outside the palette");
                png.Pixels.push_back(palette[p[0]]);
            } else {
                png.Pixels.push_back((std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) |
                                     p[2]);
            }
        }
    }
    return png;
}
