/*
 * Scales a surface with bilinear interpolation in integer arithmetic. The source positions and
 * weights are worked out once per visible column and row, then each output pixel blends two source
 * pixels in the upper row, two in the lower row, and finally those two results. Clipping happens
 * before the tables are built, so they hold entries for visible pixels alone.
 */
#include "player/smooth_stretch.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace velmora::player {

namespace {

// A source coordinate in 1/256 steps for each destination column or row: the centre of the
// destination pixel mapped back, clamped to the source's first and last pixel centres.
struct Tap {
    int32_t first = 0;
    int32_t second = 0;
    uint32_t weight = 0;  // of `second`, 0 ... 256
};

std::vector<Tap> Taps(int32_t destinationSize, int32_t sourceSize, int32_t clipFrom,
                      int32_t clipTo) {
    std::vector<Tap> taps;
    taps.reserve(static_cast<size_t>(std::max(0, clipTo - clipFrom)));
    for (int32_t d = clipFrom; d < clipTo; ++d) {
        // Doubling 2 pixels to 4 gives centres -0.25, 0.25, 0.75 and 1.25. After clamping, the
        // second column takes weight 64 of pixel 1, and the last is pixel 1 alone.
        const double centre = (d + 0.5) * static_cast<double>(sourceSize) / destinationSize - 0.5;
        const double clamped = std::clamp(centre, 0.0, static_cast<double>(sourceSize - 1));
        const auto first = static_cast<int32_t>(clamped);
        // On the last source pixel both taps coincide, which avoids reading past the edge.
        const int32_t second = std::min(first + 1, sourceSize - 1);
        // Rounding can give 256, which Blend takes as the second pixel alone.
        const auto weight = static_cast<uint32_t>((clamped - first) * 256.0 + 0.5);
        taps.push_back({first, second, weight});
    }
    return taps;
}

uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    // Red and blue share one multiplication: a channel reaches at most 255 * 256 = 65280, which
    // fits in 16 bits, so blue cannot spill into red. The top byte of the result is 0.
    const uint32_t redBlue = ((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight) >> 8;
    const uint32_t green = ((a & 0x00FF00u) * keep + (b & 0x00FF00u) * weight) >> 8;
    return (redBlue & 0xFF00FFu) | (green & 0x00FF00u);
}

}  // namespace

void DrawSmoothStretch(const render::CSurface& source, render::CSurface& target,
                       const LayoutRect& destination) {
    if (source.Width() <= 0 || source.Height() <= 0 || destination.width <= 0 ||
        destination.height <= 0) {
        return;
    }
    const int32_t left = std::max(destination.x, 0);
    const int32_t top = std::max(destination.y, 0);
    // The sum is made in 64 bits because position plus size may exceed int32_t.
    const auto right = static_cast<int32_t>(
        std::min<int64_t>(int64_t{destination.x} + destination.width, target.Width()));
    const auto bottom = static_cast<int32_t>(
        std::min<int64_t>(int64_t{destination.y} + destination.height, target.Height()));
    if (left >= right || top >= bottom) {
        return;
    }
    // The ranges are relative to the unclipped destination, so clipping does not change the scale:
    // with x at -10, the first visible column uses entry 10.
    const std::vector<Tap> columns =
        Taps(destination.width, source.Width(), left - destination.x, right - destination.x);
    const std::vector<Tap> rows =
        Taps(destination.height, source.Height(), top - destination.y, bottom - destination.y);
    for (int32_t y = top; y < bottom; ++y) {
        const Tap& row = rows[static_cast<size_t>(y - top)];
        const uint32_t* upper = source.Row(row.first);
        const uint32_t* lower = source.Row(row.second);
        uint32_t* out = target.Row(y) + left;
        for (const Tap& column : columns) {
            const uint32_t above = Blend(upper[column.first], upper[column.second], column.weight);
            const uint32_t below = Blend(lower[column.first], lower[column.second], column.weight);
            *out++ = Blend(above, below, row.weight);
        }
    }
}

}  // namespace velmora::player
