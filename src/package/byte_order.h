/*
 * Composes and splits 32-bit and 64-bit integers byte by byte, lowest byte first, so the result
 * depends on neither the host's byte order nor the alignment of the pointer. The readers and
 * StoreU32 check no bounds; the appending functions all end in AppendRaw, which grows the vector.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace velmora::package {

// Every integer in the Work formats is little-endian; these read and append them on byte buffers.

inline uint32_t ReadU32(const uint8_t* p) {
    // Each byte is widened to unsigned before the shift, since a byte promoted to int and shifted
    // by 24 could reach the sign bit. The bytes 10 27 00 00 (hex) read as 10000.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline int32_t ReadI32(const uint8_t* p) {
    return static_cast<int32_t>(ReadU32(p));
}
inline uint64_t ReadU64(const uint8_t* p) {
    return static_cast<uint64_t>(ReadU32(p)) | static_cast<uint64_t>(ReadU32(p + 4)) << 32;
}
inline void StoreU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Appends by resize and copy: vector::insert of short ranges trips false overflow warnings.
inline void AppendRaw(std::vector<uint8_t>& out, const void* data, size_t size) {
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (size == 0) {
        return;
    }
    size_t at = out.size();
    // The resize may move the buffer, so `data` must not point into `out`.
    out.resize(at + size);
    std::memcpy(out.data() + at, data, size);
}
inline void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    StoreU32(b, v);
    AppendRaw(out, b, 4);
}
inline void AppendI32(std::vector<uint8_t>& out, int32_t v) {
    AppendU32(out, static_cast<uint32_t>(v));
}
inline void AppendU64(std::vector<uint8_t>& out, uint64_t v) {
    AppendU32(out, static_cast<uint32_t>(v));
    AppendU32(out, static_cast<uint32_t>(v >> 32));
}
inline void AppendBytes(std::vector<uint8_t>& out, std::string_view bytes) {
    AppendRaw(out, bytes.data(), bytes.size());
}
inline void AppendBytes(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
    AppendRaw(out, bytes.data(), bytes.size());
}
inline void AppendByte(std::vector<uint8_t>& out, uint8_t byte) {
    AppendRaw(out, &byte, 1);
}

}  // namespace velmora::package
