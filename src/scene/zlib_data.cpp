/*
 * Inflates tagged zlib data into a buffer whose size the data itself states; that length is
 * checked against the stream's size and then the memory budget before the buffer is made.
 */
#include "scene/zlib_data.h"

#include <zlib.h>

#include <cstring>

namespace velmora::scene {

bool StartsWith(const uint8_t* data, size_t size, std::string_view prefix) {
    return data && size >= prefix.size() && std::memcmp(data, prefix.data(), prefix.size()) == 0;
}

std::optional<InflatedData> InflateTagged(const uint8_t* data, size_t size, size_t tagSize,
                                          base::MemoryBudget* budget, bool* refusedByBudget) {
    // Also keeps streamSize below from wrapping around.
    if (!data || size < tagSize + 4)
        return std::nullopt;
    const uint8_t* p = data + tagSize;
    const uint64_t length =
        uint64_t{p[0]} | uint64_t{p[1]} << 8 | uint64_t{p[2]} << 16 | uint64_t{p[3]} << 24;
    // A 10-byte stream, for instance, may state at most 10 * 1032 + 64 = 10384 bytes.
    const size_t streamSize = size - tagSize - 4;
    // Deflate expands at most about 1032:1.
    if (length > uint64_t{streamSize} * 1032 + 64)
        return std::nullopt;
    InflatedData inflated;
    inflated.reservation = base::BudgetReservation(budget, length);
    if (!inflated.reservation.Held()) {
        if (refusedByBudget)
            *refusedByBudget = true;
        return std::nullopt;
    }
    inflated.bytes.resize(static_cast<size_t>(length));
    uLongf outLength = static_cast<uLongf>(length);
    // An empty vector may have a null data(), so a stated length of 0 gets this byte as its
    // target.
    Bytef unused = 0;
    const int code = uncompress(inflated.bytes.empty() ? &unused : inflated.bytes.data(),
                                &outLength, p + 4, static_cast<uLong>(streamSize));
    if (code != Z_OK)
        return std::nullopt;
    return inflated;
}

}  // namespace velmora::scene
