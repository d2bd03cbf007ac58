// A scene step decides what its movies and sounds do from the key scripts alone: a run without a
// canvas (nothing to draw on) starts, moves and stops them at the frames a drawn run does.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine_fixture.h"

namespace velmora::player {
namespace {

using namespace velmora::testing_support;

constexpr int32_t kPlayFrame = 5;
constexpr int32_t kStopFrame = 15;
constexpr int32_t kLastStep = 20;

// A Work whose only object is a sound of `soundMs` that plays from one key and stops at another.
package::WorkContent SoundWork(int soundMs) {
    package::KeyCommands play, stop;
    play.frame = kPlayFrame;
    play.media = package::KeyCommands::Media::Play;
    stop.frame = kStopFrame;
    stop.media = package::KeyCommands::Media::Stop;
    const std::string script = package::SoundKeyLine(package::KeyCommands{}) +
                               package::SoundKeyLine(play) + package::SoundKeyLine(stop);
    package::WorkContent work;
    work.environment = {{Environment(30, 160, 120, "10")}};
    work.objects = {{ColourBackground(0, 0), {1, "s", SilentWav(soundMs), "wav", ""}}};
    work.world = {{{0, "e", "s", "", script, {}}}};
    return work;
}

struct SoundAtFrame {
    bool running;
    int32_t position;
    bool operator==(const SoundAtFrame&) const = default;
    friend void PrintTo(const SoundAtFrame& s, std::ostream* out) {
        *out << (s.running ? "running at " : "stopped at ") << s.position;
    }
};

// Steps the playing Work through frames 1 to kLastStep and notes its sound after each step.
std::vector<SoundAtFrame> PlayThrough(const PrivateRun& run, const std::filesystem::path& work,
                                      bool withCanvas, double& msPerFrame) {
    HeadlessPlayer player(ModesFor(160, 120), run.Media());
    EXPECT_TRUE(player.Open(work.string()).opened);
    PlaybackEngine& engine = player.Engine();
    engine.StartPlayback();
    if (!withCanvas)
        engine.Scene().canvas.reset();
    msPerFrame = engine.state.msPerFrame;
    const scene::CSceneObject* object = engine.Scene().FindItem("s");
    const media::CSound* sound = object ? object->Sound() : nullptr;
    EXPECT_TRUE(sound && sound->IsOpen());
    std::vector<SoundAtFrame> seen;
    for (int32_t frame = 1; frame <= kLastStep && sound; ++frame) {
        engine.state.currentFrame = frame;
        const TickResult step = engine.StepScene(false);
        EXPECT_EQ(step.status, withCanvas ? TickStatus::Shown : TickStatus::NoCanvas) << frame;
        seen.push_back({sound->running, sound->position});
    }
    return seen;
}

TEST(EngineFrameSteps, ASoundStartsAndStopsAtTheSameFramesWithAndWithoutACanvas) {
    PrivateRun run;
    TempFolder folder;
    const int soundMs = 5000;
    WriteWork(folder / "sound.spv", SoundWork(soundMs));

    double msPerFrame = 0;
    const std::vector<SoundAtFrame> drawn =
        PlayThrough(run, folder / "sound.spv", true, msPerFrame);
    const std::vector<SoundAtFrame> headless =
        PlayThrough(run, folder / "sound.spv", false, msPerFrame);
    ASSERT_GT(msPerFrame, 0);
    // The sound must not end by itself before the stop key.
    ASSERT_GT(soundMs, (kStopFrame - kPlayFrame) * msPerFrame);

    // Playing from the play key, each frame at its time since that key; from the stop key on,
    // stopped at the time of the frame after the stop key.
    std::vector<SoundAtFrame> expected;
    for (int32_t frame = 1; frame <= kLastStep; ++frame) {
        if (frame < kPlayFrame) {
            expected.push_back({false, 0});
        } else if (frame < kStopFrame) {
            expected.push_back(
                {true, static_cast<int32_t>(std::trunc((frame - kPlayFrame) * msPerFrame))});
        } else {
            expected.push_back(
                {false, static_cast<int32_t>(std::trunc((kStopFrame + 1) * msPerFrame))});
        }
    }
    ASSERT_EQ(drawn.size(), expected.size());
    ASSERT_EQ(headless.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const int32_t frame = static_cast<int32_t>(i) + 1;
        EXPECT_EQ(drawn[i], expected[i]) << "with a canvas, frame " << frame;
        EXPECT_EQ(headless[i], expected[i]) << "without a canvas, frame " << frame;
    }
}

}  // namespace
}  // namespace velmora::player
