/*
 * Emulates an exclusive display with one or two 32-bit pixel arrays that a window shows. The calls
 * build on one another: the exclusive level allows a mode, the mode gives the size, and
 * CreatePrimary allocates arrays of that size and lends the first to the window. Drawing goes into
 * the back array when there is one, and Present copies it to the front before showing the frame.
 * The window holds a bare pointer into the front array, so it must be told whenever that storage
 * goes away.
 */
#include "app/window_full_screen_target.h"

#include "app/full_screen_dlg.h"
#include "render/display_error.h"

namespace velmora::app {

namespace display_error = render::display_error;

std::int32_t WindowFullScreenTarget::SetCooperativeLevel(bool exclusive) {
    if (exclusive && window_ == nullptr) {
        return display_error::kNoExclusiveMode;
    }
    exclusive_ = exclusive;
    return display_error::kOk;
}

std::int32_t WindowFullScreenTarget::SetDisplayMode(std::int32_t width, std::int32_t height,
                                                    std::int32_t bits) {
    if (!exclusive_) {
        return display_error::kNoExclusiveMode;
    }
    // The depth is checked but not kept, since the arrays hold 32 bits a pixel whatever was asked
    // for. At the largest size, 16384 by 16384, one array takes 1 GiB.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
        (bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
        return display_error::kInvalidMode;
    }
    // Existing arrays keep their old size, so CreatePrimary has to follow before the buffers are
    // used at the new one.
    width_ = width;
    height_ = height;
    return display_error::kOk;
}

void WindowFullScreenTarget::RestoreDisplayMode() {
    width_ = 0;
    height_ = 0;
}

std::int32_t WindowFullScreenTarget::CreatePrimary(bool withBack) {
    if (width_ <= 0 || height_ <= 0 || window_ == nullptr) {
        return display_error::kInvalidObject;
    }
    const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    primary_.assign(count, 0);
    back_.clear();
    if (withBack) {
        back_.assign(count, 0);
    }
    window_->SetBuffer(primary_.data(), width_, height_);
    return display_error::kOk;
}

void WindowFullScreenTarget::ReleasePrimary() {
    // The window lets go of the pointer before the storage behind it is freed.
    if (window_ != nullptr) {
        window_->SetBuffer(nullptr, 0, 0);
    }
    primary_.clear();
    primary_.shrink_to_fit();
    back_.clear();
    back_.shrink_to_fit();
}

render::FullScreenBuffer WindowFullScreenTarget::Buffer(std::vector<std::uint32_t>& pixels) {
    // An empty array yields a default buffer, which is how BackBuffer reports that no back array
    // was created.
    if (pixels.empty()) {
        return {};
    }
    render::FullScreenBuffer buffer;
    buffer.pixels = pixels.data();
    buffer.description.width = width_;
    buffer.description.height = height_;
    // Bytes per row with no padding: a width of 640 gives 2560.
    buffer.description.pitch = width_ * 4;
    buffer.description.bitCount = 32;
    return buffer;
}

render::FullScreenBuffer WindowFullScreenTarget::Primary() {
    return Buffer(primary_);
}

render::FullScreenBuffer WindowFullScreenTarget::BackBuffer() {
    return Buffer(back_);
}

void WindowFullScreenTarget::Present() {
    if (!back_.empty()) {
        primary_ = back_;
        if (window_ != nullptr) {
            // Copying a vector does not promise that its storage stays put, so the window gets the
            // address again.
            window_->SetBuffer(primary_.data(), width_, height_);
        }
    }
    if (window_ != nullptr) {
        window_->ShowFrame();
    }
}

}  // namespace velmora::app
