/*
 * Turns a file extension into a media kind by running four independent tests; the last match wins,
 * so their order matters, and an extension no test accepts stays None.
 */
#include "player/classify_media_kind.h"

namespace velmora::player {

loader::MediaKind ClassifyMediaKind(std::string_view extension) {
    using loader::MediaKind;
    MediaKind kind = MediaKind::None;
    if (loader::IsWorkExtension(extension)) {
        kind = MediaKind::Work;
    }
    if (loader::IsPictureExtension(extension)) {
        kind = MediaKind::Picture;
    }
    if (loader::IsMovieExtension(extension) != 0) {
        kind = MediaKind::Movie;
    }
    if (loader::IsSoundExtension(extension)) {
        kind = MediaKind::Sound;
    }
    return kind;
}

}  // namespace velmora::player
