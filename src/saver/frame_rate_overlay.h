#pragma once

#include <cstdint>
#include <string>

#include "render/surface.h"

namespace velmora::app::screensaver {

// The frames shown per second, measured over spans of about a second as "-fps" asks for.
class FrameRateMeter {
  public:
    // A frame was shown at tick count `now` (ms).
    void Frame(uint32_t now);
    // Frames per second over the last full span; 0 before the first span ends.
    double Rate() const { return rate_; }

  private:
    uint32_t spanStart_ = 0;
    int frames_ = 0;
    bool started_ = false;
    double rate_ = 0.0;
};

// "12.3 fps".
std::string FrameRateText(double rate);

// Writes `text` (figures, '.', ' ', 'f', 'p', 's') in small white block letters on a black box
// at the bottom-left corner of `surface`, clipped to it.
void DrawOverlayText(render::CSurface& surface, const std::string& text);

}  // namespace velmora::app::screensaver
