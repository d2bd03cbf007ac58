#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "loader/media_file_loaders.h"

namespace velmora::player {
namespace {

using namespace velmora::testing_support;
using loader::load_result::kContentReplaced;

// A WAV file of `ms` milliseconds of silence: 8000 Hz, 16-bit mono.
std::vector<uint8_t> SilentWav(int ms) {
    uint32_t samples = static_cast<uint32_t>(ms) * 8;
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    put(36 + samples * 2, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(8000, 4);
    put(16000, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(samples * 2, 4);
    out.resize(out.size() + samples * 2, 0);
    return out;
}

TEST(EngineMedia, SlideshowStartsAtTheOpenedPictureDropsDamagedOnesAndWraps) {
    PrivateRun run;
    TempFolder folder;
    WriteFile(folder / "a.bmp", SolidBmp(2, 2, 0x00FF0000));
    WriteFile(folder / "b.bmp", {'B', 'M', 0, 0});  // damaged
    WriteFile(folder / "c.bmp", SolidBmp(3, 3, 0x000000FF));
    WriteFile(folder / "d.bmp", SolidBmp(4, 4, 0x0000FF00));
    WriteFile(folder / "notes.txt", {'x'});

    HeadlessPlayer player(HeadlessPlayer::Options{});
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
    EXPECT_EQ(engine.Tick(nullptr, 0, 0, 0, 0, 1.0, true), kContentReplaced);
    EXPECT_EQ(state.currentFrame, 3);
    EXPECT_EQ(engine.Tick(nullptr, 0, 0, 0, 0, 1.0, false), 0);  // already loaded
    EXPECT_EQ(engine.Tick(nullptr, 0, 0, 0, 0, 1.0, true), kContentReplaced);
    EXPECT_EQ(state.currentFrame, 0);
    EXPECT_EQ(state.contentWidth, 2);
    EXPECT_FALSE(state.endReached);

    // b is damaged: it leaves the list and c is shown in its place, at the same index.
    EXPECT_EQ(engine.Tick(nullptr, 0, 0, 0, 0, 1.0, true), kContentReplaced);
    EXPECT_EQ(state.currentFrame, 1);
    EXPECT_EQ(state.lastFrame, 2);
    ASSERT_EQ(engine.Scene().pictureList.size(), 3u);
    EXPECT_EQ(state.contentWidth, 3);
    EXPECT_EQ(engine.Scene().items[0]->name, (folder / "c.bmp").string());
}

TEST(EngineMedia, ADamagedLastPictureWrapsTheSlideshowToItsStart) {
    PrivateRun run;
    TempFolder folder;
    WriteFile(folder / "a.bmp", SolidBmp(2, 2, 0x00FF0000));
    WriteFile(folder / "z.bmp", {'B', 'M'});
    HeadlessPlayer player(HeadlessPlayer::Options{});
    OpenOutcome opened = player.Open((folder / "z.bmp").string());
    ASSERT_TRUE(opened.opened);
    EXPECT_EQ(player.Engine().state.currentFrame, 0);
    EXPECT_EQ(player.Engine().state.lastFrame, 0);
    EXPECT_EQ(player.Engine().state.contentWidth, 2);

    TempFolder empty;
    WriteFile(empty / "only.bmp", {'B', 'M'});
    HeadlessPlayer none(HeadlessPlayer::Options{});
    OpenOutcome failed = none.Open((empty / "only.bmp").string());
    EXPECT_NE(failed.loadResult, 0);  // nothing left to show
    EXPECT_TRUE(none.Engine().Scene().pictureList.empty());
}

TEST(EngineMedia, ASoundRunsSixteenMillisecondsPerFrameAndFollowsItsStream) {
    PrivateRun run;
    TempFolder folder;
    WriteFile(folder / "tone.wav", SilentWav(10000));
    HeadlessPlayer player(HeadlessPlayer::Options{});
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
    EXPECT_EQ(scene.tracks[0]->scriptText, loader::SingleMediaScript(626));
    EXPECT_NE(scene.tracks[0]->scriptText.find("key(1,priority(626),play(0,0),show"),
              std::string::npos);

    // At 3.2 s into the stream the clock shows frame 3200 / 16 + 1.
    ASSERT_TRUE(scene.items[0]->sound);
    scene.items[0]->sound->Seek(3200);
    EXPECT_EQ(scene.tracks[0]->MediaFrame(), 200);
    EXPECT_EQ(engine.Tick(nullptr, 0, 0, 0, 0, 1.0, true), 0);
    EXPECT_EQ(state.currentFrame, 201);
}

TEST(EngineMedia, NothingIsLoadedForAnUnknownKind) {
    PrivateRun run;
    TempFolder folder;
    WriteFile(folder / "notes.txt", {'x'});
    HeadlessPlayer player(HeadlessPlayer::Options{});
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
