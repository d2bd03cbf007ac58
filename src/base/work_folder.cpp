#include "base/work_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace velmora::base {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::variant<std::filesystem::path, WorkFolderError> EnsurePrivateFolder(
    const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder.parent_path(), ec);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return WorkFolderError{"cannot create " + folder.string() + ": " + std::strerror(errno)};
    }
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) {
        return WorkFolderError{"cannot read " + folder.string() + ": " + std::strerror(errno)};
    }
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
        return WorkFolderError{folder.string() + " is not a folder of its own"};
    }
    if (info.st_uid != geteuid()) {
        return WorkFolderError{folder.string() + " belongs to another user"};
    }
    if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) {
        return WorkFolderError{folder.string() + " is open to other users"};
    }
    return folder;
}

std::variant<std::filesystem::path, WorkFolderError> PrivateWorkFolder() {
    if (std::string dir = Env("VELMORA_WORK_DIR"); !dir.empty()) return EnsurePrivateFolder(dir);
    if (std::string cache = Env("XDG_CACHE_HOME"); !cache.empty() && cache[0] == '/') {
        return EnsurePrivateFolder(std::filesystem::path(cache) / "velmora");
    }
    if (std::string home = Env("HOME"); !home.empty() && home[0] == '/') {
        return EnsurePrivateFolder(std::filesystem::path(home) / ".cache" / "velmora");
    }
    return EnsurePrivateFolder("/tmp/velmora-" + std::to_string(geteuid()));
}

}  // namespace velmora::base
