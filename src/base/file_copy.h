#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace velmora::base {

// Copies the whole of `source` into `target` (a file this process created, such as one from
// OpenFileNoFollow, written from where it stands) and flushes it. Only a regular file is read
// (see OpenRegularFile), so a pipe or a device named as the source is refused instead of
// blocking or filling the disk. Nothing, or why not (UTF-8, naming the file that failed).
std::optional<std::string> CopyRegularFileInto(const std::filesystem::path& source,
                                               std::FILE* target,
                                               const std::filesystem::path& targetName);

}  // namespace velmora::base
