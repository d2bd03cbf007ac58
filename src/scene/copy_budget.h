#pragma once

#include <cstdint>
#include <span>

#include "render/rect.h"

namespace velmora::scene {

// The canvases' worth of pixels the copies of one object may paint in a frame: beyond it the
// canvas is covered many times over, and the frame would cost what the copies' count asks.
inline constexpr int64_t kCopyCanvasesPerFrame = 16;

// The pixels of `destination` that fall on a canvas of the given size.
int64_t AreaOnCanvas(const render::Rect& destination, int32_t canvasWidth, int32_t canvasHeight);

// The first of the copies (drawn in order, each over the ones before) to draw so that the copies
// from it to the last paint at most `budget` pixels: the topmost ones, which are what shows. 0
// when all fit; the last copy is always drawn.
size_t FirstCopyWithinBudget(std::span<const int64_t> areas, int64_t budget);

}  // namespace velmora::scene
