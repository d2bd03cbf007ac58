/*
 * Works out scroll ranges and positions as plain numbers, without touching a window.
 * LayoutScrollBars scales the content and hands each axis to LayoutAxis, while ScrolledPosition
 * turns one scroll request into a position inside the range it is given.
 */
#include "player/view_scroll.h"

#include <algorithm>

namespace velmora::player {

namespace {

ScrollAxisLayout LayoutAxis(int client, int zoomed, int position) {
    if (client < zoomed) {
        // The maximum is the offset that brings the content's end to the client's edge: 1000
        // zoomed pixels in a client of 300 give 700, and an old position of 900 is pulled back to
        // 700.
        const int maximum = zoomed - client;
        return ScrollAxisLayout{true, maximum, std::clamp(position, 0, maximum)};
    }
    return ScrollAxisLayout{};
}

}  // namespace

std::optional<ScrollLayout> LayoutScrollBars(int contentWidth, int contentHeight, double zoom,
                                             int clientWidth, int clientHeight, int positionX,
                                             int positionY) {
    // The product is truncated, so a tiny content can vanish: 3 pixels at zoom 0.3 become 0, and
    // the caller gets no layout.
    const int zoomedWidth = static_cast<int>(contentWidth * zoom);
    const int zoomedHeight = static_cast<int>(contentHeight * zoom);
    if (zoomedWidth == 0 || zoomedHeight == 0 || clientWidth == 0 || clientHeight == 0) {
        return std::nullopt;
    }
    return ScrollLayout{LayoutAxis(clientWidth, zoomedWidth, positionX),
                        LayoutAxis(clientHeight, zoomedHeight, positionY)};
}

int ScrollLineAmount(int screenExtent) {
    return screenExtent / 50;
}

int ScrollPageAmount(int screenExtent) {
    return screenExtent / 10;
}

int ScrolledPosition(ScrollCode code, int position, int thumbPosition, int screenExtent,
                     int minimum, int maximum) {
    int next = position;
    switch (code) {
        case ScrollCode::LineUp:
            next = position - ScrollLineAmount(screenExtent);
            break;
        case ScrollCode::LineDown:
            next = position + ScrollLineAmount(screenExtent);
            break;
        case ScrollCode::PageUp:
            next = position - ScrollPageAmount(screenExtent);
            break;
        case ScrollCode::PageDown:
            next = position + ScrollPageAmount(screenExtent);
            break;
        case ScrollCode::ThumbPosition:
        case ScrollCode::ThumbTrack:
            next = thumbPosition;
            break;
        case ScrollCode::Top:
            next = minimum;
            break;
        case ScrollCode::Bottom:
            next = maximum;
            break;
        // The position stays, but it still passes through the clamp below.
        case ScrollCode::EndScroll:
            break;
    }
    // The inner std::max keeps the bounds ordered, as std::clamp requires, when maximum is below
    // minimum.
    return std::clamp(next, minimum, std::max(minimum, maximum));
}

}  // namespace velmora::player
