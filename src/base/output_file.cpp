/*
 * Replaces files through a finished temporary one and opens files without following a final link.
 * WriteFileReplacing gets a new file from CreateBeside, registers its name for removal on a
 * signal, lets the callback fill it, then flushes, syncs, closes and renames, in that order. Its
 * byte overload supplies a callback of its own. Nothing here calls OutputOverwritesInput on the
 * way, so a command that needs that check makes it before writing.
 */
#include "base/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "base/file_errors.h"
#include "base/termination_cleanup.h"

namespace velmora::base {
namespace fs = std::filesystem;

bool IsSameFile(const fs::path& a, const fs::path& b) {
    struct stat first {};
    struct stat second {};
    // A path that cannot be examined, such as an output not created yet, makes the answer false.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::optional<std::string> OutputOverwritesInput(const fs::path& output,
                                                 std::span<const fs::path> inputs) {
    for (const fs::path& input : inputs) {
        if (IsSameFile(output, input)) {
            return output.string() + ": is the input file " + input.string() +
                   " itself; it is not overwritten (choose another output name)";
        }
    }
    return std::nullopt;
}

namespace {

// A new file beside `target`: O_EXCL and O_NOFOLLOW, so neither an existing file nor a planted
// link is ever written through. The mode is the usual one for a new file (the umask applies).
int CreateBeside(const fs::path& target, fs::path& name) {
    std::random_device random;
    fs::path folder = target.parent_path();
    for (int attempt = 0; attempt < 32; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(random()));
        // Target "out/pic.bmp" and random value 0x1a2b give "out/.pic.bmp.00001a2b.part". Staying
        // in the target's folder matters because rename cannot move a file to another file system.
        name = folder / ("." + target.filename().string() + suffix);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try; other errors go straight back with errno
        // set.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

std::optional<std::string> WriteFileReplacing(const fs::path& target,
                                              const std::function<bool(std::FILE*)>& write) {
    struct stat existing {};
    // Checked before the callback does any work; stat follows links, so a link to a folder is
    // refused too.
    if (::stat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        return DescribeFileError(EISDIR, target);
    }
    fs::path temporary;
    int fd = CreateBeside(target, temporary);
    if (fd < 0) {
        return DescribeFileError(errno, target);
    }
    TerminationCleanup::Registration removeOnSignal = TerminationCleanup::RemoveOnSignal(temporary);
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return DescribeFileError(error, target);
    }
    // Cleared so that a callback failing without setting errno is reported as EIO below, not with
    // a stale reason.
    errno = 0;
    bool written = write(file);
    int error = errno;
    if (written && std::fflush(file) != 0) {
        written = false;
        error = errno;
    }
    // Must follow fflush, since fsync does not see bytes still in the stdio buffer. EINVAL means
    // this kind of file cannot be synced and does not count as a failure.
    if (written && ::fsync(::fileno(file)) != 0 && errno != EINVAL) {
        written = false;
        error = errno;
    }
    // Closed whatever happened before, but its error counts only when nothing failed earlier, so
    // the first reason is kept.
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return DescribeFileError(error != 0 ? error : EIO, target);
    }
    return std::nullopt;
}

std::FILE* OpenFileNoFollow(const fs::path& path, OpenForWriting how) {
    int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_CREAT;
    if (how == OpenForWriting::TruncateOrCreate) {
        flags |= O_TRUNC;
    } else if (how == OpenForWriting::CreateNew) {
        flags |= O_EXCL;
    }
    int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) {
        return nullptr;
    }
    // Asks the open descriptor, not the path, so the file checked is the file used.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "r+b");
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

std::optional<std::string> WriteFileReplacing(const fs::path& target,
                                              std::span<const std::uint8_t> bytes) {
    return WriteFileReplacing(target, [bytes](std::FILE* file) {
        // An empty span may have a null data pointer, so fwrite is skipped and the result is an
        // empty file.
        return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    });
}

}  // namespace velmora::base
