#pragma once

namespace velmora::player {

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// The size of a main window that shows content of contentWidth x contentHeight whole: the
// content plus the window's own parts around the view (menu, bars, borders), no smaller than
// the minimum and no larger than the work area of the screen (the part that panels leave
// free). Content of no size keeps the window at `current`.
WindowSize FittedWindowSize(int contentWidth, int contentHeight, WindowSize chrome,
                            WindowSize workArea, WindowSize minimum, WindowSize current);

}  // namespace velmora::player
