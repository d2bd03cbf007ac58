#pragma once

#include <cstdint>
#include <vector>

namespace velmora::platform {

// One display mode as a display reports it.
struct ReportedDisplayMode {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bits = 0;

    bool operator==(const ReportedDisplayMode&) const = default;
};

// Where the display modes come from: the real screen, or a given list for tests and headless
// use. The modes come in the order the display reports them.
class DisplayModeSource {
  public:
    virtual ~DisplayModeSource() = default;
    virtual std::vector<ReportedDisplayMode> EnumDisplayModes() = 0;
};

}  // namespace velmora::platform
