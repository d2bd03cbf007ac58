#include "player/frame_clock.h"

#include <cmath>

namespace velmora::player {
namespace {

// More frames than any timeline holds; a longer jump is past the end all the same.
constexpr double kLongestJump = 4294967296.0;

ClockStep Wrap(PlaybackState& state, int64_t frame) {
    ClockStep step;
    if (frame > state.lastFrame) {
        step.passFinished = true;
        step.waitForMedia = frame != 0;
        step.frame = state.firstFrame;
        if (!state.loop) {
            state.endReached = true;
        }
    } else {
        step.frame = static_cast<int32_t>(frame);
    }
    return step;
}

}  // namespace

ClockStep AdvanceFrameClock(PlaybackState& state, int32_t frame, uint32_t now) {
    // A state without a frame time cannot be timed; it advances like a slideshow.
    if (state.oneFramePerTick || !(state.msPerFrame > 0.0)) {
        return Wrap(state, static_cast<int64_t>(frame) + 1);
    }
    if (state.lastTick == 0) {
        state.lastTick = now;
        state.fraction = 0.0;
    }
    uint32_t elapsed = now - state.lastTick;
    double v = elapsed / state.msPerFrame + state.fraction;
    int64_t next = frame;
    if (v >= kLongestJump) {
        next += static_cast<int64_t>(kLongestJump);
        state.fraction = 0.0;
    } else if (v >= 1.0) {
        double whole = std::trunc(v);
        next += static_cast<int64_t>(whole);
        state.fraction = v - whole;
    } else {
        state.fraction = v;
    }
    ClockStep step = Wrap(state, next);
    state.lastTick = now;
    return step;
}

}  // namespace velmora::player
