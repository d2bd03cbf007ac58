/*
 * Opens and reads outside files after checking their kind and size on the open descriptor.
 * OpenRegularFile does the checking; the other two functions build on it, one closing the
 * descriptor at once and the other reading the content through it. Failures come back as a message
 * that names the file, and the descriptor is closed on each path that does not return it.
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

int OpenRegularFile(const std::filesystem::path& path, std::string& error, std::uint64_t maxBytes) {
    // Non-blocking only for the open: a FIFO opened for reading would otherwise wait for a
    // writer before the check below could refuse it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = DescribeFileError(errno, path);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // The message is made before the close, which could overwrite errno.
        error = DescribeFileError(errno, path);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        error = KindProblem(path, info.st_mode);
        ::close(fd);
        return -1;
    }
    // A file of exactly the maximum size is accepted.
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        error = SizeProblem(path, maxBytes);
        ::close(fd);
        return -1;
    }
    // The check is over, so the descriptor goes back to blocking reads, with its other flags kept.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return fd;
}

// The answer holds only for the moment of the check, so code that reads the file afterwards still
// needs the checked open.
std::optional<std::string> RegularFileProblem(const std::filesystem::path& path,
                                              std::uint64_t maxBytes) {
    std::string error;
    int fd = OpenRegularFile(path, error, maxBytes);
    if (fd < 0) {
        return error;
    }
    ::close(fd);
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> ReadRegularFile(const std::filesystem::path& path,
                                                         std::string& error,
                                                         std::uint64_t maxBytes) {
    int fd = OpenRegularFile(path, error, maxBytes);
    if (fd < 0) {
        return std::nullopt;
    }
    // The size seen here fixes how much is read: bytes appended later are left out, and an empty
    // file gives an empty vector rather than nothing.
    struct stat info {};
    ::fstat(fd, &info);
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        error = path.string() + ": not enough memory to read it";
        return std::nullopt;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A read may return less than asked for. With 10000 bytes wanted and 4096 received, the
        // next call asks for 5904 at offset 4096.
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = DescribeFileError(errno, path);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;  // shrank meanwhile: what is there
        }
        done += static_cast<std::size_t>(n);
    }
    // Cuts off the unfilled tail when the file ended early.
    bytes.resize(done);
    ::close(fd);
    return bytes;
}

}  // namespace velmora::base
