// A frame reached in one jump is the frame a step-through painting every frame gives: the frames
// passed over are evaluated (random movers, hide and show, effects, sequence origins, clocks)
// without being painted, and nothing that the painting of a frame leaves behind is missed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "busy_work.h"
#include "engine_fixture.h"

namespace velmora::player {
namespace {

using namespace velmora::testing_support;

constexpr int32_t kFrames = kBusyWorkFrames;
constexpr std::time_t kStartTime = 1700000000;

HeadlessPlayer::Options Options() {
    HeadlessPlayer::Options options = ModesFor(160, 120);
    options.seed = 5;
    options.time = kStartTime;
    return options;
}

class SkippedFrames : public ::testing::Test {
  protected:
    void SetUp() override { WriteWork(work_, BusyWork()); }

    // Every frame of the timeline, each painted, as playback shows them.
    std::vector<Frame> SteppedThrough(bool withView) {
        HeadlessPlayer player(Options(), run_.Media());
        EXPECT_TRUE(player.Open(work_.string()).opened);
        if (withView) {
            EXPECT_TRUE(player.SetView(200, 150, 1.0).Ready());
        }
        return StepThrough(player, kFrames);
    }

    Frame Jumped(int32_t frame, bool withView) {
        HeadlessPlayer player(Options(), run_.Media());
        EXPECT_TRUE(player.Open(work_.string()).opened);
        if (withView) {
            EXPECT_TRUE(player.SetView(200, 150, 1.0).Ready());
        }
        int result = 0;
        const render::CSurface* picture = player.StepTo(frame, result);
        EXPECT_NE(picture, nullptr) << frame << " result " << result;
        return picture ? PixelsOf(*picture) : Frame{};
    }

    PrivateRun run_;
    TempFolder folder_;
    std::filesystem::path work_ = folder_ / "busy.spv";
};

TEST_F(SkippedFrames, AFrameReachedInOneJumpIsTheSteppedThroughOne) {
    for (bool withView : {false, true}) {
        const std::vector<Frame> stepped = SteppedThrough(withView);
        ASSERT_EQ(stepped.size(), static_cast<size_t>(kFrames));
        // The movers change the picture from frame to frame: equal jumps are not empty ones.
        EXPECT_NE(stepped[9], stepped[10]);
        // Frames inside effects, after the movers' hide and show, across the sequence's hide.
        for (int32_t frame : {2, 10, 22, 25, 28, 36, 47, kFrames}) {
            EXPECT_EQ(Jumped(frame, withView), stepped[static_cast<size_t>(frame - 1)])
                << "frame " << frame << (withView ? " through a view" : "");
        }
    }
}

TEST_F(SkippedFrames, AFramePastTheTimelineShowsTheLastOne) {
    const std::vector<Frame> stepped = SteppedThrough(false);
    // The clock starts a new pass after the last frame, so this frame is never reached: asking
    // for it must end, with the last frame.
    EXPECT_EQ(Jumped(kFrames + 15, false), stepped.back());
}

}  // namespace
}  // namespace velmora::player
