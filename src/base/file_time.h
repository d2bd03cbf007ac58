#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace velmora::base {

// Modification time in whole seconds since 1970, as a directory listing gives it; nothing when
// the file does not exist.
std::optional<int64_t> FileModifiedSeconds(const std::filesystem::path& path);
// Sets the access and modification times to `seconds`; false when that fails.
bool SetFileModifiedSeconds(const std::filesystem::path& path, int64_t seconds);

}  // namespace velmora::base
