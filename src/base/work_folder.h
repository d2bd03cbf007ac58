#pragma once

#include <filesystem>
#include <string>

#include "base/expected.h"

namespace velmora::base {

// The per-user private folder for caches, staging files, the temporary-file list and temporary
// copies. Never a shared folder: another user could plant files there that Velmora would load.
//
// Chosen as: $VELMORA_WORK_DIR when set, else $XDG_CACHE_HOME/velmora, else ~/.cache/velmora,
// else (no home, as for a sandboxed thumbnailer) /tmp/velmora-UID. The folder is created with
// mode 0700 and refused when it is a symbolic link, not a folder, not the user's own, or open to
// others, and when a folder above it could be changed by another user (see work_folder.cpp). The
// result ends without a separator.
struct WorkFolderError {
    std::string message;  // UTF-8
};
Expected<std::filesystem::path, WorkFolderError> PrivateWorkFolder();

// Checks (and creates when missing) one private folder as above.
Expected<std::filesystem::path, WorkFolderError> EnsurePrivateFolder(
    const std::filesystem::path& folder);

}  // namespace velmora::base
