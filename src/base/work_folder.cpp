#include "base/work_folder.h"

#include "base/file_errors.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace velmora::base {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool TrustedOwner(uid_t owner) {
    return owner == 0 || owner == geteuid();
}

// Another user who may change a folder on the way (rename an entry, plant a link) could make the
// private folder's name lead elsewhere. Each folder above it must belong to root or this user and
// be writable by nobody else, unless it is sticky (as /tmp is: there others cannot move what is
// ours). Links on the way are followed only when root or this user made them.
std::optional<std::string> UntrustedAncestor(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    std::filesystem::path prefix;
    for (const auto& name : absolute.parent_path()) {
        prefix /= name;
        struct stat info {};
        if (lstat(prefix.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
            !TrustedOwner(info.st_uid)) {
            return prefix.string() + " is a link made by another user";
        }
    }
    std::filesystem::path resolved = std::filesystem::canonical(absolute.parent_path(), ec);
    if (ec) {
        return "cannot resolve " + absolute.parent_path().string() + ": " + ec.message();
    }
    prefix.clear();
    for (const auto& name : resolved) {
        prefix /= name;
        struct stat info {};
        if (stat(prefix.c_str(), &info) != 0) {
            return "cannot read " + prefix.string() + ": " + std::strerror(errno);
        }
        if (!TrustedOwner(info.st_uid)) {
            return prefix.string() + " belongs to another user";
        }
        if ((info.st_mode & 022) != 0 && (info.st_mode & S_ISVTX) == 0) {
            return prefix.string() + " can be changed by other users";
        }
    }
    return std::nullopt;
}

}  // namespace

Expected<std::filesystem::path, WorkFolderError> EnsurePrivateFolder(
    const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder.parent_path(), ec);
    if (auto problem = UntrustedAncestor(folder)) {
        return Unexpected{
            WorkFolderError{"the work folder " + folder.string() + " is not safe: " + *problem}};
    }
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return Unexpected{WorkFolderError{DescribeFileError(errno, folder)}};
    }
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) {
        return Unexpected{
            WorkFolderError{"cannot read " + folder.string() + ": " + std::strerror(errno)}};
    }
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
        return Unexpected{WorkFolderError{folder.string() + " is not a folder of its own"}};
    }
    if (info.st_uid != geteuid()) {
        return Unexpected{WorkFolderError{folder.string() + " belongs to another user"}};
    }
    if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) {
        return Unexpected{WorkFolderError{folder.string() + " is open to other users"}};
    }
    return folder;
}

Expected<std::filesystem::path, WorkFolderError> PrivateWorkFolder() {
    if (std::string dir = Env("VELMORA_WORK_DIR"); !dir.empty())
        return EnsurePrivateFolder(dir);
    if (std::string cache = Env("XDG_CACHE_HOME"); !cache.empty() && cache[0] == '/') {
        return EnsurePrivateFolder(std::filesystem::path(cache) / "velmora");
    }
    if (std::string home = Env("HOME"); !home.empty() && home[0] == '/') {
        return EnsurePrivateFolder(std::filesystem::path(home) / ".cache" / "velmora");
    }
    return EnsurePrivateFolder("/tmp/velmora-" + std::to_string(geteuid()));
}

}  // namespace velmora::base
