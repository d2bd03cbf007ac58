#pragma once

#include <cstdint>

namespace velmora::scene {

// Works store colours as 24-bit values with red in the low byte; surfaces hold 0x00RRGGBB.
constexpr uint32_t ColourToPixel(uint32_t colour) {
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

}  // namespace velmora::scene
