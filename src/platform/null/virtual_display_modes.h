#pragma once

#include <vector>

#include "platform/display_modes.h"

namespace velmora::platform {

// A display that offers exactly the modes it is given, in that order.
class VirtualDisplayModes final : public DisplayModeSource {
  public:
    explicit VirtualDisplayModes(std::vector<ReportedDisplayMode> modes);
    std::vector<ReportedDisplayMode> EnumDisplayModes() override;

  private:
    std::vector<ReportedDisplayMode> modes_;
};

}  // namespace velmora::platform
