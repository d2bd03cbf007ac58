#include "loader/picture_collection.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "base/path.h"
#include "loader/media_kind.h"

namespace velmora::loader {
namespace fs = std::filesystem;

namespace {

// The folder's entries in name order; false when it cannot be listed.
bool ListFolder(const fs::path& folder, std::vector<fs::directory_entry>& entries) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) {
        return false;
    }
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) {
            return false;
        }
        entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) {
                  return a.path().filename().native() < b.path().filename().native();
              });
    return true;
}

}  // namespace

std::string PictureKey(const std::string& path) {
    return base::FoldAsciiLower(path);
}

std::vector<fs::path> CollectFolders(const fs::path& folder, bool withSubfolders,
                                     std::size_t limit) {
    std::vector<fs::path> folders{folder};
    if (!withSubfolders) {
        return folders;
    }
    std::set<fs::path> visited;
    std::error_code error;
    fs::path real = fs::canonical(folder, error);
    visited.insert(error ? folder : real);

    // Depth first without recursion: a stack of the subfolders still to visit, pushed in reverse
    // so that the first one in name order comes out first.
    std::vector<fs::path> pending;
    auto pushChildren = [&](const fs::path& parent) {
        std::vector<fs::directory_entry> entries;
        if (!ListFolder(parent, entries)) {
            return;
        }
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            std::error_code statError;
            if (it->is_directory(statError) && !statError) {
                pending.push_back(it->path());
            }
        }
    };
    pushChildren(folder);
    while (!pending.empty() && folders.size() < limit) {
        fs::path next = pending.back();
        pending.pop_back();
        std::error_code canonicalError;
        fs::path nextReal = fs::canonical(next, canonicalError);
        if (canonicalError || !visited.insert(nextReal).second) {
            continue;
        }
        folders.push_back(next);
        pushChildren(next);
    }
    return folders;
}

void CollectPictures(const std::vector<fs::path>& folders, std::vector<PictureEntry>& pictureList) {
    for (const fs::path& folder : folders) {
        std::vector<fs::directory_entry> entries;
        if (!ListFolder(folder, entries)) {
            return;
        }
        for (const fs::directory_entry& entry : entries) {
            std::error_code error;
            if (!entry.is_regular_file(error) || error ||
                !IsPictureExtension(entry.path().extension().native())) {
                continue;
            }
            PictureEntry picture{entry.path().native(), PictureKey(entry.path().native())};
            auto place = std::upper_bound(
                pictureList.begin(), pictureList.end(), picture.key,
                [](const std::string& key, const PictureEntry& e) { return key < e.key; });
            pictureList.insert(place, std::move(picture));
        }
    }
}

}  // namespace velmora::loader
