#pragma once

#include <string_view>

namespace velmora::loader {

// What the open medium is; one process-wide value that the loaders and the engine dispatch on.
enum class MediaKind : int {
    None = 0,
    Work = 1,     // .scr, .sav, .spv
    Picture = 2,  // a slideshow of the picture's folder
    Movie = 3,
    Sound = 4,
};

// The extension tests. Each takes an extension with or without its leading point ("bmp" and
// ".bmp" both match) and folds ASCII to lower case.
bool IsPictureExtension(std::string_view extension);
// The 1-based position in ".avi", ".asf", ".mpg", ".mpeg", ".mov", ".qt", then ".mp4", ".webm",
// ".mkv"; 0 when absent. Sounds: ".wav", ".mp3", ".aif", ".mid", then ".ogg", ".flac", ".opus",
// ".m4a", ".aiff".
int IsMovieExtension(std::string_view extension);
bool IsSoundExtension(std::string_view extension);

// The work test is exact and case-sensitive: ".scr", ".sav" or ".spv" as written.
bool IsWorkExtension(std::string_view extension);

}  // namespace velmora::loader
