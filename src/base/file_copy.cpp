/*
 * Copies a regular file into an already open stream in chunks, reading through a raw descriptor
 * and writing through stdio. The first failure ends the loop with its text in error, so the source
 * descriptor is closed in one place whatever happened.
 */
#include "base/file_copy.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/file_errors.h"
#include "base/input_file.h"

namespace velmora::base {

// The target stays open and belongs to the caller; after a failure it may hold part of the source.
std::optional<std::string> CopyRegularFileInto(const std::filesystem::path& source,
                                               std::FILE* target,
                                               const std::filesystem::path& targetName) {
    const auto opened = OpenRegularFile(source);
    if (!opened) {
        return opened.error();
    }
    const int in = *opened;
    std::string error;
    std::vector<char> buffer(std::size_t{1} << 18);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = DescribeFileError(errno, source);
            break;
        }
        if (n == 0) {
            break;
        }
        if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), target) !=
            static_cast<std::size_t>(n)) {
            error = DescribeFileError(errno != 0 ? errno : EIO, targetName);
            break;
        }
    }
    ::close(in);
    // fwrite may only have filled the stream's buffer, so a full disk can show up first at this
    // flush.
    if (error.empty() && std::fflush(target) != 0) {
        error = DescribeFileError(errno, targetName);
    }
    if (!error.empty()) {
        return error;
    }
    return std::nullopt;
}

}  // namespace velmora::base
