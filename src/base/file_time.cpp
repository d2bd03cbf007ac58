/*
 * Reads and sets a file's modification time in whole seconds, following symbolic links both ways.
 * The fraction is dropped on reading and written as zero.
 */
#include "base/file_time.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace velmora::base {

std::optional<int64_t> FileModifiedSeconds(const std::filesystem::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<int64_t>(info.st_mtim.tv_sec);
}

bool SetFileModifiedSeconds(const std::filesystem::path& path, int64_t seconds) {
    struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace velmora::base
