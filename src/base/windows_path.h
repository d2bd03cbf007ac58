#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

namespace velmora::base {

// Where the Windows paths stored inside Works ("C:\Works\pic.bmp", cp932) are looked for.
struct WindowsPathOptions {
    // Drive letters (upper case) and the folders they stand for; a setting of the user's.
    std::map<char, std::filesystem::path> drives;
    // Also look in Wine's drive folder ($WINEPREFIX/dosdevices, else ~/.wine/dosdevices), whose
    // entries "c:", "d:", ... lead to the drives' folders.
    bool useWineDrives = true;
    // Overrides the Wine drive folder (tests); empty: the one described above.
    std::filesystem::path wineDosDevices;
    // The folder of the Work: relative paths start there, and a file that is found nowhere else
    // is looked for there by its name.
    std::filesystem::path besideFolder;
};

// The existing regular file or folder that a stored path names, or nothing when it is missing
// (or names a device, FIFO or socket). The path
// is converted to UTF-8, '\' and '/' both separate, and every name is matched without regard to
// ASCII case when no exact match exists.
std::optional<std::filesystem::path> ResolveWindowsPath(std::string_view cp932Path,
                                                        const WindowsPathOptions& options);

// The entry of `folder` named `name` exactly or, failing that, without regard to ASCII case
// (the first in name order when several differ only in case).
std::optional<std::filesystem::path> FindEntryIgnoringCase(const std::filesystem::path& folder,
                                                           std::string_view name);

// A file-name pattern with '*' and '?' as the authoring platform matches it: without regard to
// ASCII case, "*.*" matching every name, a '?' matching any one character (UTF-8 aware).
bool MatchWindowsPattern(std::string_view pattern, std::string_view name);

}  // namespace velmora::base
