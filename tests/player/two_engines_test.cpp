// Two engines in one process, each with a Work of random movers and its own seed: stepping them
// frame by frame in turns gives each the frames it gives when it plays alone, so neither draws
// from the other's random sequence.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine_fixture.h"

namespace velmora::player {
namespace {

using namespace velmora::testing_support;

// Serves both as the length given to the Work and as the number of frames stepped and compared, so
// the two stay in agreement.
constexpr int32_t kFrames = 12;

package::WorkContent WanderingBallsWork() {
    package::WorkContent work;
    work.environment = {{Environment(kFrames, 160, 120, "10")}};
    package::RandomMotion motion;
    motion.type = 0;  // wandering: a new random leg every one to three frames
    // Speed and leg time each span a range, which leaves the random sequence something to decide;
    // without that, different seeds could give equal frames.
    motion.speedMin = 200;
    motion.speedMax = 600;
    motion.legTimeMin = 100;
    motion.legTimeMax = 300;
    motion.items = 8;
    work.objects = {{ColourBackground(0, 0x00402010),
                     Picture(1, "balls", 6, 6, 0x0000FF00, package::RandomMotionSettings(motion)),
                     // Translucent over the moving balls.
                     Picture(2, "glass", 30, 20, 0x000000FF)}};
    package::KeyCommands glass;
    glass.frame = 0;
    glass.show = true;
    glass.move = {10, 10};
    // At half opacity the glass mixes with what lies beneath it, so a ball passing under it alters
    // those pixels as well.
    glass.opacity = 0.5;
    work.world = {{{0, "balls", "balls", "", ShowAt(0, 0, 0) + ShowAt(1, 0, 0), {}},
                   {1, "glass", "glass", "", package::VisualKeyLine(glass), {}}}};
    return work;
}

using Frame = std::vector<uint32_t>;

// Copies the picture row by row into a vector, so the pixels outlast later steps of the engine and
// whole frames compare with ==.
Frame PixelsOf(const render::CSurface& picture) {
    Frame pixels;
    for (int32_t y = 0; y < picture.Height(); ++y) {
        for (int32_t x = 0; x < picture.Width(); ++x) {
            pixels.push_back(picture.GetPixel(x, y));
        }
    }
    return pixels;
}

HeadlessPlayer::Options Seeded(uint32_t seed) {
    HeadlessPlayer::Options options = ModesFor(160, 120);
    options.seed = seed;
    return options;
}

// Records the reference run: frame f ends up at index f - 1. The checks are EXPECT because a fatal
// ASSERT cannot be used in a function that returns a value.
std::vector<Frame> PlayAlone(const std::filesystem::path& work, uint32_t seed) {
    HeadlessPlayer player(Seeded(seed));
    EXPECT_TRUE(player.Open(work.string()).opened);
    std::vector<Frame> frames;
    for (int32_t f = 1; f <= kFrames; ++f) {
        int result = 0;
        const render::CSurface* picture = player.StepTo(f, result);
        EXPECT_NE(picture, nullptr) << f << " result " << result;
        // A missing picture still adds an empty frame, which keeps later frames at their right
        // index.
        frames.push_back(picture ? PixelsOf(*picture) : Frame{});
    }
    return frames;
}

TEST(TwoEngines, PlayingSideBySideChangesNeitherOnesFrames) {
    PrivateRun run;
    TempFolder folder;
    const std::filesystem::path work = folder / "balls.spv";
    WriteWork(work, WanderingBallsWork());

    const std::vector<Frame> aloneA = PlayAlone(work, 7);
    const std::vector<Frame> aloneB = PlayAlone(work, 8);
    ASSERT_EQ(aloneA.size(), static_cast<size_t>(kFrames));
    // Without this difference the comparison below would prove little: engines that ignored their
    // seeds would pass it too.
    EXPECT_NE(aloneA, aloneB) << "the seed does not reach the movers";

    HeadlessPlayer a(Seeded(7));
    HeadlessPlayer b(Seeded(8));
    // Both engines are open before either one steps, so a seed held in common would already have
    // been overwritten by the second player.
    ASSERT_TRUE(a.Open(work.string()).opened);
    ASSERT_TRUE(b.Open(work.string()).opened);
    for (int32_t f = 1; f <= kFrames; ++f) {
        int result = 0;
        const render::CSurface* pictureA = a.StepTo(f, result);
        ASSERT_NE(pictureA, nullptr) << f << " result " << result;
        // The pixels of A are taken before B steps. The turns run A1, B1, A2, B2, so with a shared
        // sequence B's draws would shift what A gets from its next step on.
        const Frame framesA = PixelsOf(*pictureA);
        const render::CSurface* pictureB = b.StepTo(f, result);
        ASSERT_NE(pictureB, nullptr) << f << " result " << result;
        EXPECT_EQ(framesA, aloneA[static_cast<size_t>(f - 1)]) << "frame " << f << " of A";
        EXPECT_EQ(PixelsOf(*pictureB), aloneB[static_cast<size_t>(f - 1)])
            << "frame " << f << " of B";
    }
}

}  // namespace
}  // namespace velmora::player
