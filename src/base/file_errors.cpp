/*
 * Turns an errno value and a path into a sentence for the user. The path leads every message, and
 * the permission and read-only cases also name the folder, because that is where creating a file
 * is refused.
 */
#include "base/file_errors.h"

#include <cerrno>
#include <cstring>

namespace velmora::base {

std::string DescribeFileError(int error, const std::filesystem::path& path) {
    const std::string name = path.string();
    std::string folder = path.parent_path().string();
    // A bare name such as "a.txt" has no parent path; it lies in the current folder.
    if (folder.empty()) {
        folder = ".";
    }
    switch (error) {
        case ENOSPC:
        // An exhausted quota reads the same as a full disk, since either way no more can be
        // written.
        case EDQUOT:
            return name + ": the disk is full";
        case EROFS:
            return name + ": the folder " + folder +
                   " is on a read-only disk and cannot be written";
        case EACCES:
        case EPERM:
            return name + ": permission denied (the folder " + folder +
                   " cannot be written, or the file cannot be read)";
        case ENOENT:
            return name + ": no such file or folder";
        case ENOTDIR:
            return name + ": a part of the path is not a folder";
        case EISDIR:
            return name + ": is a folder, not a file";
        case EFBIG:
            return name + ": the file would be too large";
        case EIO:
            return name + ": the disk reported an input/output error";
        case ELOOP:
            return name + ": is a symbolic link, which is not followed here";
        default:
            return name + ": " + std::strerror(error);
    }
}

}  // namespace velmora::base
