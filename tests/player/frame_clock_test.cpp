#include "player/frame_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::player {
namespace {

PlaybackState TimedState(double msPerFrame, int32_t lastFrame) {
    PlaybackState state;
    state.msPerFrame = msPerFrame;
    state.firstFrame = 1;
    state.lastFrame = lastFrame;
    return state;
}

TEST(FrameClock, LateTicksCarryTheFractionInsteadOfDrifting) {
    PlaybackState state = TimedState(33.3, 1000);
    int32_t frame = 1;
    uint32_t now = 5000;
    std::vector<int32_t> steps;
    for (int tick = 0; tick < 7; ++tick) {
        int32_t before = frame;
        ClockStep step = AdvanceFrameClock(state, frame, now);
        EXPECT_FALSE(step.passFinished);
        frame = step.frame;
        steps.push_back(frame - before);
        EXPECT_GE(state.fraction, 0.0);
        EXPECT_LT(state.fraction, 1.0);
        EXPECT_EQ(state.lastTick, now);
        now += 50;
    }
    // The first tick after Play only starts the clock.
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(frame, 10);  // 300 ms at 33.3 ms: 9 frames, nothing lost
}

TEST(FrameClock, PassingTheEndStartsAgainWithoutCarryingSkippedFrames) {
    struct Case {
        bool loop;
        bool oneFramePerTick;
        int32_t frame;
        int32_t expectedFrame;
        bool finished;
        bool endReached;
    } cases[] = {
        {true, false, 39, 1, true, false},    // 39 + 10 = 49 > 40: back to 1, not 9
        {false, false, 39, 1, true, true},    // the same without loop ends playback
        {true, false, 30, 40, false, false},  // landing exactly on the last frame is no wrap
        {true, true, 40, 1, true, false},     // one frame per tick past the end
        {false, true, 12, 13, false, false},
    };
    for (const Case& c : cases) {
        PlaybackState state = TimedState(10.0, 40);
        state.loop = c.loop;
        state.oneFramePerTick = c.oneFramePerTick;
        state.lastTick = 1000;
        ClockStep step = AdvanceFrameClock(state, c.frame, 1100);
        EXPECT_EQ(step.frame, c.expectedFrame) << c.frame << " loop " << c.loop;
        EXPECT_EQ(step.passFinished, c.finished) << c.frame;
        EXPECT_EQ(step.waitForMedia, c.finished) << c.frame;
        EXPECT_EQ(state.endReached, c.endReached) << c.frame;
    }
}

TEST(FrameClock, SlideshowWrapsToItsFirstPicture) {
    PlaybackState state = TimedState(1000.0, 4);
    state.firstFrame = 0;
    state.oneFramePerTick = true;
    ClockStep step = AdvanceFrameClock(state, 4, 123);
    EXPECT_EQ(step.frame, 0);
    EXPECT_TRUE(step.passFinished);
    EXPECT_EQ(state.lastTick, 0u);  // no time is measured in this mode
}

TEST(FrameClock, ElapsedTimeSurvivesTheCounterWrapping) {
    PlaybackState state = TimedState(16.0, 1000);
    state.lastTick = 0xFFFFFFF0u;
    ClockStep step = AdvanceFrameClock(state, 5, 0x20u);  // 48 ms later
    EXPECT_EQ(step.frame, 8);
    EXPECT_EQ(state.lastTick, 0x20u);
}

TEST(FrameClock, HugeJumpsAndUntimedStatesStayInRange) {
    PlaybackState state = TimedState(1e-9, 100);
    state.lastTick = 1;
    ClockStep step = AdvanceFrameClock(state, 50, 0xFFFFFFFFu);
    EXPECT_EQ(step.frame, 1);
    EXPECT_TRUE(step.passFinished);
    EXPECT_GE(state.fraction, 0.0);
    EXPECT_LT(state.fraction, 1.0);

    // Before a loader set a frame time the clock cannot divide by it; it steps one frame.
    PlaybackState untimed;
    untimed.currentFrame = 3;
    EXPECT_EQ(AdvanceFrameClock(untimed, 3, 500).frame, 4);
}

}  // namespace
}  // namespace velmora::player
