#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/expected.h"

namespace velmora::base {

// The largest outside file read into memory whole (pictures, descriptions, table files checked by
// the tool). Bigger files are refused instead of taking the machine's memory.
inline constexpr std::uint64_t kWholeFileReadCap = std::uint64_t{1} << 30;

// Opens an outside file for reading, only when it is a regular file (links followed): a device
// such as /dev/zero would read for ever and a FIFO would block the open itself, so both are
// refused before a byte is read. The check is made on the open descriptor, so nothing can be
// swapped in between. A file larger than `maxBytes` is refused too. Returns the descriptor
// (close-on-exec, blocking), or why the file is not read (UTF-8, naming the file).
Expected<int> OpenRegularFile(const std::filesystem::path& path,
                              std::uint64_t maxBytes = UINT64_MAX);

// The same check without keeping the file open: nothing when `path` may be read, else why not.
std::optional<std::string> RegularFileProblem(const std::filesystem::path& path,
                                              std::uint64_t maxBytes = UINT64_MAX);

// The whole content of an outside regular file of at most `maxBytes` bytes, or why it is not read.
// A file that grows while it is read is cut at `maxBytes`.
Expected<std::vector<std::uint8_t>> ReadRegularFile(const std::filesystem::path& path,
                                                    std::uint64_t maxBytes = kWholeFileReadCap);

}  // namespace velmora::base
