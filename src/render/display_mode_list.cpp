/*
 * Gathers reported modes up to a fixed cap and orders them; Add only appends, so whoever adds
 * later must call Sort again.
 */
#include "render/display_mode_list.h"

#include <tuple>
#include <utility>

namespace velmora::render {
namespace {

bool Smaller(const DisplayMode& a, const DisplayMode& b) {
    return std::tie(a.width, a.height, a.bits) < std::tie(b.width, b.height, b.bits);
}

}  // namespace

DisplayModeList::DisplayModeList(std::span<const DisplayMode> reported) {
    for (const DisplayMode& mode : reported) {
        if (!Add(mode)) {
            break;
        }
    }
    Sort();
}

bool DisplayModeList::Add(const DisplayMode& mode) {
    if (modes_.size() >= kMaxModes) {
        return false;
    }
    modes_.push_back(mode);
    return true;
}

// After pass i, slot i holds the smallest mode left: 800x600x32, 640x480x32, 640x480x16 comes out
// reversed.
void DisplayModeList::Sort() {
    for (size_t i = 0; i < modes_.size(); ++i) {
        for (size_t j = i + 1; j < modes_.size(); ++j) {
            if (Smaller(modes_[j], modes_[i])) {
                std::swap(modes_[i], modes_[j]);
            }
        }
    }
}

}  // namespace velmora::render
