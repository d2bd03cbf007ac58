#pragma once

#include <cstdint>

namespace velmora::loader {

// The part of the playback state that the loaders set: the frame range, the timing and the size
// of the content. The engine's PlaybackState extends it with the clock and the play state, so a
// loader is handed the one process-wide record without knowing the engine.
struct TimelineState {
    int32_t currentFrame = 0;  // works, movies and sounds count from 1, the slideshow from 0
    int32_t firstFrame = 1;
    int32_t lastFrame = 1000;
    double msPerFrame = 0.0;  // also the timer period
    bool oneFramePerTick = false;
    uint32_t pictureFrameTime = 1000;  // ms per picture of the slideshow (a stored setting)
    int32_t contentWidth = 0;
    int32_t contentHeight = 0;

    // Written beside them by the environment and the loaders.
    double speed = 0.0;      // frames per second
    int32_t colourBits = 0;  // of the display mode the content is shown in
};

}  // namespace velmora::loader
