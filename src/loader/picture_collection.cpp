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
    std::string key = base::FoldAsciiLower(path);
    std::replace(key.begin(), key.end(), '/', '\\');
    return key;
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
    // The list is in key order up to sortedEnd; only a folder's first entry, appended at the end,
    // can leave it unordered after that. The first greater key is then found by halving the
    // ordered part and walking the rest.
    size_t sortedEnd = 0;
    for (size_t k = 1; k <= pictureList.size(); ++k) {
        if (k == pictureList.size() || pictureList[k].key < pictureList[k - 1].key) {
            sortedEnd = k;
            break;
        }
    }
    auto firstGreater = [&](const std::string& key) -> size_t {
        auto ordered = std::upper_bound(
            pictureList.begin(), pictureList.begin() + static_cast<std::ptrdiff_t>(sortedEnd), key,
            [](const std::string& k, const PictureEntry& e) { return k < e.key; });
        if (ordered != pictureList.begin() + static_cast<std::ptrdiff_t>(sortedEnd))
            return static_cast<size_t>(ordered - pictureList.begin());
        for (size_t k = sortedEnd; k < pictureList.size(); ++k) {
            if (key < pictureList[k].key)
                return k;
        }
        return pictureList.size();
    };
    for (const fs::path& folder : folders) {
        std::vector<fs::directory_entry> entries;
        if (!ListFolder(folder, entries)) {
            return;
        }
        // A listing begins with "." and "..", as the authoring platform's does, wherever they
        // fall in name order: a picture named before them is the first entry returned.
        const bool pictureFirst =
            !entries.empty() && entries.front().path().filename().native() < ".";
        bool first = true;
        for (const fs::directory_entry& entry : entries) {
            const bool returnedFirst = first && pictureFirst;
            first = false;
            std::error_code error;
            if (!entry.is_regular_file(error) || error ||
                !IsPictureExtension(entry.path().extension().native())) {
                continue;
            }
            PictureEntry picture{entry.path().native(), PictureKey(entry.path().native())};
            // The first entry returned goes at the end; every other one before the first
            // entry whose key is greater.
            const size_t at = returnedFirst ? pictureList.size() : firstGreater(picture.key);
            const bool keepsOrder =
                at < sortedEnd ||
                (at == pictureList.size() && sortedEnd == pictureList.size() &&
                 (pictureList.empty() || !(picture.key < pictureList.back().key)));
            pictureList.insert(pictureList.begin() + static_cast<std::ptrdiff_t>(at),
                               std::move(picture));
            if (keepsOrder)
                ++sortedEnd;
        }
    }
}

}  // namespace velmora::loader
