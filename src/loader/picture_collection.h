#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::loader {

// The folders a slideshow searches: `folder` first, then (with subfolders) each subfolder depth
// first, a folder before its own subfolders. Every real folder is visited once, so a symbolic
// link that points back up the tree adds nothing, and the walk stops after `limit` folders.
// A folder that cannot be listed adds nothing below it. Subfolders follow in name order so that
// the same tree always gives the same list.
inline constexpr std::size_t kFolderLimit = 10000;
std::vector<std::filesystem::path> CollectFolders(const std::filesystem::path& folder,
                                                  bool withSubfolders,
                                                  std::size_t limit = kFolderLimit);

// One picture of the slideshow: the path to open, and the key it is ordered by (the full path with
// ASCII folded to lower case and '\' as its separator, compared byte by byte).
struct PictureEntry {
    std::string path;
    std::string key;
};

// Appends the pictures (regular files whose extension is a picture extension) of every folder:
// the first entry a folder's listing returns is appended at the end, every other one is inserted
// before the first entry whose key is greater. A listing starts with "." and "..", so the list is
// in byte order of the keys unless a picture's name sorts before them. A folder that cannot be
// listed ends the collection; what was found so far stays.
void CollectPictures(const std::vector<std::filesystem::path>& folders,
                     std::vector<PictureEntry>& pictureList);

// The key of a path as CollectPictures orders it.
std::string PictureKey(const std::string& path);

}  // namespace velmora::loader
