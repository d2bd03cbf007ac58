#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/fatal.h"
#include "loader/media_kind.h"
#include "loader/scene.h"
#include "loader/timeline_state.h"
#include "package/work_package.h"
#include "render/display_mode_list.h"

namespace velmora::loader {

// Result codes of the loaders.
namespace load_result {
inline constexpr int kLoaded = 0;
inline constexpr int kNothingToLoad = 1;  // MediaKind None
inline constexpr int kPackageMissing = 18;
inline constexpr int kNoScreen = 20;          // no display mode, no canvas, no picture, no object
inline constexpr int kNoCanvas = 21;          // pictures and single media: canvas not made
inline constexpr int kObjectNotFound = 22;    // the built object is not found by its name
inline constexpr int kWorkNotLoadable = 30;   // a Work whose tables cannot be used
inline constexpr int kContentReplaced = 100;  // the slideshow loaded another picture
}  // namespace load_result

// What the loads need of the program around them.
struct LoadSettings {
    // The display modes the Work's mode is chosen from (the display's list, or a virtual one).
    const render::DisplayModeList* modes = nullptr;
    // Colour bits of the front end's desktop, for pictures, movies and sounds and the engine's
    // window targets.
    int32_t desktopBits = 32;
    // "GraphicFilesSubFolder": a slideshow takes the subfolders too.
    bool withSubfolders = true;
    package::PackageSettings package;
    // The bytes of decoded content one medium may hold; 0 takes MemoryBudget::DefaultLimit().
    std::uint64_t memoryBudgetBytes = 0;
};

// The result of a load. `message` (UTF-8) is what the user is to be shown, if anything; a
// `fatal` condition asks the front end to end the program with its code after showing it.
struct LoadOutcome {
    int code = load_result::kLoaded;
    std::string message;
    std::optional<base::Fatal> fatal;

    bool Loaded() const {
        return !fatal && (code == load_result::kLoaded || code == load_result::kContentReplaced);
    }
};

// Loads a file of the given kind into `scene` and the timeline: a Work, the slideshow of a
// picture's folder, or a movie or sound. Opens the process's temporary-file list first.
LoadOutcome LoadMedia(MediaKind kind, const std::filesystem::path& path, TimelineState& timeline,
                      Scene& scene, const LoadSettings& settings);

// The picture step of the slideshow: makes picture `currentFrame` the loaded one. 0 when it
// already was, 100 after loading it (or a later one, when pictures could not be loaded and were
// dropped from the list), 20/21/22 when no picture is left.
LoadOutcome ShowPicture(TimelineState& timeline, Scene& scene, const LoadSettings& settings);

}  // namespace velmora::loader
