/*
 * Picks the SoundFont by trying candidates in a fixed order and taking the first whose opening
 * bytes pass one check. That check opens the file, reads twelve bytes and yields a message or
 * nothing; the search uses its yes/no form. The configured path is shared state behind a mutex. No
 * result is kept, so each search goes back to the disk.
 */
#include "media/sound_font.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <vector>

#include "base/file_errors.h"
#include "base/input_file.h"

namespace velmora::media {

namespace {

std::mutex settingMutex;
std::filesystem::path setting;

std::vector<std::filesystem::path> SearchFolders() {
    std::vector<std::filesystem::path> folders;
    // An empty variable counts as unset. HOME is consulted only when XDG_DATA_HOME gives nothing.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0') {
        folders.emplace_back(std::filesystem::path(data) / "soundfonts");
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        folders.emplace_back(std::filesystem::path(home) / ".local/share/soundfonts");
    }
    folders.emplace_back("/usr/share/sounds/sf2");
    folders.emplace_back("/usr/share/soundfonts");
    folders.emplace_back("/usr/local/share/soundfonts");
    return folders;
}

}  // namespace

std::optional<std::string> SoundFontProblem(const std::filesystem::path& path) {
    const auto opened = base::OpenRegularFile(path, kMaxSoundFontBytes);
    if (!opened)
        return opened.error();
    const int fd = *opened;
    std::string error;
    char head[12] = {};
    std::size_t done = 0;
    // read may return less than asked: after 5 bytes, the next call asks for 7 at head + 5. End of
    // file leaves `done` short and `error` empty, so the header test below rejects the file.
    while (done < sizeof head) {
        const ssize_t n = ::read(fd, head + done, sizeof head - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = base::DescribeFileError(errno, path);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!error.empty())
        return error;
    // Bytes 4 to 7 hold the RIFF length and are not compared.
    if (done < sizeof head || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "sfbk", 4) != 0)
        return path.string() + ": is not a SoundFont (it does not begin with RIFF ... sfbk)";
    return std::nullopt;
}

bool IsSoundFontFile(const std::filesystem::path& path) {
    return !SoundFontProblem(path).has_value();
}

void SetSoundFontSetting(const std::filesystem::path& path) {
    std::lock_guard lock(settingMutex);
    setting = path;
}

std::optional<std::filesystem::path> FindSoundFont() {
    {
        // Held during the file check too, so SetSoundFontSetting waits for it. A setting that
        // fails falls through to the next candidates.
        std::lock_guard lock(settingMutex);
        if (!setting.empty() && IsSoundFontFile(setting))
            return setting;
    }
    if (const char* named = std::getenv("VELMORA_SOUNDFONT"); named != nullptr && *named != '\0') {
        if (IsSoundFontFile(named))
            return std::filesystem::path(named);
    }
    const std::filesystem::path preferred = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (IsSoundFontFile(preferred))
        return preferred;
    for (const auto& folder : SearchFolders()) {
        // With this, a folder that cannot be opened gives an empty loop instead of an exception.
        std::error_code error;
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const auto& path = entry.path();
            if (path.extension() == ".sf2" && IsSoundFontFile(path))
                found.push_back(path);
        }
        if (!found.empty()) {
            // Directory order is unspecified; sorting makes the choice repeatable.
            std::sort(found.begin(), found.end());
            return found.front();
        }
    }
    return std::nullopt;
}

}  // namespace velmora::media
