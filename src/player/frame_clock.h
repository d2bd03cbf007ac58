#pragma once

#include <cstdint>

#include "player/playback_state.h"

namespace velmora::player {

// The outcome of one clock advance. When `passFinished` is set the caller finishes the pass of
// every track (waiting for a playing stream when `waitForMedia` is set) before showing `frame`.
struct ClockStep {
    int32_t frame = 0;
    bool passFinished = false;
    bool waitForMedia = false;
};

// Moves `frame` on by the time elapsed since the previous advance (unsigned 32-bit difference, so
// a wrap of the tick counter still counts right), carrying the part of a frame not yet shown in
// `fraction`; or by exactly one frame when the state asks for one frame per tick. Past lastFrame
// the timeline starts again at firstFrame and the frames skipped beyond the end are dropped; with
// loop off `endReached` is set. A late tick skips frames, it never queues them.
ClockStep AdvanceFrameClock(PlaybackState& state, int32_t frame, uint32_t now);

}  // namespace velmora::player
