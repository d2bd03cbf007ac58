#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/memory_budget.h"

namespace velmora::scene {

// Inflated data with the budget bytes it holds for as long as it lives.
struct InflatedData {
    std::vector<uint8_t> bytes;
    base::BudgetReservation reservation;
};

// Data stored as a tag, a 32-bit little-endian uncompressed length and one zlib stream
// ("圧縮データ" objects, "圧縮CO" sequence entries), inflated into a buffer of that length (a
// stream that ends early leaves the rest zero). Nothing when zlib reports an error, also when the
// stream holds more than the stated length. A stated length beyond what deflate can reach from
// the stream's size, or beyond what `budget` (none: unbounded) still allows, is refused before
// anything is allocated; `refusedByBudget`, when given, is set when the budget was the reason.
std::optional<InflatedData> InflateTagged(const uint8_t* data, size_t size, size_t tagSize,
                                          base::MemoryBudget* budget,
                                          bool* refusedByBudget = nullptr);

bool StartsWith(const uint8_t* data, size_t size, std::string_view prefix);

}  // namespace velmora::scene
