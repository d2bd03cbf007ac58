/*
 * One process-wide bit count, kept exactly as given; a set affects every later read.
 */
#include "render/display_depth.h"

namespace velmora::render {

namespace {
std::int32_t displayBits = 32;
}

std::int32_t DisplayBitsPerPixel() {
    return displayBits;
}

void SetDisplayBitsPerPixel(std::int32_t bits) {
    displayBits = bits;
}

}  // namespace velmora::render
