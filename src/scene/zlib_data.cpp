#include "scene/zlib_data.h"

#include <zlib.h>

#include <cstring>

namespace velmora::scene {

bool StartsWith(const uint8_t* data, size_t size, std::string_view prefix) {
    return data && size >= prefix.size() && std::memcmp(data, prefix.data(), prefix.size()) == 0;
}

std::optional<std::vector<uint8_t>> InflateTagged(const uint8_t* data, size_t size,
                                                  size_t tagSize) {
    if (!data || size < tagSize + 4)
        return std::nullopt;
    const uint8_t* p = data + tagSize;
    const uint64_t length =
        uint64_t{p[0]} | uint64_t{p[1]} << 8 | uint64_t{p[2]} << 16 | uint64_t{p[3]} << 24;
    const size_t streamSize = size - tagSize - 4;
    // Deflate expands at most about 1032:1.
    if (length > uint64_t{streamSize} * 1032 + 64)
        return std::nullopt;
    std::vector<uint8_t> out(static_cast<size_t>(length));
    uLongf outLength = static_cast<uLongf>(length);
    int code = uncompress(out.empty() ? reinterpret_cast<Bytef*>(&outLength) : out.data(),
                          &outLength, p + 4, static_cast<uLong>(streamSize));
    if (code != Z_OK || outLength != length)
        return std::nullopt;
    return out;
}

}  // namespace velmora::scene
