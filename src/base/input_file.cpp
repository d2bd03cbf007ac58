/*
 * Opens outside files only after checking their kind and size on the open descriptor.
 * OpenRegularFile does the checks and passes ownership of the descriptor to its caller;
 * RegularFileProblem closes it at once, and ReadRegularFile reads the content through it and then
 * closes it. Failures come back as text that begins with the path or is made by DescribeFileError.
 */
#include "base/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "base/file_errors.h"

namespace velmora::base {
namespace {

// Called only for a mode that is not a regular file; what is neither a folder, a pipe nor a socket
// is reported as a device.
std::string KindProblem(const std::filesystem::path& path, mode_t mode) {
    if (S_ISDIR(mode)) {
        return path.string() + ": is a folder, not a file";
    }
    if (S_ISFIFO(mode) || S_ISSOCK(mode)) {
        return path.string() + ": is a pipe or socket, not a file (it is not read)";
    }
    return path.string() + ": is a device, not a file (it is not read)";
}

std::string SizeProblem(const std::filesystem::path& path, std::uint64_t maxBytes) {
    return path.string() + ": is larger than " + std::to_string(maxBytes) +
           " bytes, more than a file of this kind can need";
}

}  // namespace

Expected<int> OpenRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes) {
    // Non-blocking only for the open: a FIFO opened for reading would otherwise wait for a
    // writer before the check below could refuse it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return Unexpected{DescribeFileError(errno, path)};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // The reason is built before the close, which could change errno.
        std::string reason = DescribeFileError(errno, path);
        ::close(fd);
        return Unexpected{std::move(reason)};
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return Unexpected{KindProblem(path, info.st_mode)};
    }
    // The limit itself is allowed: with maxBytes 10, a file of 10 bytes opens and one of 11 is
    // refused.
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return Unexpected{SizeProblem(path, maxBytes)};
    }
    // Clears only the non-blocking flag and keeps the others, so callers get a descriptor with
    // ordinary blocking reads.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return fd;
}

std::optional<std::string> RegularFileProblem(const std::filesystem::path& path,
                                              std::uint64_t maxBytes) {
    auto fd = OpenRegularFile(path, maxBytes);
    if (!fd) {
        return std::move(fd).error();
    }
    ::close(*fd);
    return std::nullopt;
}

// The buffer takes the size fstat reports, and the loop never reads past it, so bytes appended
// later are left out.
Expected<std::vector<std::uint8_t>> ReadRegularFile(const std::filesystem::path& path,
                                                    std::uint64_t maxBytes) {
    auto opened = OpenRegularFile(path, maxBytes);
    if (!opened) {
        return Unexpected{std::move(opened).error()};
    }
    const int fd = *opened;
    struct stat info {};
    ::fstat(fd, &info);
    std::vector<std::uint8_t> bytes;
    // A file within the limit can still be too big for the memory at hand; that becomes an
    // ordinary failure, with the descriptor closed first.
    try {
        bytes.resize(static_cast<std::size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return Unexpected{path.string() + ": not enough memory to read it"};
    }
    std::size_t done = 0;
    // One read may return less than asked: 100 bytes can arrive as 60 and then 40, with done
    // marking where the next part goes.
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            std::string reason = DescribeFileError(errno, path);
            ::close(fd);
            return Unexpected{std::move(reason)};
        }
        if (n == 0) {
            break;  // shrank meanwhile: what is there
        }
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    ::close(fd);
    return bytes;
}

}  // namespace velmora::base
