#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace velmora::media {

// The General MIDI SoundFont used for MIDI: the one set here (from the player's settings), else
// $VELMORA_SOUNDFONT, else Debian's TimGM6mb, else any .sf2 in the usual folders. Only files that
// begin like a SoundFont count.
std::optional<std::filesystem::path> FindSoundFont();
// An empty path forgets the setting.
void SetSoundFontSetting(const std::filesystem::path& path);

// A SoundFont is one RIFF file, whose length field has 32 bits: nothing larger is one.
inline constexpr std::uint64_t kMaxSoundFontBytes = 8 + std::uint64_t{UINT32_MAX};

// Why `path` is no SoundFont to use (UTF-8, naming the file), or nothing when it is one: only a
// regular file up to kMaxSoundFontBytes that begins like a SoundFont counts. A pipe or a device
// named by a setting is refused without being read, since it could block or never end.
std::optional<std::string> SoundFontProblem(const std::filesystem::path& path);
bool IsSoundFontFile(const std::filesystem::path& path);

}  // namespace velmora::media
