/*
 * Decides from the open medium, its play state and the full-screen flag which commands are enabled
 * or checked; it keeps no state, so callers ask again after a change.
 */
#include "player/view_enable_rules.h"

#include "player/media_traits.h"
#include "player/view_commands.h"

namespace velmora::player {

CommandState PlayerCommandState(int commandId, loader::MediaKind kind, int32_t playState,
                                bool fullScreen) {
    using loader::MediaKind;
    const bool open = kind != MediaKind::None;
    const bool visual = TraitsOf(kind).presents;
    switch (commandId) {
        case command::kZoom100:
        case command::kZoom200:
        case command::kZoom50:
        case command::kReduce:
        case command::kEnlarge:
            return {visual, false};
        case command::kFullScreen:
            return {visual, visual && fullScreen};
        case command::kBack:
        case command::kNext:
            return {open, false};
        // Play and stop exclude each other: with a medium open, state 0 enables play and any other
        // value enables stop. With none open, both are disabled.
        case command::kPlay:
            return {open && playState == 0, false};
        case command::kStop:
            return {open && playState != 0, false};
        case command::kPrint:
        case command::kPrintDirect:
        case command::kPrintPreview:
            return {visual && !fullScreen, false};
        default:
            return {true, false};
    }
}

}  // namespace velmora::player
