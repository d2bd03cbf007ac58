#pragma once

#include <filesystem>

#include "loader/load_media.h"

namespace velmora::loader {

// A Work (.scr, .spv or .sav) into a playable scene: the table file (a package's cache, or a
// private working copy of a .sav, so the user's file is never written), its environment, the
// canvas, one object per object record, the background, one track per world record, and the
// timeline at frame 1. Records that cannot be used are deleted from the table file on the way
// (from the cache or the copy). 0, 18 (the package is missing), 20 (no display mode or no
// canvas), 30 (the object table is missing or unreadable, or the table file is damaged); fatal
// conditions are returned.
LoadOutcome LoadWork(const std::filesystem::path& path, TimelineState& timeline, Scene& scene,
                     const LoadSettings& settings);

}  // namespace velmora::loader
