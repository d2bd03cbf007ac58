/*
 * Reads BMP headers from raw bytes. ReadBmpFileHeader checks the signature and hands the rest to
 * ReadDibHeader, whose errors it passes on; whether size, depth and compression make sense is left
 * to the caller.
 */
#include "render/bmp_header.h"

#include <string>

namespace velmora::render {

base::Expected<DibHeader> ReadDibHeader(const std::uint8_t* bytes, std::size_t size) {
    if (bytes == nullptr || size < 4) {
        return base::Unexpected{"the bitmap header is cut short"};
    }
    DibHeader h;
    h.headerSize = ReadLe32(bytes);
    // From here on, a field inside the declared length is also inside the data.
    if (h.headerSize > size) {
        return base::Unexpected{"the bitmap header is cut short"};
    }
    // This short form has unsigned 16-bit sizes, so no negative height can mark top-down rows.
    if (h.headerSize == 12) {
        h.width = ReadLe16(bytes + 4);
        h.height = ReadLe16(bytes + 6);
        h.planes = ReadLe16(bytes + 8);
        h.bitCount = ReadLe16(bytes + 10);
        h.colourEntrySize = 3;
        return h;
    }
    if (h.headerSize < 16) {
        return base::Unexpected{"the bitmap header's length " + std::to_string(h.headerSize) +
                                " is not one of the format's"};
    }
    h.width = static_cast<std::int32_t>(ReadLe32(bytes + 4));
    const auto height = static_cast<std::int32_t>(ReadLe32(bytes + 8));
    h.topDown = height < 0;
    // Widened before negating, as -2147483648 has no positive 32-bit counterpart.
    h.height = h.topDown ? -static_cast<std::int64_t>(height) : height;
    h.planes = ReadLe16(bytes + 12);
    h.bitCount = ReadLe16(bytes + 14);
    // Shorter headers end before these fields, so defaults stand in.
    h.compression = h.headerSize >= 20 ? ReadLe32(bytes + 16) : bmp_compression::kRgb;
    h.coloursUsed = h.headerSize >= 36 ? ReadLe32(bytes + 32) : 0;
    return h;
}

base::Expected<BmpFileHeader> ReadBmpFileHeader(const std::uint8_t* bytes, std::size_t size) {
    if (bytes == nullptr || size < 2 || bytes[0] != 'B' || bytes[1] != 'M') {
        return base::Unexpected{"not a BMP"};
    }
    // Keeps the subtraction below from wrapping and the read at byte 10 in range.
    if (size < kBmpFileHeaderSize + 12) {
        return base::Unexpected{"the BMP is cut short in its header"};
    }
    auto dib = ReadDibHeader(bytes + kBmpFileHeaderSize, size - kBmpFileHeaderSize);
    if (!dib) {
        return base::Unexpected{dib.error()};
    }
    return BmpFileHeader{ReadLe32(bytes + 10), dib.value()};
}

}  // namespace velmora::render
