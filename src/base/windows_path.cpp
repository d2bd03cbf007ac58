#include "base/windows_path.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "base/cp932.h"
#include "base/path.h"

namespace velmora::base {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> SplitComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!current.empty())
                parts.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        parts.push_back(std::move(current));
    return parts;
}

// Only files and folders are ever named by a Work: a device or FIFO (Wine's drive Z: reaches
// /dev) would read for ever or block, so it counts as missing.
bool Exists(const fs::path& path) {
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    return fs::is_regular_file(status) || fs::is_directory(status);
}

std::optional<fs::path> Walk(fs::path at, const std::vector<std::string>& parts, size_t first) {
    for (size_t i = first; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part == ".")
            continue;
        if (part == "..") {
            at = at.parent_path();
            continue;
        }
        auto next = FindEntryIgnoringCase(at, part);
        if (!next)
            return std::nullopt;
        at = *next;
    }
    if (!Exists(at))
        return std::nullopt;
    return at;
}

fs::path WineDosDevices(const WindowsPathOptions& options) {
    if (!options.wineDosDevices.empty())
        return options.wineDosDevices;
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) {
        return fs::path(prefix) / "dosdevices";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return fs::path(home) / ".wine" / "dosdevices";
    }
    return {};
}

std::vector<fs::path> DriveRoots(char letter, const WindowsPathOptions& options) {
    std::vector<fs::path> roots;
    if (auto it = options.drives.find(letter); it != options.drives.end()) {
        roots.push_back(it->second);
    }
    if (options.useWineDrives) {
        fs::path devices = WineDosDevices(options);
        if (!devices.empty()) {
            std::string name{static_cast<char>(letter - 'A' + 'a'), ':'};
            roots.push_back(devices / name);
        }
    }
    return roots;
}

// Decodes the length of the UTF-8 sequence that starts with `c`.
size_t SequenceLength(unsigned char c) {
    if (c < 0x80)
        return 1;
    if ((c >> 5) == 6)
        return 2;
    if ((c >> 4) == 14)
        return 3;
    if ((c >> 3) == 30)
        return 4;
    return 1;
}

bool SameIgnoringCase(char a, char b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
}

// Every way the pattern can consume the name, followed at once: the set of name positions the
// pattern so far can have reached. A '*' may stop at each character boundary from where it
// starts (at the end only when a boundary lands on it), a '?' takes one character, any other
// byte itself. Time is the pattern's length times the name's, whatever the stars.
bool Match(std::string_view p, std::string_view n) {
    std::vector<char> reached(n.size() + 1, 0), next(n.size() + 1, 0);
    reached[0] = 1;
    bool any = true;
    while (!p.empty() && any) {
        std::fill(next.begin(), next.end(), 0);
        any = false;
        if (p[0] == '*') {
            while (!p.empty() && p[0] == '*')
                p.remove_prefix(1);
            if (p.empty())
                return true;
            for (size_t r = 0; r <= n.size(); ++r) {
                if (!reached[r])
                    continue;
                // From r the boundaries are walked once: a walk that meets a marked one follows
                // the same boundaries from there.
                for (size_t i = r; i <= n.size();) {
                    if (next[i])
                        break;
                    next[i] = 1;
                    any = true;
                    if (i == n.size())
                        break;
                    i += SequenceLength(static_cast<unsigned char>(n[i]));
                }
            }
        } else {
            const char c = p[0];
            p.remove_prefix(1);
            for (size_t r = 0; r < n.size(); ++r) {
                if (!reached[r])
                    continue;
                if (c == '?') {
                    next[std::min(n.size(), r + SequenceLength(static_cast<unsigned char>(n[r])))] =
                        1;
                    any = true;
                } else if (SameIgnoringCase(c, n[r])) {
                    next[r + 1] = 1;
                    any = true;
                }
            }
        }
        reached.swap(next);
    }
    return any && p.empty() && reached[n.size()];
}

}  // namespace

std::optional<fs::path> FindEntryIgnoringCase(const fs::path& folder, std::string_view name) {
    fs::path exact = folder / fs::path(std::string(name));
    if (Exists(exact))
        return exact;
    const std::string folded = FoldAsciiLower(name);
    std::error_code error;
    std::optional<fs::path> best;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string entry = it->path().filename().string();
        if (FoldAsciiLower(entry) != folded)
            continue;
        if (!best || entry < best->filename().string())
            best = it->path();
    }
    return best;
}

bool MatchWindowsPattern(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*")
        return true;
    return Match(pattern, name);
}

std::optional<fs::path> ResolveWindowsPath(std::string_view cp932Path,
                                           const WindowsPathOptions& options) {
    const std::string utf8 = Cp932ToUtf8(cp932Path);
    if (utf8.empty())
        return std::nullopt;
    const std::vector<std::string> parts = SplitComponents(utf8);
    if (parts.empty())
        return std::nullopt;

    const bool hasDrive =
        utf8.size() >= 2 && utf8[1] == ':' &&
        ((utf8[0] >= 'A' && utf8[0] <= 'Z') || (utf8[0] >= 'a' && utf8[0] <= 'z'));
    const bool unc = utf8.size() >= 2 && (utf8[0] == '\\' || utf8[0] == '/') &&
                     (utf8[1] == '\\' || utf8[1] == '/');
    const bool rooted = !unc && !hasDrive && (utf8[0] == '\\' || utf8[0] == '/');
    if (hasDrive) {
        char letter = static_cast<char>(utf8[0] & ~0x20);
        // "C:pic.bmp" (no separator after the drive) is relative to the drive's folder too.
        std::vector<std::string> rest = parts;
        rest[0] = rest[0].substr(2);
        size_t first = rest[0].empty() ? 1 : 0;
        for (const fs::path& root : DriveRoots(letter, options)) {
            if (auto found = Walk(root, rest, first))
                return found;
        }
    } else if (rooted) {
        // A path from the root of the current drive; also a POSIX path written by our own tools.
        if (utf8[0] == '/') {
            if (auto found = Walk("/", parts, 0))
                return found;
        }
        for (const fs::path& root : DriveRoots('C', options)) {
            if (auto found = Walk(root, parts, 0))
                return found;
        }
    } else if (!unc && !options.besideFolder.empty()) {
        if (auto found = Walk(options.besideFolder, parts, 0))
            return found;
    }
    if (!options.besideFolder.empty()) {
        if (auto found = FindEntryIgnoringCase(options.besideFolder, parts.back());
            found && Exists(*found))
            return found;
    }
    return std::nullopt;
}

}  // namespace velmora::base
