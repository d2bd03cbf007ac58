// Movies in a scene: a movie track shows the frame of its timeline position, and a movie
// background loops over the Work's timeline. Clips are made at test time by ffmpeg; each frame
// shows its number in binary.

#include <gtest/gtest.h>

#include "../media/media_fixtures.h"
#include "package/object_data_writer.h"
#include "package/work_words.h"
#include "scene/background_object.h"
#include "scene_fixture.h"

namespace velmora::scene {
namespace {

using testing::SceneFixture;

std::filesystem::path SilentClip() {
    return media::testing::Clip(media::testing::ClipFormats()[0], 160, 120, 4, false);
}

TEST(MovieScene, TrackShowsTheFrameOfItsPosition) {
    const auto clip = SilentClip();
    if (clip.empty())
        GTEST_SKIP() << "ffmpeg cannot make the test clip";
    SceneFixture scene(160, 120, 100);
    // The movie is embedded in the record, as Works hold them.
    const auto bytes = media::testing::ReadFile(clip);
    CSceneObject* object = scene.AddObject(
        {.id = 0, .name = "m", .data = bytes, .kind = "AVI", .otherData = "GraphicMoveType0,"});
    ASSERT_TRUE(object);
    ASSERT_EQ(object->ContentWidth(), 160);
    CKeyTrack* track = scene.AddTrack(object, "key(0)\r\nkey(1,play,show,move(0,0))\r\n");
    const std::pair<int, int> frames[] = {{1, 0}, {11, 25}, {21, 50}, {31, 75}};
    for (auto [frame, shown] : frames) {
        scene.Frame(frame);
        EXPECT_EQ(track->MediaPosition(), (frame - 1) * 100);
        render::CSurface copy;
        ASSERT_EQ(copy.CreateBlank(160, 120, 32), 0);
        scene.canvas.DrawSurface(copy, {0, 0, 160, 120}, {0, 0, 160, 120});
        EXPECT_EQ(media::testing::FrameNumber(copy), shown) << frame;
    }
    // Past its end (4000 ms at frame 41.5) the movie stops at its length.
    scene.Frame(43);
    EXPECT_EQ(track->PendingCommand(), CKeyTrack::kNoCommand);  // handed to the player
    EXPECT_EQ(track->MediaPosition(), 4000);
    EXPECT_EQ(track->MediaFlags(), 0u);
}

TEST(MovieScene, BackgroundLoopsOverTheTimeline) {
    const auto clip = SilentClip();
    if (clip.empty())
        GTEST_SKIP() << "ffmpeg cannot make the test clip";
    SceneFixture scene(160, 120, 100);
    CBackgroundObject background(scene.context);
    ASSERT_TRUE(background.CreateFromData(
        package::kBackgroundMovieKind,
        package::BackgroundEmbeddedData(media::testing::ReadFile(clip), 2, 0)));
    ASSERT_EQ(background.backgroundKind, CBackgroundObject::kMovieBackground);
    ASSERT_EQ(background.Movie()->Length(), 4000);
    const std::pair<int, int> frames[] = {{10, 25}, {40, 0}, {45, 12}, {85, 12}};
    for (auto [frame, shown] : frames) {
        background.DrawFrame(frame, scene.canvas, 0, 0, 1.0);
        EXPECT_EQ(background.moviePosition, frame * 100 % 4000) << frame;
        EXPECT_EQ(media::testing::FrameNumber(scene.canvas), shown) << frame;
    }
}

}  // namespace
}  // namespace velmora::scene
