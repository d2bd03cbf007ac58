/*
 * Holds an exclusive flock through an owned descriptor, and reports the free space of a file
 * system. The descriptor is the whole state of a lock: -1 means none is held, and a move passes it
 * on so that one object closes it.
 */
#include "base/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_errors.h"

namespace velmora::base {

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Expected<FileLock> FileLock::Acquire(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) {
        return Unexpected{DescribeFileError(errno, path)};
    }
    // flock blocks until the lock is free; a signal can interrupt the wait, which then starts
    // again.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            std::string reason = DescribeFileError(errno, path);
            ::close(fd);
            return Unexpected{std::move(reason)};
        }
    }
    return FileLock(fd);
}

void FileLock::Release() {
    if (fd_ >= 0) {
        ::close(fd_);  // closing the last descriptor releases the lock
        fd_ = -1;
    }
}

std::optional<unsigned long long> FreeDiskBytes(const std::filesystem::path& folder) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // f_bavail counts units of f_frsize bytes: 1000 units of 4096 bytes give 4096000.
    return static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
}

}  // namespace velmora::base
