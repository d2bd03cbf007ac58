/*
 * Stands in for a full-screen display with 32-bit pixel buffers in ordinary memory. Calls build on
 * each other: exclusive use, a display mode, CreatePrimary, then drawing through the returned
 * pointers and Present. mode_ sizes the buffers and also describes them to callers, so the two
 * agree only while the mode stays unchanged.
 */
#include "render/offscreen_full_screen_target.h"

#include <algorithm>
#include <new>
#include <utility>

#include "render/display_error.h"

namespace velmora::render {

COffscreenFullScreenTarget::COffscreenFullScreenTarget(std::vector<DisplayMode> offered)
    : offered_(std::move(offered)) {}

std::int32_t COffscreenFullScreenTarget::SetCooperativeLevel(bool exclusive) {
    exclusive_ = exclusive;
    return display_error::kOk;
}

std::int32_t COffscreenFullScreenTarget::SetDisplayMode(std::int32_t width, std::int32_t height,
                                                        std::int32_t bits) {
    if (!exclusive_) {
        return display_error::kNoExclusiveMode;
    }
    const DisplayMode wanted{width, height, bits};
    // The product is taken in 64 bits so that it can't overflow. An empty offered list accepts
    // every size within the limit.
    if (width <= 0 || height <= 0 ||
        static_cast<std::int64_t>(width) * height > CSurface::kMaxSurfacePixels ||
        (!offered_.empty() &&
         std::find(offered_.begin(), offered_.end(), wanted) == offered_.end())) {
        return display_error::kUnsupportedMode;
    }
    mode_ = wanted;
    return display_error::kOk;
}

void COffscreenFullScreenTarget::RestoreDisplayMode() {
    mode_ = DisplayMode{};
}

std::int32_t COffscreenFullScreenTarget::CreatePrimary(bool withBack) {
    // Accepted modes have a positive width, so anything else means none is set.
    if (mode_.width <= 0) {
        return display_error::kNoExclusiveMode;
    }
    if (!primary_.empty()) {
        return display_error::kPrimaryAlreadyExists;
    }
    const std::size_t count = static_cast<std::size_t>(mode_.width) * mode_.height;
    try {
        primary_.assign(count, 0);
        if (withBack) {
            back_.assign(count, 0);
        }
    } catch (const std::bad_alloc&) {
        // If only the back buffer failed, the primary must go too, or the next CreatePrimary would
        // be refused.
        ReleasePrimary();
        return display_error::kOutOfMemory;
    }
    return display_error::kOk;
}

void COffscreenFullScreenTarget::ReleasePrimary() {
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<std::uint32_t>().swap(primary_);
    std::vector<std::uint32_t>().swap(back_);
}

FullScreenBuffer COffscreenFullScreenTarget::Buffer(std::vector<std::uint32_t>& pixels) {
    if (pixels.empty()) {
        return FullScreenBuffer{};
    }
    return FullScreenBuffer{pixels.data(),
                            SurfaceDescription{mode_.width, mode_.height, mode_.width * 4, 32}};
}

FullScreenBuffer COffscreenFullScreenTarget::Primary() {
    return Buffer(primary_);
}

FullScreenBuffer COffscreenFullScreenTarget::BackBuffer() {
    return Buffer(back_);
}

void COffscreenFullScreenTarget::Present() {
    if (primary_.empty()) {
        return;
    }
    // Copied, not swapped, so pointers handed out earlier keep naming the same buffer.
    if (!back_.empty()) {
        std::copy(back_.begin(), back_.end(), primary_.begin());
    }
    shown_ = primary_;
    ++presents_;
}

}  // namespace velmora::render
