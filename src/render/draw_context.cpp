/*
 * Copies pixels between two contexts through row buffers of 32-bit pixels, so neither side needs
 * to know the other's layout. CopyBlock clips the block once and moves whole rows; StretchBlock
 * maps each visible destination pixel back to a source pixel and hands unscaled, unmirrored copies
 * to CopyBlock. Both do the clipping that ReadRow and WriteRow leave to their caller.
 */
#include "render/draw_context.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "render/copy_axis.h"

namespace velmora::render {

void CopyBlock(CDrawContext& target, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
               const CDrawContext& source, std::int32_t sx, std::int32_t sy) {
    if (w <= 0 || h <= 0) {
        return;
    }
    // The four bounds are offsets within the block, so one clip serves both sides. With x = -3, sx
    // = 0, w = 10, a target 5 wide and a source 20 wide, left is 3 and right is 8: source columns
    // 3 to 7 go to target columns 0 to 4. The 64-bit arithmetic keeps negating or subtracting
    // extreme coordinates from overflowing.
    std::int64_t left =
        std::max<std::int64_t>({0, -static_cast<std::int64_t>(x), -static_cast<std::int64_t>(sx)});
    std::int64_t top =
        std::max<std::int64_t>({0, -static_cast<std::int64_t>(y), -static_cast<std::int64_t>(sy)});
    std::int64_t right = std::min<std::int64_t>({w, static_cast<std::int64_t>(target.Width()) - x,
                                                 static_cast<std::int64_t>(source.Width()) - sx});
    std::int64_t bottom = std::min<std::int64_t>({h, static_cast<std::int64_t>(target.Height()) - y,
                                                  static_cast<std::int64_t>(source.Height()) - sy});
    if (right <= left || bottom <= top) {
        return;
    }
    const auto n = static_cast<std::int32_t>(right - left);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(n));
    for (std::int64_t j = top; j < bottom; ++j) {
        source.ReadRow(static_cast<std::int32_t>(sx + left), static_cast<std::int32_t>(sy + j), n,
                       row.data());
        target.WriteRow(static_cast<std::int32_t>(x + left), static_cast<std::int32_t>(y + j), n,
                        row.data());
    }
}

void StretchBlock(CDrawContext& target, const Rect& destination, const CDrawContext& source,
                  const Rect& sourceRect) {
    const CopyAxis sx = MakeCopyAxis(destination.x, destination.w, sourceRect.x, sourceRect.w);
    const CopyAxis sy = MakeCopyAxis(destination.y, destination.h, sourceRect.y, sourceRect.h);
    if (sx.dstLen == 0 || sy.dstLen == 0 || sx.srcLen == 0 || sy.srcLen == 0) {
        return;
    }
    if (!sx.mirror && !sy.mirror && sx.dstLen == sx.srcLen && sy.dstLen == sy.srcLen) {
        CopyBlock(target, destination.x, destination.y, destination.w, destination.h, source,
                  sourceRect.x, sourceRect.y);
        return;
    }
    // Offsets into the destination span that fall on the target: dst = -4, dstLen = 10 and a
    // target 5 wide give 4 to 9, hence five columns starting at target column 0.
    const std::int64_t first = std::max<std::int64_t>(0, -sx.dst);
    const std::int64_t last = std::min<std::int64_t>(sx.dstLen, target.Width() - sx.dst);
    if (last <= first) {
        return;
    }
    // Column map of the visible destination columns; -1 where the source has no pixel.
    std::vector<std::int64_t> columns(static_cast<std::size_t>(last - first));
    for (std::int64_t i = first; i < last; ++i) {
        const std::int64_t c = SourceIndex(sx, i);
        columns[static_cast<std::size_t>(i - first)] = (c >= 0 && c < source.Width()) ? c : -1;
    }
    const auto n = static_cast<std::int32_t>(last - first);
    // Holds a full source row, because the column map stores absolute source columns.
    std::vector<std::uint32_t> sourceRow(static_cast<std::size_t>(source.Width()));
    std::vector<std::uint32_t> targetRow(static_cast<std::size_t>(n));
    const auto targetX = static_cast<std::int32_t>(sx.dst + first);
    for (std::int64_t j = std::max<std::int64_t>(0, -sy.dst);
         j < std::min<std::int64_t>(sy.dstLen, target.Height() - sy.dst); ++j) {
        const std::int64_t r = SourceIndex(sy, j);
        // A destination row that maps outside the source leaves the target row as it was.
        if (r < 0 || r >= source.Height()) {
            continue;
        }
        const auto targetY = static_cast<std::int32_t>(sy.dst + j);
        source.ReadRow(0, static_cast<std::int32_t>(r), source.Width(), sourceRow.data());
        // The target's own pixels are read first because WriteRow stores the whole run; columns
        // marked -1 must go back unchanged.
        target.ReadRow(targetX, targetY, n, targetRow.data());
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int64_t c = columns[static_cast<std::size_t>(i)];
            if (c >= 0) {
                targetRow[static_cast<std::size_t>(i)] = sourceRow[static_cast<std::size_t>(c)];
            }
        }
        target.WriteRow(targetX, targetY, n, targetRow.data());
    }
}

}  // namespace velmora::render
