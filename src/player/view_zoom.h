#pragma once

namespace velmora::player {

// The zoom steps of the view's reduce and enlarge commands: whole steps above 100 %, tenths
// below. Reducing never goes below 0.0; there is no upper limit.
double ReducedZoom(double zoom);
double EnlargedZoom(double zoom);

// The magnification field's number: the zoom in whole percent, truncated, never negative.
int ZoomPercent(double zoom);
// The zoom that a magnification field value stands for (a negative value counts as 0).
double ZoomFromPercent(int percent);

}  // namespace velmora::player
