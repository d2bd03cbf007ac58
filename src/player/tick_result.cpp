/*
 * Translates between raw result codes and the two status structs. What FromPictureStep or
 * FromDisplay takes in, the matching Code gives back unchanged.
 */
#include "player/tick_result.h"

#include "loader/load_media.h"

namespace velmora::player {

namespace codes = loader::load_result;

TickResult TickResult::FromPictureStep(int32_t code) {
    if (code == codes::kLoaded) {
        return {};
    }
    if (code == codes::kContentReplaced) {
        return {TickStatus::ContentReplaced};
    }
    // The raw code is kept because the status alone cannot tell one failure reason from another.
    return {TickStatus::PictureFailed, code};
}

int32_t TickResult::Code() const {
    switch (status) {
        case TickStatus::Shown:
            return codes::kLoaded;
        case TickStatus::NothingToShow:
            return codes::kNothingToLoad;
        case TickStatus::NoCanvas:
            return codes::kNoScreen;
        case TickStatus::ContentReplaced:
            return codes::kContentReplaced;
        // Only this status carries its own number, so it leaves the switch for `pictureCode`.
        case TickStatus::PictureFailed:
            break;
    }
    return pictureCode;
}

TargetResult TargetResult::FromDisplay(int32_t code) {
    if (code == 0) {
        return {};
    }
    return {TargetStatus::FullScreenFailed, code};
}

int32_t TargetResult::Code() const {
    switch (status) {
        case TargetStatus::Ready:
            return 0;
        // Both causes report the same number; only `status` tells them apart.
        case TargetStatus::NoBackSurface:
        case TargetStatus::NoDisplay:
            return codes::kNoScreen;
        case TargetStatus::FullScreenFailed:
            break;
    }
    return displayCode;
}

}  // namespace velmora::player
