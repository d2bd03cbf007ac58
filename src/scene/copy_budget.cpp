/*
 * Measures how many canvas pixels a copy's rectangle covers and, counting back from the topmost
 * copy, finds the copy where drawing may start under a pixel budget.
 */
#include "scene/copy_budget.h"

#include <algorithm>
#include <cstdlib>

namespace velmora::scene {

int64_t AreaOnCanvas(const render::Rect& destination, int32_t canvasWidth, int32_t canvasHeight) {
    // A mirrored rectangle (negative width or height) covers the same pixels.
    int64_t left = destination.x, right = int64_t{destination.x} + destination.w;
    int64_t top = destination.y, bottom = int64_t{destination.y} + destination.h;
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    const int64_t w = std::min<int64_t>(right, canvasWidth) - std::max<int64_t>(left, 0);
    const int64_t h = std::min<int64_t>(bottom, canvasHeight) - std::max<int64_t>(top, 0);
    return w > 0 && h > 0 ? w * h : 0;
}

size_t FirstCopyWithinBudget(std::span<const int64_t> areas, int64_t budget) {
    int64_t painted = 0;
    for (size_t j = areas.size(); j > 0; --j) {
        painted += areas[j - 1];
        // With areas 40, 40, 40 and a budget of 100 the sum reaches 120 at j = 1, so copies 1 and
        // 2 are drawn.
        if (painted > budget && j < areas.size())
            return j;
    }
    return 0;
}

}  // namespace velmora::scene
