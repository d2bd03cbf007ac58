#pragma once

#include <cstdint>

namespace velmora::render {

// Bits per pixel of the desktop the pictures are shown on. Surfaces always hold 32-bit pixels;
// this only decides the bit count of bitmaps made "at the display's depth". 32 until the front
// end or the display object says otherwise.
std::int32_t DisplayBitsPerPixel();
void SetDisplayBitsPerPixel(std::int32_t bits);

}  // namespace velmora::render
