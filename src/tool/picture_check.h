#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "package/table_file_reader.h"

namespace velmora::tool {

// One picture object of a Work and whether the player can show its picture.
struct PictureVerdict {
    std::string object;   // the object's name, UTF-8
    bool named = false;   // the data name a file instead of holding the picture
    std::string refusal;  // empty when the picture is shown; else the one-line reason
};

// The picture objects of the object table in file order. Held pictures are read from the
// object data (inflated, or taken out of a package wrapper, as the player does); named ones from
// the file the path names, looked for as the player looks, the Work's folder included. The
// verdict is the player's own load; the reason comes from the picture decoders.
std::vector<PictureVerdict> CheckPictures(const package::TableFileView& tables,
                                          const std::filesystem::path& workFolder);

}  // namespace velmora::tool
