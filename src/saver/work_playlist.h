#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/random.h"

namespace velmora::app::screensaver {

// The Works a screen saver goes through: one given Work, or the Works of a folder (".scr",
// ".spv", ".sav" directly in it) in random order. Every Work of the folder is shown once before
// any is shown again, and a new round does not begin with the Work that ended the last one. A
// Work that fails to play is dropped for the rest of the run.
class WorkPlaylist {
  public:
    // `works` is a Work file or a folder; the folder is read once, here.
    WorkPlaylist(const std::filesystem::path& works, uint32_t seed);

    bool Empty() const { return playable_ == 0; }
    size_t Size() const { return playable_; }
    // The next Work to play; empty when none is left.
    std::filesystem::path Next();
    // The Work last returned by Next could not be played.
    void DropLast();

  private:
    std::vector<std::filesystem::path> works_;
    std::vector<bool> dropped_;
    size_t playable_ = 0;
    std::vector<size_t> round_;  // indices still to show in this round, drawn from the back
    size_t last_ = SIZE_MAX;
    base::CRandom random_;
};

// The folder the Works come from when none is named: the settings' folder when it is set, else
// $XDG_DATA_HOME/velmora/works, else ~/.local/share/velmora/works. Empty without any of them.
std::filesystem::path DefaultWorksFolder(const std::string& settingsFolder);

}  // namespace velmora::app::screensaver
