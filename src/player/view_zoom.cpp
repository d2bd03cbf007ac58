/*
 * Steps the zoom factor and converts it to and from percent, with 1.0 standing for 100 %.
 */
#include "player/view_zoom.h"

#include <algorithm>

namespace velmora::player {

double ReducedZoom(double zoom) {
    // At exactly 1.0 the small step applies and gives 0.9, while 1.5 drops to 0.5.
    const double reduced = zoom > 1.0 ? zoom - 1.0 : zoom - 0.1;
    return reduced < 0.0 ? 0.0 : reduced;
}

double EnlargedZoom(double zoom) {
    return zoom >= 1.0 ? zoom + 1.0 : zoom + 0.1;
}

int ZoomPercent(double zoom) {
    return static_cast<int>(std::max(zoom, 0.0) * 100.0);
}

double ZoomFromPercent(int percent) {
    return std::max(percent, 0) * 0.01;
}

}  // namespace velmora::player
