/*
 * Works out where a canvas lands in a window or on a full screen, as plain arithmetic without
 * shared state. Window layout scales by the view's zoom and scrolls or centres each axis by
 * itself. For the full screen, FullScreenZoom supplies a zoom that LayoutFullScreenFrame then
 * shrinks to fit and centres.
 */
#include "player/presentation_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::player {
namespace {

// Converting a double outside the int32_t range is undefined in C++, so the value is limited
// first.
int32_t Clamped(double value) {
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    constexpr double kMin = std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value > kMax ? kMax : value < kMin ? kMin : value);
}

// trunc(size × zoom). A zoom that is not positive draws nothing: a negative size would mean a
// mirrored copy, which no magnification asks for.
int32_t Zoomed(int32_t size, double zoom) {
    // Written as a negation so that a NaN zoom gives 0 as well.
    if (!(zoom > 0.0)) {
        return 0;
    }
    return Clamped(std::trunc(size * zoom));
}

// One axis of the window layout: (source offset, destination offset).
void LayOutAxis(int32_t zoomedSize, int32_t viewSize, int32_t origin, double zoom, int32_t& source,
                int32_t& destination) {
    // Content 300 wide in a view of 800 starts at 400 - 150 = 250, and the scroll origin is
    // ignored.
    if (zoomedSize < viewSize) {
        source = 0;
        destination = viewSize / 2 - zoomedSize / 2;
    } else {
        // The origin is in zoomed pixels, the source in canvas pixels: origin 100 at zoom 2 starts
        // at column 50.
        source = zoom > 0.0 ? Clamped(std::trunc(origin / zoom)) : 0;
        destination = 0;
    }
}

}  // namespace

WindowLayout LayoutWindowFrame(int32_t contentWidth, int32_t contentHeight, const Viewport& view) {
    WindowLayout layout;
    int32_t sw = Zoomed(contentWidth, view.zoom);
    int32_t sh = Zoomed(contentHeight, view.zoom);
    LayOutAxis(sw, view.width, view.originX, view.zoom, layout.source.x, layout.destination.x);
    LayOutAxis(sh, view.height, view.originY, view.zoom, layout.source.y, layout.destination.y);
    layout.source.width = contentWidth;
    layout.source.height = contentHeight;
    layout.destination.width = sw;
    layout.destination.height = sh;
    return layout;
}

double FullScreenZoom(ScreenScaling scaling, int32_t screenWidth, int32_t screenHeight,
                      int32_t canvasWidth, int32_t canvasHeight) {
    if (canvasWidth <= 0 || canvasHeight <= 0 || screenWidth <= 0 || screenHeight <= 0) {
        return 1.0;
    }
    if (scaling == ScreenScaling::WholeMultiples) {
        // A 640 by 480 canvas on 1920 by 1080 gives min(3, 2) = 2. A result of 0 means the canvas
        // is larger than the screen, and the fit below takes over.
        const int32_t multiple = std::min(screenWidth / canvasWidth, screenHeight / canvasHeight);
        if (multiple >= 1) {
            return multiple;
        }
    }
    // The half pixel keeps the truncation in the layout from losing the last column or row.
    return std::max((screenWidth + 0.5) / canvasWidth, (screenHeight + 0.5) / canvasHeight);
}

LayoutRect LayoutFullScreenFrame(int32_t screenWidth, int32_t screenHeight, int32_t canvasWidth,
                                 int32_t canvasHeight, double zoom) {
    // 64 bits keep the products below from overflowing. For 640 by 480 on 1920 by 1080 with the
    // fitting zoom, this starts at 1920 by 1440, and the height step shrinks it to 1440 by 1080 at
    // x 240.
    int64_t t = Zoomed(canvasWidth, zoom);
    int64_t u = Zoomed(canvasHeight, zoom);
    // With a screen width of 0 or more, `t` is above 0 inside this branch, so the division is
    // defined.
    if (screenWidth < t) {
        u = u * screenWidth / t;
        t = screenWidth;
    }
    if (screenHeight < u) {
        t = t * screenHeight / u;
        u = screenHeight;
    }
    LayoutRect rect;
    rect.width = static_cast<int32_t>(t);
    rect.height = static_cast<int32_t>(u);
    rect.x = screenWidth / 2 - rect.width / 2;
    rect.y = screenHeight / 2 - rect.height / 2;
    return rect;
}

}  // namespace velmora::player
