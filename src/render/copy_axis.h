#pragma once

#include <cstdint>

namespace velmora::render {

// One axis of a copy between two rectangles: destination and source start and length (positive
// after normalising) and whether the axis is mirrored. A negative extent on either side mirrors
// the axis; on both sides they cancel.
struct CopyAxis {
    std::int64_t dst = 0;
    std::int64_t dstLen = 0;
    std::int64_t src = 0;
    std::int64_t srcLen = 0;
    bool mirror = false;
};

inline CopyAxis MakeCopyAxis(std::int32_t dst, std::int32_t dstLen, std::int32_t src,
                             std::int32_t srcLen) {
    CopyAxis axis{dst, dstLen, src, srcLen, false};
    if (axis.dstLen < 0) {
        axis.dst += axis.dstLen;
        axis.dstLen = -axis.dstLen;
        axis.mirror = true;
    }
    if (axis.srcLen < 0) {
        axis.src += axis.srcLen;
        axis.srcLen = -axis.srcLen;
        axis.mirror = !axis.mirror;
    }
    return axis;
}

// The source index of destination index i (0 ... dstLen - 1), nearest neighbour: source rows and
// columns are dropped or repeated, never blended.
inline std::int64_t SourceIndex(const CopyAxis& axis, std::int64_t i) {
    const std::int64_t offset = i * axis.srcLen / axis.dstLen;
    return axis.mirror ? axis.src + axis.srcLen - 1 - offset : axis.src + offset;
}

}  // namespace velmora::render
