#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/display_modes.h"

namespace velmora::platform {

// The modes of the X screen's primary output (the first connected output when none is marked
// primary), each size offered at 16, 24 and 32 bits: every depth is rendered the same way, in
// 32-bit pixels, and converted where the screen stores pixels otherwise.
class XRandRDisplayModes final : public DisplayModeSource {
  public:
    // Connects to `displayName` (empty: $DISPLAY); none when there is no X display or it has
    // no RandR extension.
    static std::unique_ptr<XRandRDisplayModes> Open(const std::string& displayName);
    ~XRandRDisplayModes() override;
    XRandRDisplayModes(const XRandRDisplayModes&) = delete;
    XRandRDisplayModes& operator=(const XRandRDisplayModes&) = delete;

    // Sizes in the output's order, each once (refresh rates are not told apart).
    std::vector<ReportedDisplayMode> EnumDisplayModes() override;

  private:
    struct Connection;
    explicit XRandRDisplayModes(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> connection_;
};

}  // namespace velmora::platform
