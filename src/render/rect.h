#pragma once

#include <cstdint>

namespace velmora::render {

// A rectangle in pixels of the surface it refers to. A negative w covers x + w ... x - 1 and
// mirrors the content left to right; a negative h likewise extends upward and mirrors top to
// bottom.
struct Rect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace velmora::render
