#pragma once

#include <cstddef>
#include <cstdint>

#include "base/expected.h"

namespace velmora::render {

inline std::uint16_t ReadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t ReadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Compression words of the BMP header.
namespace bmp_compression {
inline constexpr std::uint32_t kRgb = 0;
inline constexpr std::uint32_t kRle8 = 1;
inline constexpr std::uint32_t kRle4 = 2;
inline constexpr std::uint32_t kBitFields = 3;
inline constexpr std::uint32_t kJpeg = 4;
inline constexpr std::uint32_t kPng = 5;
inline constexpr std::uint32_t kAlphaBitFields = 6;
}  // namespace bmp_compression

inline constexpr std::size_t kBmpFileHeaderSize = 14;

// The header of a device-independent bitmap, the fields as stored: a core (OS/2) header of 12
// bytes or an info header of 16 bytes or more (124 for the longest known), whose fields past its
// own length count as 0. What the fields allow is for each reader to decide.
struct DibHeader {
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // the number of rows, positive
    bool topDown = false;     // a negative stored height: top row first
    std::uint32_t planes = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = bmp_compression::kRgb;
    std::uint32_t coloursUsed = 0;      // as stored; 0 means the bit count's default
    std::uint32_t colourEntrySize = 4;  // bytes of a colour-table entry: 3 after a core header
};

// `bytes` starts at the header: a packed bitmap, or a BMP file after its file header. Refused
// when the header's length is unknown or runs past the bytes.
base::Expected<DibHeader> ReadDibHeader(const std::uint8_t* bytes, std::size_t size);

// A BMP file: the file header's pixel offset and the bitmap header after it.
struct BmpFileHeader {
    std::uint32_t pixelOffset = 0;  // from the start of the file; writers get it wrong at times
    DibHeader dib;
};
base::Expected<BmpFileHeader> ReadBmpFileHeader(const std::uint8_t* bytes, std::size_t size);

}  // namespace velmora::render
