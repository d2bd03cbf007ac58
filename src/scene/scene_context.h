#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>

#include "base/memory_budget.h"
#include "base/random.h"
#include "base/windows_path.h"
#include "media/media_services.h"

namespace velmora::scene {

// What the scene reads of the playback state and the platform. The engine owns one per loaded
// medium, fills it before building objects and tracks, and keeps it alive as long as they live;
// objects and tracks keep a pointer to it.
struct SceneContext {
    double msPerFrame = 100.0;
    int32_t contentWidth = 0;  // the canvas
    int32_t contentHeight = 0;
    int32_t lastFrame = 0;    // the Work's frame count
    int32_t colourDepth = 0;  // of the display mode; 0 lets the surfaces choose
    // The random source of the movers: the context's own sequence, which the front end seeds
    // (a fixed seed makes renders repeatable), unless another one is handed in. Each engine has
    // its own, so two Works played side by side do not draw from one sequence.
    base::CRandom* random = nullptr;
    mutable base::CRandom ownRandom;
    // The wall clock in whole seconds since 1970, read by clocks; headless renders fix it.
    std::function<int64_t()> now = [] { return static_cast<int64_t>(std::time(nullptr)); };
    // Where the Windows paths stored in the Work are looked for (the Work's folder, drives).
    base::WindowsPathOptions paths;
    // The running program's own file: an embedded screen saver is written beside its name.
    std::filesystem::path programPath;
    // The decoded content of this Work counts against it (not owned; none: unbounded). Movies
    // and sounds opened by the objects reserve their buffers here too.
    base::MemoryBudget* budget = nullptr;
    // What the movies and sounds play through, from the front end (not owned; none: they do not
    // open).
    const media::MediaServices* media = nullptr;

    base::CRandom& Random() const { return random ? *random : ownRandom; }
};

}  // namespace velmora::scene
