#pragma once

#include <filesystem>
#include <optional>

namespace velmora::media {

// The General MIDI SoundFont used for MIDI: the one set here (from the player's settings), else
// $VELMORA_SOUNDFONT, else Debian's TimGM6mb, else any .sf2 in the usual folders. Only files that
// begin like a SoundFont count.
std::optional<std::filesystem::path> FindSoundFont();
// An empty path forgets the setting.
void SetSoundFontSetting(const std::filesystem::path& path);
bool IsSoundFontFile(const std::filesystem::path& path);

}  // namespace velmora::media
