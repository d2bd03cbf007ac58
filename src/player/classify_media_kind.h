#pragma once

#include <string_view>

#include "loader/media_kind.h"

namespace velmora::player {

// The kind of a file from its extension (with its point): ".scr", ".sav", ".spv" exactly as
// written make a Work; then the picture, movie and sound tests, each overriding the one before.
// Whether a ".scr" really carries a Work is the open's own test.
loader::MediaKind ClassifyMediaKind(std::string_view extension);

}  // namespace velmora::player
