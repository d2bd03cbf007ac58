#pragma once

// Pictures built in memory for the tests: BMP files and packed bitmaps, and GIF files with a
// small LZW encoder of our own.

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::render::testing {

struct BmpLayout {
    std::int32_t width = 1;
    std::int32_t height = 1;  // negative: top-down rows
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::uint32_t tableEntries = 0;  // colour entries actually written
    std::uint32_t pixelOffset = 0;   // file header field; 0: right after the table
    std::uint32_t gapBytes = 0;      // extra bytes between the table and the pixels
    bool fileHeader = true;
};

// A BMP (or packed bitmap without file header) whose colour entry i is (i, 255 - i, i / 2) and
// whose pixel bytes are `pixels`, or a fill pattern when that is empty.
std::vector<std::uint8_t> MakeBmp(const BmpLayout& layout,
                                  const std::vector<std::uint8_t>& pixels = {});

struct GifImage {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 1;
    std::int32_t height = 1;
    bool interlaced = false;
    std::vector<std::uint8_t> localTable{};  // RGB triples; empty: none
    std::vector<std::uint8_t> indices{};     // width x height, in row order (top first)
    std::int32_t minimumCodeSize = 8;
    bool clearWhenFull = true;    // false: keep coding with a full table
    std::string commentBefore{};  // a comment extension written before the image
};

struct GifLayout {
    std::int32_t screenWidth = 0;  // 0: the first image's size
    std::int32_t screenHeight = 0;
    std::vector<std::uint8_t> globalTable{};  // RGB triples, a power of two of at least 2
    bool sortFlag = false;
    std::vector<GifImage> images{};
    bool trailer = true;
};

std::vector<std::uint8_t> MakeGif(const GifLayout& layout);
// The LZW code stream of a sequence of indices, as sub-blocks ending with a zero length.
std::vector<std::uint8_t> EncodeLzw(const std::vector<std::uint8_t>& indices,
                                    std::int32_t minimumCodeSize, bool clearWhenFull);

}  // namespace velmora::render::testing

namespace velmora::render::testing {

// A baseline JFIF JPEG of 0x00RRGGBB pixels (top row first), through libjpeg-turbo; with
// `arithmetic` its data are arithmetic-coded instead of Huffman-coded.
std::vector<std::uint8_t> MakeJpeg(std::int32_t width, std::int32_t height,
                                   const std::vector<std::uint32_t>& pixels, int quality = 95,
                                   bool arithmetic = false);
// A PNG of 0xAARRGGBB pixels, through libpng.
std::vector<std::uint8_t> MakePng(std::int32_t width, std::int32_t height,
                                  const std::vector<std::uint32_t>& pixels);

}  // namespace velmora::render::testing
