/*
 * Tells picture and movie kind words apart from others: pictures by four fixed extensions, movies
 * by the media library's own lookup.
 */
#include "scene/object_kind.h"

#include <string>

#include "base/path.h"
#include "media/movie.h"

namespace velmora::scene {

bool IsPictureKind(std::string_view kind) {
    if (!kind.empty() && kind[0] == '.')
        kind.remove_prefix(1);
    const std::string folded = base::FoldAsciiLower(kind);
    return folded == "bmp" || folded == "jpg" || folded == "gif" || folded == "png";
}

bool IsMovieKind(std::string_view kind) {
    if (!kind.empty() && kind[0] == '.')
        kind.remove_prefix(1);
    if (kind.empty())
        return false;
    // The prefix turns the bare extension into a file name for the lookup.
    return media::MovieExtensionIndex("x." + std::string(kind)) != 0;
}

}  // namespace velmora::scene
