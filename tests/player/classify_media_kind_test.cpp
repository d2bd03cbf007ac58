/*
 * Checks how a file extension decides what kind of media is opened, first through
 * ClassifyMediaKind and then through the loader's tests for single kinds. Matching is on the whole
 * extension and ignores case, except for works.
 */
#include "player/classify_media_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::player {
namespace {

using loader::MediaKind;

TEST(ClassifyMediaKind, ExtensionsPickTheKind) {
    // Near misses such as .bmpx and .mp stand beside the real names to show that neither a longer
    // nor a shorter form matches, and that an empty extension or a lone dot gives None.
    struct Case {
        std::string extension;
        MediaKind kind;
    } cases[] = {
        {".scr", MediaKind::Work},
        {".sav", MediaKind::Work},
        {".spv", MediaKind::Work},
        {".SCR", MediaKind::None},  // works are exact
        {".Spv", MediaKind::None},
        {".BMP", MediaKind::Picture},
        {".jpg", MediaKind::Picture},
        {".Png", MediaKind::Picture},
        {".gif", MediaKind::Picture},
        {".mpeg", MediaKind::Movie},
        {".QT", MediaKind::Movie},
        {".avi", MediaKind::Movie},
        {".mid", MediaKind::Sound},
        {".MP3", MediaKind::Sound},
        {".txt", MediaKind::None},
        {"", MediaKind::None},
        {".", MediaKind::None},
        {".bmpx", MediaKind::None},
        // The newer containers, after the classic kinds.
        {".MP4", MediaKind::Movie},
        {".webm", MediaKind::Movie},
        {".mkv", MediaKind::Movie},
        {".ogg", MediaKind::Sound},
        {".FLAC", MediaKind::Sound},
        {".opus", MediaKind::Sound},
        {".m4a", MediaKind::Sound},
        {".aiff", MediaKind::Sound},
        {".mp", MediaKind::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyMediaKind(c.extension), c.kind) << c.extension;
    }
}

TEST(ClassifyMediaKind, ExtensionTestsTakeBareNames) {
    // The leading dot is optional for these tests: "bmp" and ".MOV" both match.
    EXPECT_TRUE(loader::IsPictureExtension("bmp"));
    // The movie test returns a number that differs by extension, with 0 for no match, so compare
    // it with 0 and not with true.
    EXPECT_EQ(loader::IsMovieExtension("mpeg"), 4);
    EXPECT_EQ(loader::IsMovieExtension(".MOV"), 5);
    EXPECT_EQ(loader::IsMovieExtension("mkv"), 9);
    EXPECT_EQ(loader::IsMovieExtension(".wav"), 0);
    EXPECT_TRUE(loader::IsSoundExtension("AIF"));
    EXPECT_FALSE(loader::IsPictureExtension("mp"));
    // The length of 5 keeps the zero byte in the string. A comparison that stopped at the zero
    // would take it for .bmp.
    EXPECT_FALSE(loader::IsPictureExtension(std::string(".bmp\0", 5)));
}

}  // namespace
}  // namespace velmora::player
