#pragma once

#include <filesystem>
#include <string>

namespace velmora::base {

// What a failed file operation means to the user, from its errno: "the disk is full", "the folder
// ... cannot be written", and so on, rather than the bare text of the code. `path` is the file the
// operation was about; a refusal to create it names its folder, since that is what the user can
// change. UTF-8.
std::string DescribeFileError(int error, const std::filesystem::path& path);

}  // namespace velmora::base
