#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::package {

// A byte array of a Work: a field of type bytes, object data, a whole file image.
using Bytes = std::vector<uint8_t>;
inline Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}
inline std::string_view AsText(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The table database file: magic, table count K, K directory entries of 56 bytes (a 48-byte
// zero-padded name, data size, record count), then the tables' data areas in directory order.
// A data area begins with the area tag once a record was ever added; each record is its length R
// (counting itself) followed by its fields.
inline constexpr uint32_t kTableFileMagic = 0x11117777;
inline constexpr uint32_t kAreaTag = 0x12357788;
inline constexpr size_t kTableFileHeaderSize = 8;
inline constexpr size_t kDirectoryEntrySize = 56;
inline constexpr size_t kTableNameSize = 48;  // a name has at most 47 bytes and its zero
inline constexpr size_t kMaxTableNameLength = kTableNameSize - 1;

// Field encodings: int32 as 4 bytes; text as a length n and n bytes ending in one zero byte
// (n = length + 1, so the empty text takes 1); bytes as a length n and n bytes (0 when empty).
enum class FieldType : int32_t { Int32 = 0, Text = 1, Bytes = 2 };

}  // namespace velmora::package
