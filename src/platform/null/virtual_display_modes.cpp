/*
 * Returns a copy of the stored list at each call, so callers may change their result freely.
 */
#include "platform/null/virtual_display_modes.h"

#include <utility>

namespace velmora::platform {

VirtualDisplayModes::VirtualDisplayModes(std::vector<ReportedDisplayMode> modes)
    : modes_(std::move(modes)) {}

std::vector<ReportedDisplayMode> VirtualDisplayModes::EnumDisplayModes() {
    return modes_;
}

}  // namespace velmora::platform
