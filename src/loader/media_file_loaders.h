#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "loader/load_media.h"

namespace velmora::loader {

// The slideshow of a picture's folder (and its subfolders when the settings ask): collects and
// orders the pictures, starts at the opened one and shows one picture per tick. 0, or 20 when
// the folders hold no picture. The scene itself is built by the first ShowPicture.
LoadOutcome LoadPictureFolder(const std::filesystem::path& path, TimelineState& timeline,
                              Scene& scene, const LoadSettings& settings);

// A movie ("avi") or a sound ("wav") as one object whose track plays it from frame 1 to its end,
// 16 ms per frame. 0, 20 (not built), 21 (no canvas) or 22 (the object not found).
LoadOutcome LoadSingleMedia(const std::filesystem::path& path, std::string_view kind,
                            TimelineState& timeline, Scene& scene, const LoadSettings& settings);

// The message of a computer that offers no display mode at all, and the check made first by
// every load.
extern const char* const kNoScreenInformationMessage;
bool HasDisplayModes(const LoadSettings& settings);

// The key scripts made up for single media.
inline constexpr std::string_view kPictureScript =
    "key(0,show,move(0,0))\r\nkey(1,show,move(0,0),mftion(1.000,1.000))\r\n";
std::string SingleMediaScript(int32_t lastFrame);

}  // namespace velmora::loader
