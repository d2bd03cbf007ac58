#pragma once

#include <cstdint>

#include "render/surface.h"

namespace velmora::render {

// A buffer of the full-screen display: 0x00RRGGBB pixels in its own layout; none when
// pixels is null.
struct FullScreenBuffer {
    std::uint32_t* pixels = nullptr;
    SurfaceDescription description;
};

// The exclusive full-screen display the display object drives: a real full-screen window on the
// desktop, or an offscreen one for tests and headless runs. Codes are 0 or display codes
// (display_error.h).
class CFullScreenTarget {
  public:
    virtual ~CFullScreenTarget() = default;

    // Exclusive full-screen use, or back to the shared desktop.
    virtual std::int32_t SetCooperativeLevel(bool exclusive) = 0;
    virtual std::int32_t SetDisplayMode(std::int32_t width, std::int32_t height,
                                        std::int32_t bits) = 0;
    virtual void RestoreDisplayMode() = 0;
    // The visible buffer of the mode's size and, with withBack, one back buffer.
    virtual std::int32_t CreatePrimary(bool withBack) = 0;
    virtual void ReleasePrimary() = 0;
    virtual FullScreenBuffer Primary() = 0;
    virtual FullScreenBuffer BackBuffer() = 0;
    // Shows what was drawn: the back buffer becomes visible, or the primary is shown as it is.
    virtual void Present() = 0;
};

}  // namespace velmora::render
