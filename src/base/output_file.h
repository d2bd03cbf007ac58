#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace velmora::base {

// True when both paths name one existing file (same device and inode, links followed).
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Why `output` must not be written: it is one of `inputs` (also through links). Nothing when it
// may be written. A command that would overwrite what it reads loses the user's file.
std::optional<std::string> OutputOverwritesInput(const std::filesystem::path& output,
                                                 std::span<const std::filesystem::path> inputs);

// Writes `target` whole or not at all: `write` fills a fresh file in the target's folder
// (created exclusively, never through a link, removed should the process be ended by a signal),
// which is flushed to the disk and then renamed over `target` in one step. A failure midway leaves
// the old `target` as it was. `write` returns false on failure (errno tells why). Returns nothing,
// or the reason in the user's words ("the disk is full", the folder cannot be written).
std::optional<std::string> WriteFileReplacing(const std::filesystem::path& target,
                                              const std::function<bool(std::FILE*)>& write);
std::optional<std::string> WriteFileReplacing(const std::filesystem::path& target,
                                              std::span<const std::uint8_t> bytes);

// How OpenFileNoFollow treats an existing file.
enum class OpenForWriting {
    KeepOrCreate,      // opened as it is, created when missing
    TruncateOrCreate,  // emptied, created when missing
    CreateNew,         // a new file only: fails when the name exists
};
// Opens `path` for reading and writing ("r+b"), never through a symbolic link at its last name
// (a link planted there by someone else is refused, not written through). Nothing (errno set)
// on failure.
std::FILE* OpenFileNoFollow(const std::filesystem::path& path, OpenForWriting how);

}  // namespace velmora::base
