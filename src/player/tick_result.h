#pragma once

#include <cstdint>

namespace velmora::player {

// What one tick (or one step of the scene) came to.
enum class TickStatus : uint8_t {
    Shown,            // the frame is drawn, and presented unless the medium is a sound
    NothingToShow,    // a Work without its background, a movie or sound without its track
    NoCanvas,         // the medium has no canvas to draw on
    ContentReplaced,  // the slideshow has just loaded another picture: lay out, then tick again
    PictureFailed,    // the slideshow has no picture left it can show
};

// A tick's status with the number that tools and logs report for it (the loader's result
// codes). The slideshow's picture step has codes of its own for why no picture is left; they
// travel in `pictureCode`.
struct TickResult {
    TickStatus status = TickStatus::Shown;
    int32_t pictureCode = 0;

    // The picture step's code: 0 the picture was already loaded, the loader's "content
    // replaced" when another one was loaded, anything else the reason no picture is left.
    static TickResult FromPictureStep(int32_t code);

    bool Shown() const { return status == TickStatus::Shown; }
    int32_t Code() const;

    bool operator==(const TickResult&) const = default;
};

// What making the presentation targets came to.
enum class TargetStatus : uint8_t {
    Ready,             // a window back surface, or the full-screen display, is in use
    NoBackSurface,     // the window's back surface cannot be made
    NoDisplay,         // full screen was asked for without a display
    FullScreenFailed,  // the display refused its full screen; `displayCode` says why
};

struct TargetResult {
    TargetStatus status = TargetStatus::Ready;
    int32_t displayCode = 0;

    // The display's code for entering full screen: 0 is success.
    static TargetResult FromDisplay(int32_t code);

    bool Ready() const { return status == TargetStatus::Ready; }
    int32_t Code() const;

    bool operator==(const TargetResult&) const = default;
};

}  // namespace velmora::player
