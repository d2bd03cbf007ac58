#pragma once

#include <cstdint>

#include "loader/media_kind.h"

namespace velmora::player {

struct CommandState {
    bool enabled = false;
    bool checked = false;
    bool operator==(const CommandState&) const = default;
};

// Whether a player command of the menus, keys and pop-up menu can be chosen now, and whether it
// shows a check mark. Commands that are not the view's are reported enabled.
CommandState PlayerCommandState(int commandId, loader::MediaKind kind, int32_t playState,
                                bool fullScreen);

}  // namespace velmora::player
