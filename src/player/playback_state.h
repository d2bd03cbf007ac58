#pragma once

#include <cstdint>

#include "loader/timeline_state.h"

namespace velmora::player {

// The one playback record of the program. The loaders fill the timeline half (frame range,
// timing, content size, current frame); the engine owns the clock and the play state; the view
// and the control bar read both.
struct PlaybackState : loader::TimelineState {
    // Tick count of the previous clock advance; 0 means the clock is not started.
    uint32_t lastTick = 0;
    // The part of a frame that had elapsed but was not shown yet (0 <= fraction < 1).
    double fraction = 0.0;
    // The clock ran past lastFrame with loop off; the view stops playback after the tick.
    bool endReached = false;
    bool loop = true;         // the stored setting "PlayLoopFlag"
    int32_t playState = 0;    // 0 stopped, 1 playing
    double zoom = 1.0;        // display magnification, never reset by an open
    bool fullScreen = false;  // the full-screen display is in use
};

}  // namespace velmora::player
