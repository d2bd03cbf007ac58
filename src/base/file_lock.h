#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "base/expected.h"

namespace velmora::base {

// An exclusive advisory lock (flock) on a lock file, held while the object lives. Processes that
// share one cache take it around everything they write there, so that two of them never extract
// into, or load from, one cache at the same time.
class FileLock {
  public:
    FileLock() = default;
    FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() { Release(); }

    // Waits until the lock on `path` (created 0600 when missing, never through a link) is ours;
    // the reason when the lock file cannot be opened or locked.
    static Expected<FileLock> Acquire(const std::filesystem::path& path);

    bool Held() const { return fd_ >= 0; }
    void Release();

  private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Free bytes for an unprivileged user on the file system of `folder`; nothing when unknown.
std::optional<unsigned long long> FreeDiskBytes(const std::filesystem::path& folder);

}  // namespace velmora::base
