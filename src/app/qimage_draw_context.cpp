/*
 * Copies runs of 32-bit pixels between the engine and a QImage it does not own. Callers must keep
 * each run inside the image.
 */
#include "app/qimage_draw_context.h"

#include <cstring>

namespace velmora::app {

void QImageDrawContext::ReadRow(std::int32_t x, std::int32_t y, std::int32_t n,
                                std::uint32_t* out) const {
    // The cast comes first, so x counts pixels, not bytes.
    const auto* row = reinterpret_cast<const std::uint32_t*>(image_.constScanLine(y));
    std::memcpy(out, row + x, static_cast<size_t>(n) * sizeof(std::uint32_t));
}

void QImageDrawContext::WriteRow(std::int32_t x, std::int32_t y, std::int32_t n,
                                 const std::uint32_t* in) {
    // scanLine() detaches an image whose data is shared, so other copies keep their pixels.
    auto* row = reinterpret_cast<std::uint32_t*>(image_.scanLine(y));
    std::memcpy(row + x, in, static_cast<size_t>(n) * sizeof(std::uint32_t));
}

}  // namespace velmora::app
