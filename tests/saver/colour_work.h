#pragma once

#include <cstdint>

#include "package/work_writer.h"

// The Work the screen saver and thumbnail tests play: a 640 x 480 canvas with a blue background
// and a red 160 x 120 picture in its middle from frame 1 on, at 20 frames per second.
inline constexpr uint32_t kWorkBlue = 0x0000FF;
inline constexpr uint32_t kWorkRed = 0xFF0000;
// With `withSound` it also plays a looping tone from frame 1 on; `background` (0x00RRGGBB)
// replaces the blue; `asProgram` makes a .scr (the package behind a screen-saver program).
velmora::package::Bytes ColourWork(int32_t frameCount = 50, bool withSound = false,
                                   uint32_t background = kWorkBlue, bool asProgram = false);

// A Work of `objects` small red pictures, one track each: slow to load when there are
// thousands.
velmora::package::Bytes CrowdedWork(int32_t objects);
