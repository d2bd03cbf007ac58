#pragma once

#include <optional>

namespace velmora::player {

// One scroll bar after a layout: shown with the range 0 ... maximum when the zoomed content is
// wider (or taller) than the client area, else hidden at position 0.
struct ScrollAxisLayout {
    bool visible = false;
    int maximum = 0;
    int position = 0;
    bool operator==(const ScrollAxisLayout&) const = default;
};

struct ScrollLayout {
    ScrollAxisLayout horizontal;
    ScrollAxisLayout vertical;
};

// The layout of both bars for the content size at the zoom in the client area, keeping the
// current positions where the new ranges allow. Nothing when there is no content, the zoomed
// content or the client area is empty: the bars then stay as they are.
std::optional<ScrollLayout> LayoutScrollBars(int contentWidth, int contentHeight, double zoom,
                                             int clientWidth, int clientHeight, int positionX,
                                             int positionY);

enum class ScrollCode {
    LineUp,
    LineDown,
    PageUp,
    PageDown,
    ThumbPosition,
    ThumbTrack,
    Top,
    Bottom,
    EndScroll,
};

// A line is a fiftieth and a page a tenth of the screen's extent along the bar.
int ScrollLineAmount(int screenExtent);
int ScrollPageAmount(int screenExtent);

// The bar's position after a scroll request, clamped to minimum ... maximum.
int ScrolledPosition(ScrollCode code, int position, int thumbPosition, int screenExtent,
                     int minimum, int maximum);

}  // namespace velmora::player
