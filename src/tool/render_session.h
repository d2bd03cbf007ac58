#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.h"
#include "media/media_services.h"
#include "player/headless_player.h"
#include "tool/tool_support.h"

namespace velmora::tool {

// The options every command that plays a file shares: --modes, --seed and --time.
inline constexpr std::string_view kModesOption = "--modes";
inline constexpr std::string_view kSeedOption = "--seed";
inline constexpr std::string_view kTimeOption = "--time";

// What the commands play through: no command plays to the speakers (an export captures its own
// mix), so the sound card stays closed and no notice about it is printed.
const media::MediaServices& SilentMedia();

// Reads those options (the ones present) into headless player options; a message when one cannot
// be read.
base::Expected<player::HeadlessPlayer::Options> SessionOptions(const ParsedArgs& args);

// Opens `file` on a headless player as the player would. On failure prints what happened and
// gives the exit status (1 not loaded, the fatal code as a process status); else none.
std::optional<int> OpenForCommand(std::string_view command, player::HeadlessPlayer& player,
                                  const std::string& file);

}  // namespace velmora::tool
