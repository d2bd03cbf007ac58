#pragma once

#include <cstdint>

namespace velmora::package {

// What the environment record makes of the playback: the values the apply step produces, for the
// loader to copy into the playback state.
struct AppliedEnvironment {
    int32_t lastFrame = 0;
    double msPerFrame = 0.0;
    double speed = 0.0;  // frames per second
    bool oneFramePerTick = false;
    int32_t contentWidth = 0;
    int32_t contentHeight = 0;
    int32_t colourBits = 0;
    // The mode the Work was authored in when it is shown in another one; all 0 otherwise.
    struct Mode {
        int32_t width = 0;
        int32_t height = 0;
        int32_t bits = 0;
    } authoredMode;
};

}  // namespace velmora::package
