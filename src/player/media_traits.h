#pragma once

#include <cstdint>

#include "loader/media_kind.h"

namespace velmora::player {

// How the full screen shows a medium.
enum class FullScreenForm : uint8_t {
    None,        // it has nothing to show there: the desktop stays as it is
    OwnMode,     // a Work: the display mode it was made for, drawn straight onto the front
    ScreenSize,  // pictures and movies: the desktop's size and depth, through a back surface
};

// Where the kinds of media differ for the engine and its front ends; everything else is done
// for all of them alike. The slideshow's picture step and a stream's frame are the scene step's
// own business.
struct MediaTraits {
    bool presents = false;       // it has a picture to present
    bool timed = false;          // its tracks run while playing and are reset at a stop
    bool followsStream = false;  // the frame is the movie's or sound's position, not the clock's
    FullScreenForm fullScreen = FullScreenForm::None;
};

constexpr MediaTraits TraitsOf(loader::MediaKind kind) {
    switch (kind) {
        case loader::MediaKind::Work:
            return {true, true, false, FullScreenForm::OwnMode};
        case loader::MediaKind::Picture:
            return {true, false, false, FullScreenForm::ScreenSize};
        case loader::MediaKind::Movie:
            return {true, true, true, FullScreenForm::ScreenSize};
        case loader::MediaKind::Sound:
            return {false, true, true, FullScreenForm::None};
        case loader::MediaKind::None:
            break;
    }
    return {};
}

}  // namespace velmora::player
