#pragma once

#include <string_view>

namespace velmora::scene {

// The kind words of picture and movie objects: a file extension with or without its point,
// compared without ASCII case. (The loaders above keep their own copy of the same lists for
// opening files; the scene cannot reach them.)
bool IsPictureKind(std::string_view kind);
bool IsMovieKind(std::string_view kind);

}  // namespace velmora::scene
