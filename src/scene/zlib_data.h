#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora::scene {

// Data stored as a tag, a 32-bit little-endian uncompressed length and one zlib stream
// ("圧縮データ" objects, "圧縮CO" sequence entries). Nothing when the data does not inflate to
// exactly that length. A stored length beyond what deflate can reach from the stream's size is
// refused before anything is allocated.
std::optional<std::vector<uint8_t>> InflateTagged(const uint8_t* data, size_t size, size_t tagSize);

bool StartsWith(const uint8_t* data, size_t size, std::string_view prefix);

}  // namespace velmora::scene
