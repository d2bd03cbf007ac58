#include <gtest/gtest.h>

#include <algorithm>

#include "../media/clip_maker.h"
#include "engine_fixture.h"
#include "loader/media_file_loaders.h"

namespace velmora::player {
namespace {

using namespace velmora::testing_support;

TEST(EngineMedia, SlideshowStartsAtTheOpenedPictureDropsDamagedOnesAndWraps) {
    PrivateRun run;
    TempFolder folder;
    WriteFile(folder / "a.bmp", SolidBmp(2, 2, 0x00FF0000));
    WriteFile(folder / "b.bmp", {'B', 'M', 0, 0});  // damaged
    WriteFile(folder / "c.bmp", SolidBmp(3, 3, 0x000000FF));
    WriteFile(folder / "d.bmp", SolidBmp(4, 4, 0x0000FF00));
    WriteFile(folder / "notes.txt", {'x'});

    HeadlessPlayer player(HeadlessPlayer::Options{}, run.Media());
    OpenOutcome opened = player.Open((folder / "c.bmp").string());
    ASSERT_TRUE(opened.opened) << opened.message;
    PlaybackEngine& engine = player.Engine();
    PlaybackState& state = engine.state;
    EXPECT_EQ(engine.MediaKind(), loader::MediaKind::Picture);
    EXPECT_EQ(state.firstFrame, 0);
    EXPECT_EQ(state.lastFrame, 3);
    EXPECT_EQ(state.currentFrame, 2);  // c.bmp is the third of a, b, c, d
    EXPECT_TRUE(state.oneFramePerTick);
    EXPECT_DOUBLE_EQ(state.msPerFrame, 1000.0);
    EXPECT_EQ(state.contentWidth, 3);
    EXPECT_EQ(engine.Scene().canvas->GetPixel(1, 1), 0x000000FFu);

    // Frame 3 shows d; the tick after it wraps to 0 and loads a (result 100).
    engine.StartPlayback();
    EXPECT_EQ(engine.Tick(nullptr, Viewport{}, true).status, TickStatus::ContentReplaced);
    EXPECT_EQ(state.currentFrame, 3);
    EXPECT_EQ(engine.Tick(nullptr, Viewport{}, false).status,
              TickStatus::Shown);  // already loaded
    EXPECT_EQ(engine.Tick(nullptr, Viewport{}, true).status, TickStatus::ContentReplaced);
    EXPECT_EQ(state.currentFrame, 0);
    EXPECT_EQ(state.contentWidth, 2);
    EXPECT_FALSE(state.endReached);

    // b is damaged: it leaves the list and c is shown in its place, at the same index.
    EXPECT_EQ(engine.Tick(nullptr, Viewport{}, true).status, TickStatus::ContentReplaced);
    EXPECT_EQ(state.currentFrame, 1);
    EXPECT_EQ(state.lastFrame, 2);
    ASSERT_EQ(engine.Scene().pictureList.size(), 3u);
    EXPECT_EQ(state.contentWidth, 3);
    EXPECT_EQ(engine.Scene().items[0]->Name(), (folder / "c.bmp").string());
}

TEST(EngineMedia, ADamagedLastPictureWrapsTheSlideshowToItsStart) {
    PrivateRun run;
    TempFolder folder;
    WriteFile(folder / "a.bmp", SolidBmp(2, 2, 0x00FF0000));
    WriteFile(folder / "z.bmp", {'B', 'M'});
    HeadlessPlayer player(HeadlessPlayer::Options{}, run.Media());
    OpenOutcome opened = player.Open((folder / "z.bmp").string());
    ASSERT_TRUE(opened.opened);
    EXPECT_EQ(player.Engine().state.currentFrame, 0);
    EXPECT_EQ(player.Engine().state.lastFrame, 0);
    EXPECT_EQ(player.Engine().state.contentWidth, 2);

    TempFolder empty;
    WriteFile(empty / "only.bmp", {'B', 'M'});
    HeadlessPlayer none(HeadlessPlayer::Options{}, run.Media());
    OpenOutcome failed = none.Open((empty / "only.bmp").string());
    EXPECT_NE(failed.loadResult, 0);  // nothing left to show
    EXPECT_TRUE(none.Engine().Scene().pictureList.empty());
}

TEST(EngineMedia, ASoundRunsSixteenMillisecondsPerFrameAndFollowsItsStream) {
    PrivateRun run;
    TempFolder folder;
    WriteFile(folder / "tone.wav", SilentWav(10000));
    HeadlessPlayer player(HeadlessPlayer::Options{}, run.Media());
    OpenOutcome opened = player.Open((folder / "tone.wav").string());
    ASSERT_TRUE(opened.opened) << opened.loadResult << " " << opened.message;
    PlaybackEngine& engine = player.Engine();
    PlaybackState& state = engine.state;
    EXPECT_EQ(engine.MediaKind(), loader::MediaKind::Sound);
    EXPECT_DOUBLE_EQ(state.msPerFrame, 16.0);
    EXPECT_DOUBLE_EQ(state.speed, 60.0);
    EXPECT_FALSE(state.oneFramePerTick);
    EXPECT_EQ(state.firstFrame, 1);
    EXPECT_EQ(state.currentFrame, 1);
    EXPECT_EQ(state.lastFrame, 626);  // 10000 / 16 + 1
    // A sound has no picture: the canvas is 1 x 1.
    EXPECT_EQ(state.contentWidth, 1);
    EXPECT_EQ(state.contentHeight, 1);
    const loader::Scene& scene = engine.Scene();
    ASSERT_EQ(scene.tracks.size(), 1u);
    EXPECT_EQ(scene.tracks[0]->ScriptText(), loader::SingleMediaScript(626));
    EXPECT_NE(scene.tracks[0]->ScriptText().find("key(1,priority(626),play(0,0),show"),
              std::string::npos);

    // At 3.2 s into the stream the clock shows frame 3200 / 16 + 1.
    ASSERT_TRUE(scene.items[0]->Sound());
    scene.items[0]->Sound()->Seek(3200);
    EXPECT_EQ(scene.tracks[0]->MediaFrame(), 200);
    EXPECT_EQ(engine.Tick(nullptr, Viewport{}, true).status, TickStatus::Shown);
    EXPECT_EQ(state.currentFrame, 201);
}

TEST(EngineMedia, NothingIsLoadedForAnUnknownKind) {
    PrivateRun run;
    TempFolder folder;
    WriteFile(folder / "notes.txt", {'x'});
    HeadlessPlayer player(HeadlessPlayer::Options{}, run.Media());
    OpenOutcome opened = player.Open((folder / "notes.txt").string());
    EXPECT_FALSE(opened.opened);
    EXPECT_EQ(opened.loadResult, loader::load_result::kNothingToLoad);
    EXPECT_TRUE(opened.message.empty());
    EXPECT_EQ(player.Engine().MediaKind(), loader::MediaKind::None);

    // A .scr that is no screen saver of the authoring tool is refused before any load.
    WriteFile(folder / "other.scr", {'M', 'Z', 0, 0});
    OpenOutcome scr = player.Open((folder / "other.scr").string());
    EXPECT_FALSE(scr.opened);
    EXPECT_EQ(scr.message, "Quillonで作成された ｽｸﾘｰﾝ ｾｰﾊﾞ でないと開けません。");
}

}  // namespace
}  // namespace velmora::player

namespace velmora::player {
namespace {

using namespace velmora::testing_support;

TEST(EngineTargets, FullScreenShowsAWorkInItsModeAndPicturesAtTheScreenSize) {
    PrivateRun run;
    TempFolder folder;
    WriteWork(folder / "w.spv", RedPictureWork());

    HeadlessPlayer player(ModesFor(160, 120), run.Media());
    ASSERT_TRUE(player.Open((folder / "w.spv").string()).opened);
    PlaybackEngine& engine = player.Engine();
    engine.state.fullScreen = true;
    ASSERT_TRUE(engine.CreateTargets(800, 600).Ready());
    render::CSurface* front = player.Display().Front();
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->Width(), 160);  // a Work's own mode, without a back surface
    EXPECT_EQ(player.Display().Back(), nullptr);
    EXPECT_EQ(engine.Tick(nullptr, Viewport{0, 0, 800, 600, 1.0}, false).status, TickStatus::Shown);
    EXPECT_EQ(front->GetPixel(80, 60), 0x00FF0000u);
    EXPECT_EQ(front->GetPixel(2, 2), 0u);
    engine.state.fullScreen = false;
    ASSERT_TRUE(engine.CreateTargets(800, 600).Ready());  // back to a window
    EXPECT_FALSE(player.Display().IsFullScreen());
    EXPECT_TRUE(engine.Presenter().HasWindowTarget());

    WriteFile(folder / "p.bmp", SolidBmp(40, 20, 0x000000FF));
    ASSERT_TRUE(player.Open((folder / "p.bmp").string()).opened);
    engine.SetScreenSize(320, 200);
    engine.state.fullScreen = true;
    ASSERT_TRUE(engine.CreateTargets(300, 100).Ready());
    front = player.Display().Front();
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->Width(), 320);
    EXPECT_NE(player.Display().Back(), nullptr);
    EXPECT_EQ(engine.Tick(nullptr, Viewport{0, 0, 320, 200, 2.0}, false).status, TickStatus::Shown);
    // 80 x 40 at zoom 2, centred on 320 x 200: from (120, 80).
    EXPECT_EQ(front->GetPixel(120, 80), 0x000000FFu);
    EXPECT_EQ(front->GetPixel(199, 119), 0x000000FFu);
    EXPECT_EQ(front->GetPixel(119, 80), 0u);
    EXPECT_EQ(front->GetPixel(200, 119), 0u);
    engine.ReleaseTargets();
    EXPECT_FALSE(player.Display().IsFullScreen());
}

// What each kind of medium asks of the view and the full screen, and whether its tracks run with
// playback: a sound presents nothing; a Work takes its own mode without a back surface, pictures
// and movies the screen's size with one, a sound no screen at all; the tracks of Works, movies
// and sounds run while playing, the slideshow's picture does not (it has its own picture time).
TEST(EngineTargets, EachKindOfMediumGetsItsOwnFullScreenAndPlayState) {
    PrivateRun run;
    TempFolder folder;
    WriteWork(folder / "w.spv", RedPictureWork());
    WriteFile(folder / "p.bmp", SolidBmp(40, 20, 0x000000FF));
    WriteFile(folder / "tone.wav", SilentWav(2000));
    const std::filesystem::path movie =
        media::testing::Clip(media::testing::ClipFormats()[0], 160, 120, 2, false);

    struct Case {
        std::filesystem::path file;
        loader::MediaKind kind;
        bool fullScreen;
        int32_t screenWidth;  // the front surface's width when full screen
        bool backSurface;
        bool runningWhilePlaying;
        bool presents;
    };
    const Case cases[] = {
        {folder / "w.spv", loader::MediaKind::Work, true, 160, false, true, true},
        {folder / "p.bmp", loader::MediaKind::Picture, true, 320, true, false, true},
        {folder / "tone.wav", loader::MediaKind::Sound, false, 0, false, true, false},
        {movie, loader::MediaKind::Movie, true, 320, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        if (c.file.empty()) {
            GTEST_SKIP() << "ffmpeg cannot make the test clip";
        }
        HeadlessPlayer player(ModesFor(160, 120), run.Media());
        ASSERT_TRUE(player.SetView(200, 150, 1.0).Ready());
        ASSERT_TRUE(player.Open(c.file.string()).opened);
        PlaybackEngine& engine = player.Engine();
        ASSERT_EQ(engine.MediaKind(), c.kind);
        constexpr uint32_t kUntouched = 0x00ABCDEF;
        engine.Presenter().WindowBack()->FillColour(kUntouched);
        EXPECT_TRUE(engine.Tick(nullptr, Viewport{0, 0, 200, 150, 1.0}, false).Shown());
        EXPECT_EQ(engine.Presenter().WindowBack()->GetPixel(0, 0) != kUntouched, c.presents);

        engine.StartPlayback();
        ASSERT_FALSE(engine.Scene().tracks.empty());
        EXPECT_EQ(engine.Scene().tracks[0]->IsRunning(), c.runningWhilePlaying);

        engine.SetScreenSize(320, 200);
        engine.state.fullScreen = true;
        EXPECT_TRUE(engine.CreateTargets(300, 100).Ready());
        EXPECT_EQ(player.Display().IsFullScreen(), c.fullScreen);
        EXPECT_EQ(engine.Presenter().HasFullScreenTarget(), c.fullScreen);
        EXPECT_FALSE(engine.Presenter().HasWindowTarget());
        if (c.fullScreen) {
            ASSERT_NE(player.Display().Front(), nullptr);
            EXPECT_EQ(player.Display().Front()->Width(), c.screenWidth);
            EXPECT_EQ(player.Display().Back() != nullptr, c.backSurface);
        }
        EXPECT_TRUE(engine.Tick(nullptr, Viewport{.zoom = 1.0}, false).Shown());
        engine.StopPlayback();
        EXPECT_FALSE(engine.Scene().tracks[0]->IsRunning());
        engine.ReleaseTargets();
    }
}

TEST(EngineTargets, TheEndOfAPassWaitsForAStalledStreamOnlySoLong) {
    PrivateRun run;
    TempFolder folder;
    WriteFile(folder / "tone.wav", SilentWav(10000));
    HeadlessPlayer player(HeadlessPlayer::Options{}, run.Media());
    ASSERT_TRUE(player.Open((folder / "tone.wav").string()).opened);
    PlaybackEngine& engine = player.Engine();
    // The stream stands still at 3.2 s (frame 200 of 626): it would never reach its end.
    engine.Scene().items[0]->Sound()->Seek(3200);
    uint32_t before = player.Clock().TickCount();
    engine.FinishPass(true);
    // The wait ends after the rest of the stream's time and one second more, in 1 ms sleeps.
    EXPECT_EQ(player.Clock().TickCount() - before, (626u - 200u) * 16u + 1000u);
    EXPECT_EQ(engine.Scene().tracks[0]->EvaluatedFrame(), 0);  // the pass was finished
}

}  // namespace
}  // namespace velmora::player

namespace velmora::player {
namespace {

using namespace velmora::testing_support;

TEST(EngineMovie, AMovieRunsFromItsLengthAndEachFrameShowsItsOwnPosition) {
    PrivateRun run;
    std::filesystem::path clip =
        media::testing::Clip(media::testing::ClipFormats()[0], 160, 120, 10, true);
    if (clip.empty()) {
        GTEST_SKIP() << "ffmpeg cannot make the test clip";
    }
    HeadlessPlayer player(HeadlessPlayer::Options{}, run.Media());
    OpenOutcome opened = player.Open(clip.string());
    ASSERT_TRUE(opened.opened) << opened.message;
    PlaybackState& state = player.Engine().state;
    EXPECT_EQ(player.Engine().MediaKind(), loader::MediaKind::Movie);
    EXPECT_EQ(state.lastFrame, 626);  // 10000 ms / 16 + 1
    EXPECT_EQ(state.contentWidth, 160);
    EXPECT_EQ(state.contentHeight, 120);
    // Frame f plays from (f - 1) x 16 ms; the clip shows 25 pictures a second.
    for (int32_t frame : {1, 101, 251, 600}) {
        int result = 0;
        const render::CSurface* picture = player.StepTo(frame, result);
        ASSERT_NE(picture, nullptr) << frame << " result " << result;
        EXPECT_EQ(media::testing::FrameNumber(*picture), (frame - 1) * 16 / 40) << frame;
    }
}

}  // namespace
}  // namespace velmora::player
