#include "player/view_window_size.h"

#include <algorithm>
#include <limits>

namespace velmora::player {

namespace {

// One axis: the content and the parts around it, between the minimum and the work area (the
// work area wins where the two disagree, so the window never leaves the screen).
int FittedExtent(int content, int chrome, int area, int minimum) {
    const long long wanted = static_cast<long long>(content) + std::max(chrome, 0);
    const long long fitted = std::max<long long>(wanted, minimum);
    return static_cast<int>(std::min<long long>(fitted, std::max(area, 1)));
}

}  // namespace

WindowSize FittedWindowSize(int contentWidth, int contentHeight, WindowSize chrome,
                            WindowSize workArea, WindowSize minimum, WindowSize current) {
    if (contentWidth <= 0 || contentHeight <= 0) {
        return current;
    }
    return {FittedExtent(contentWidth, chrome.width, workArea.width, minimum.width),
            FittedExtent(contentHeight, chrome.height, workArea.height, minimum.height)};
}

}  // namespace velmora::player
