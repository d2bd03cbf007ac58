#pragma once

#include <filesystem>

#include "saver/saver_options.h"

namespace velmora::app::screensaver {

// Plays Works into the window of `options` until a stop signal arrives or the window goes away:
// the one Work `works` names, looping, or the Works of the folder `works` in random order, one
// full pass each. A Work that cannot be played (missing, damaged, without objects) is passed
// over; when none is left the demo Work `fallback` plays instead. Each frame is shown by the
// engine's full-screen rule: the canvas at its own size, shrunk to fit, centred on black.
// The exit code: 0 after a stop or the end of the window, 1 when the window cannot be used.
int PlayScreenSaver(const SaverOptions& options, const std::filesystem::path& works,
                    const std::filesystem::path& fallback);

// The demo Work that ships with the program: installed beside it in share/velmora, or in the
// build folder's data/ when run from there. Empty when neither is found.
std::filesystem::path FindDemoWork();

}  // namespace velmora::app::screensaver
