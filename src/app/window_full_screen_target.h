#pragma once

#include <cstdint>
#include <vector>

#include "render/full_screen_target.h"

namespace velmora::app {

class CFullScreenDlg;

// The display's exclusive full screen on this desktop: the frameless full-screen window of the
// view. The monitor keeps its resolution; a display mode is a buffer of the mode's size that the
// window scales onto the screen, so switching modes can neither fail half-way nor leave the
// desktop in a strange resolution.
class WindowFullScreenTarget final : public render::CFullScreenTarget {
  public:
    // The window that shows the buffers while full screen; none outside full screen.
    void SetWindow(CFullScreenDlg* window) { window_ = window; }

    std::int32_t SetCooperativeLevel(bool exclusive) override;
    std::int32_t SetDisplayMode(std::int32_t width, std::int32_t height,
                                std::int32_t bits) override;
    void RestoreDisplayMode() override;
    std::int32_t CreatePrimary(bool withBack) override;
    void ReleasePrimary() override;
    render::FullScreenBuffer Primary() override;
    render::FullScreenBuffer BackBuffer() override;
    void Present() override;

  private:
    render::FullScreenBuffer Buffer(std::vector<std::uint32_t>& pixels);

    CFullScreenDlg* window_ = nullptr;
    bool exclusive_ = false;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::uint32_t> primary_;
    std::vector<std::uint32_t> back_;
};

}  // namespace velmora::app
