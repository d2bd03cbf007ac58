// The player opens the files its own exports and today's tools write, beside the classic movie
// and sound kinds: each plays through the same decoder as a movie or a sound.

#include <gtest/gtest.h>

#include <cmath>

#include "../media/clip_maker.h"
#include "engine_fixture.h"

namespace velmora::player {
namespace {

using namespace velmora::testing_support;

TEST(OpenExports, NewerContainersOpenAsMoviesAndSounds) {
    PrivateRun run;
    struct Case {
        const char* name;
        std::vector<std::string> codec;
        loader::MediaKind kind;
    };
    const Case cases[] = {
        {"clip.mp4", {"-c:v", "libx264", "-c:a", "aac"}, loader::MediaKind::Movie},
        {"clip.webm", {"-c:v", "libvpx-vp9", "-c:a", "libopus"}, loader::MediaKind::Movie},
        {"clip.mkv", {"-c:v", "mpeg4", "-c:a", "flac"}, loader::MediaKind::Movie},
        {"sound.ogg", {"-c:a", "libvorbis"}, loader::MediaKind::Sound},
        {"sound.flac", {"-c:a", "flac"}, loader::MediaKind::Sound},
        {"sound.opus", {"-c:a", "libopus"}, loader::MediaKind::Sound},
        {"sound.m4a", {"-c:a", "aac"}, loader::MediaKind::Sound},
        {"sound.aiff", {"-c:a", "pcm_s16be"}, loader::MediaKind::Sound},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        const std::string extension = name.substr(name.find('.'));
        const std::filesystem::path path =
            c.kind == loader::MediaKind::Movie
                ? media::testing::Clip({c.name, extension.c_str(), c.codec}, 160, 120, 2)
                : media::testing::Sound(c.name, c.codec, 2);
        if (path.empty()) {
            ADD_FAILURE() << "ffmpeg cannot make " << c.name;
            continue;
        }
        HeadlessPlayer player(HeadlessPlayer::Options{}, run.Media());
        OpenOutcome opened = player.Open(path.string());
        ASSERT_TRUE(opened.opened) << c.name << ": " << opened.message;
        const PlaybackEngine& engine = player.Engine();
        EXPECT_EQ(engine.MediaKind(), c.kind) << c.name;
        // About 2 s at the single medium's frame time: frames 1 to trunc(length / time + 1).
        const double frames = 2000.0 / engine.state.msPerFrame;
        EXPECT_NEAR(engine.state.lastFrame, std::trunc(frames + 1), frames / 20) << c.name;
        if (c.kind == loader::MediaKind::Movie) {
            EXPECT_EQ(engine.state.contentWidth, 160) << c.name;
            EXPECT_EQ(engine.state.contentHeight, 120) << c.name;
        }
    }
}

}  // namespace
}  // namespace velmora::player
