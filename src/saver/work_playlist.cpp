/*
 * Decides which Work plays next and where Works are looked for by default. Next deals indices from
 * a shuffled round and refills it when empty; DropLast strikes out the one just dealt, so it must
 * follow the Next it refers to. `playable_` stays equal to the number of entries not dropped.
 */
#include "saver/work_playlist.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "loader/media_kind.h"

namespace velmora::app::screensaver {

WorkPlaylist::WorkPlaylist(const std::filesystem::path& works, uint32_t seed) : random_(seed) {
    std::error_code ec;
    // A missing path lands here too and becomes the single entry; it fails when played and is then
    // dropped.
    if (!std::filesystem::is_directory(works, ec)) {
        if (!works.empty()) {
            works_.push_back(works);
        }
    } else {
        for (auto it = std::filesystem::directory_iterator(works, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            // Kept apart from `ec`, so one entry whose type cannot be read does not end the scan.
            std::error_code typeError;
            if (it->is_regular_file(typeError) &&
                loader::IsWorkExtension(it->path().extension().string())) {
                works_.push_back(it->path());
            }
        }
        std::sort(works_.begin(), works_.end());
    }
    dropped_.assign(works_.size(), false);
    playable_ = works_.size();
}

std::filesystem::path WorkPlaylist::Next() {
    if (playable_ == 0) {
        return {};
    }
    for (;;) {
        if (round_.empty()) {
            for (size_t i = 0; i < works_.size(); ++i) {
                if (!dropped_[i]) {
                    round_.push_back(i);
                }
            }
            for (size_t i = round_.size(); i > 1; --i) {
                std::swap(round_[i - 1], round_[static_cast<size_t>(random_.Next()) % i]);
            }
            // The back is dealt first: with `last_` 1, the round 2, 0, 1 becomes 1, 0, 2 and deals
            // 2, 0, 1.
            if (round_.size() > 1 && round_.back() == last_) {
                std::swap(round_.back(), round_.front());
            }
        }
        const size_t index = round_.back();
        round_.pop_back();
        if (!dropped_[index]) {
            last_ = index;
            return works_[index];
        }
    }
}

void WorkPlaylist::DropLast() {
    // Before the first Next `last_` is SIZE_MAX and nothing happens; a repeated call does not
    // lower the count twice.
    if (last_ < works_.size() && !dropped_[last_]) {
        dropped_[last_] = true;
        --playable_;
    }
}

std::filesystem::path DefaultWorksFolder(const std::string& settingsFolder) {
    if (!settingsFolder.empty()) {
        return settingsFolder;
    }
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        return std::filesystem::path(data) / "velmora" / "works";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / "velmora" / "works";
    }
    return {};
}

}  // namespace velmora::app::screensaver
