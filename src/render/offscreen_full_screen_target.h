#pragma once

#include <cstdint>
#include <vector>

#include "render/display_mode_list.h"
#include "render/full_screen_target.h"

namespace velmora::render {

// A full-screen display in memory, for tests and headless runs. It offers the modes it is
// given (any mode when given none); Present keeps a copy of the shown frame.
class COffscreenFullScreenTarget final : public CFullScreenTarget {
  public:
    explicit COffscreenFullScreenTarget(std::vector<DisplayMode> offered = {});

    std::int32_t SetCooperativeLevel(bool exclusive) override;
    std::int32_t SetDisplayMode(std::int32_t width, std::int32_t height,
                                std::int32_t bits) override;
    void RestoreDisplayMode() override;
    std::int32_t CreatePrimary(bool withBack) override;
    void ReleasePrimary() override;
    FullScreenBuffer Primary() override;
    FullScreenBuffer BackBuffer() override;
    void Present() override;

    bool Exclusive() const { return exclusive_; }
    const DisplayMode& CurrentMode() const { return mode_; }  // {0, 0, 0}: the desktop's
    std::int32_t PresentCount() const { return presents_; }
    // The last frame shown, width x height pixels without gaps.
    const std::vector<std::uint32_t>& Shown() const { return shown_; }

  private:
    FullScreenBuffer Buffer(std::vector<std::uint32_t>& pixels);

    std::vector<DisplayMode> offered_;
    bool exclusive_ = false;
    DisplayMode mode_;
    std::vector<std::uint32_t> primary_;
    std::vector<std::uint32_t> back_;
    std::vector<std::uint32_t> shown_;
    std::int32_t presents_ = 0;
};

}  // namespace velmora::render
