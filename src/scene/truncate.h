#pragma once

#include <cstdint>
#include <limits>

namespace velmora::scene {

// Truncation toward zero, as the timeline's arithmetic asks, saturating instead of overflowing on
// values that no sane script produces (and NaN to 0).
inline int32_t Trunc32(double value) {
    if (!(value == value))
        return 0;
    if (value >= std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value <= std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// A whole-pixel coordinate far beyond any canvas: a rectangle held inside ±kFarCoordinate never
// overflows when its edges are added up.
inline constexpr int64_t kFarCoordinate = int64_t{1} << 29;

inline int32_t ClampFar(int64_t value) {
    return static_cast<int32_t>(value < -kFarCoordinate  ? -kFarCoordinate
                                : value > kFarCoordinate ? kFarCoordinate
                                                         : value);
}

}  // namespace velmora::scene
