#pragma once

#include "player/presentation_layout.h"
#include "render/surface.h"

namespace velmora::player {

// Draws the whole of `source` into `destination` of `target`, interpolating between the four
// nearest source pixels (bilinear, per channel, pixel centres aligned), clipped to the target.
void DrawSmoothStretch(const render::CSurface& source, render::CSurface& target,
                       const LayoutRect& destination);

}  // namespace velmora::player
