#include "loader/media_kind.h"

#include <array>
#include <cstddef>

#include "base/path.h"

namespace velmora::loader {
namespace {

// 1-based position of `extension` in `table` (entries written with their point), 0 when absent.
template <std::size_t N>
int FindExtension(const std::array<std::string_view, N>& table, std::string_view extension) {
    std::string folded = base::FoldAsciiLower(extension);
    bool withPoint = !folded.empty() && folded.front() == '.';
    for (std::size_t i = 0; i < N; ++i) {
        std::string_view entry = withPoint ? table[i] : table[i].substr(1);
        if (folded == entry) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

constexpr std::array<std::string_view, 4> kPictures = {".bmp", ".jpg", ".gif", ".png"};
// After the classic kinds, the containers the player's own exports and today's tools write;
// the same decoder plays them.
constexpr std::array<std::string_view, 9> kMovies = {".avi", ".asf", ".mpg",  ".mpeg", ".mov",
                                                     ".qt",  ".mp4", ".webm", ".mkv"};
constexpr std::array<std::string_view, 9> kSounds = {".wav",  ".mp3",  ".aif", ".mid", ".ogg",
                                                     ".flac", ".opus", ".m4a", ".aiff"};

}  // namespace

bool IsPictureExtension(std::string_view extension) {
    return FindExtension(kPictures, extension) != 0;
}

int IsMovieExtension(std::string_view extension) {
    return FindExtension(kMovies, extension);
}

bool IsSoundExtension(std::string_view extension) {
    return FindExtension(kSounds, extension) != 0;
}

bool IsWorkExtension(std::string_view extension) {
    return extension == ".scr" || extension == ".sav" || extension == ".spv";
}

}  // namespace velmora::loader
