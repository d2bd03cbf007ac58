#pragma once

#include <filesystem>
#include <string>

#include "render/surface.h"

namespace velmora::tool {

// Writes the surface as an 8-bit RGB PNG (the unused fourth byte of each pixel is dropped).
// The file appears whole or not at all (base::WriteFileReplacing). Empty when it worked, else a
// message in the user's words.
std::string WritePng(const render::CSurface& surface, const std::filesystem::path& path);

}  // namespace velmora::tool
