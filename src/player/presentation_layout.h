#pragma once

#include <cstdint>

namespace velmora::player {

// What a view shows of the content: the scroll origin (in zoomed pixels), the view's size and
// the zoom. The full screen reads only the zoom: it lays the canvas out on the screen's size.
struct Viewport {
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t width = 0;
    int32_t height = 0;
    double zoom = 1.0;
};

struct LayoutRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const LayoutRect&) const = default;
};

// Where the canvas goes in the window's back surface: the source rectangle of the canvas and the
// destination rectangle of the back surface. An axis on which the zoomed content is narrower than
// the view is centred; otherwise the scroll origin picks the part shown. The source keeps the
// content's size (the copy clips it against the canvas), so the scale is always the zoom.
struct WindowLayout {
    LayoutRect source;
    LayoutRect destination;
};
WindowLayout LayoutWindowFrame(int32_t contentWidth, int32_t contentHeight, const Viewport& view);

// Where the canvas goes on the full screen: zoomed, shrunk keeping its proportions until it
// fits the screen, and centred.
LayoutRect LayoutFullScreenFrame(int32_t screenWidth, int32_t screenHeight, int32_t canvasWidth,
                                 int32_t canvasHeight, double zoom);

// How a canvas is enlarged onto a full screen (and into a screen saver's window): by repeating
// pixels to any size that fits, by whole multiples only (every pixel the same size, with a
// border where the screen is not a multiple), or smoothly (interpolated).
enum class ScreenScaling : int32_t { Nearest = 0, WholeMultiples = 1, Smooth = 2 };

// The zoom to hand LayoutFullScreenFrame so that the canvas is as large as the screen allows,
// keeping its proportions: a little more than the screen on both axes, which the layout then
// shrinks to fit exactly (so no truncation loses the last row). With WholeMultiples the largest
// whole multiple that fits; a canvas larger than the screen still shrinks to fit.
double FullScreenZoom(ScreenScaling scaling, int32_t screenWidth, int32_t screenHeight,
                      int32_t canvasWidth, int32_t canvasHeight);

}  // namespace velmora::player
