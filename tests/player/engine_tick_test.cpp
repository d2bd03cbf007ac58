/*
 * Opens real media files in a headless player, takes away one thing a tick relies on, and checks
 * what the next tick reports and leaves on the view. The first test is a table of cases, each run
 * on its own player in a fixed order: set the view, open, start playback, fill the back surface,
 * damage, advance the clock, tick. The second test needs no player, as it only turns picture-step
 * codes into tick results and back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine_fixture.h"
#include "loader/load_media.h"

namespace velmora::player {
namespace {

using namespace velmora::testing_support;
namespace codes = loader::load_result;

// None of the test media paint this colour (they use red, blue and black), so a pixel that still
// holds it was not drawn over.
constexpr uint32_t kUntouched = 0x00ABCDEF;

// Each way a loaded medium can lose what a tick needs, the status the tick reports for it, and
// the code the tools print for that status. A frame that is not shown is not presented either:
// the view's back surface keeps what it held.
TEST(EngineTick, AMediumMissingWhatATickNeedsSaysWhatIsMissingAndPresentsNothing) {
    PrivateRun run;
    TempFolder folder;
    WriteWork(folder / "w.spv", RedPictureWork());
    WriteFile(folder / "tone.wav", SilentWav(2000));
    TempFolder pictures;
    WriteFile(pictures / "a.bmp", SolidBmp(2, 2, 0x00FF0000));
    WriteFile(pictures / "b.bmp", SolidBmp(3, 3, 0x000000FF));

    struct Case {
        const char* name;
        std::filesystem::path file;
        std::function<void(PlaybackEngine&)> damage;
        bool advance;
        TickResult expected;
        int32_t expectedCode;
    };
    const Case cases[] = {
        {"a Work without its background",
         folder / "w.spv",
         [](PlaybackEngine& e) { e.Scene().background.reset(); },
         false,
         {TickStatus::NothingToShow},
         codes::kNothingToLoad},
        {"a Work without its canvas",
         folder / "w.spv",
         [](PlaybackEngine& e) { e.Scene().canvas.reset(); },
         false,
         {TickStatus::NoCanvas},
         codes::kNoScreen},
        {"a sound without its track, on a timer tick",
         folder / "tone.wav",
         [](PlaybackEngine& e) { e.Scene().DeleteItemsAndTracks(); },
         true,
         {TickStatus::NothingToShow},
         codes::kNothingToLoad},
        {"a slideshow whose pictures are all gone",
         pictures / "a.bmp",
         [&pictures](PlaybackEngine&) {
             // The slideshow takes in both pictures of the folder, so a remaining b.bmp would give
             // the tick something to load.
             std::filesystem::remove(pictures / "a.bmp");
             std::filesystem::remove(pictures / "b.bmp");
         },
         true,
         {TickStatus::PictureFailed, codes::kNoScreen},
         codes::kNoScreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessPlayer player(ModesFor(160, 120), run.Media());
        // The view has to exist before the fill below, which writes to its back surface.
        ASSERT_TRUE(player.SetView(200, 150, 1.0).Ready());
        ASSERT_TRUE(player.Open(c.file.string()).opened);
        PlaybackEngine& engine = player.Engine();
        engine.StartPlayback();
        // Filling after Open and StartPlayback covers whatever they may have painted, which leaves
        // the tick as the only step checked.
        engine.Presenter().WindowBack()->FillColour(kUntouched);
        c.damage(engine);
        // Two seconds are two slideshow steps of 1000 ms, or 125 sound frames of 16 ms.
        player.Clock().Advance(2000);

        const TickResult result = engine.Tick(nullptr, Viewport{0, 0, 200, 150, 1.0}, c.advance);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(result.Code(), c.expectedCode);
        // This is the centre of the 200 x 150 view. A centred 160 x 120 canvas spans (20, 15) to
        // (179, 134), and even a centred 3 x 3 picture reaches this pixel.
        EXPECT_EQ(engine.Presenter().WindowBack()->GetPixel(100, 75), kUntouched);
    }
}

// The picture step's own codes: already shown, another picture loaded, or a reason none is left.
TEST(EngineTick, PictureStepCodesKeepTheirMeaningAndNumber) {
    struct Case {
        int32_t code;
        TickStatus status;
    };
    for (const Case& c : {Case{codes::kLoaded, TickStatus::Shown},
                          Case{codes::kContentReplaced, TickStatus::ContentReplaced},
                          Case{codes::kNoScreen, TickStatus::PictureFailed},
                          Case{codes::kNoCanvas, TickStatus::PictureFailed},
                          Case{codes::kObjectNotFound, TickStatus::PictureFailed}}) {
        const TickResult result = TickResult::FromPictureStep(c.code);
        EXPECT_EQ(result.status, c.status) << c.code;
        // Three codes share PictureFailed, so the status alone could not give the number back; the
        // result has to carry it.
        EXPECT_EQ(result.Code(), c.code);
    }
}

}  // namespace
}  // namespace velmora::player
