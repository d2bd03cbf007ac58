/*
 * Checks a movie's sound, clock and picture against each other. The clip's sound is a ramp, so the
 * value of a sample tells the position it was taken from, and the number read back from a drawn
 * picture tells which 40 ms frame is shown. A movie with sound advances as Listen pumps the
 * output, which makes its times exact; the last two tests cover movies without an audio stream,
 * whose time runs on by itself.
 */
#include <gtest/gtest.h>

#include "media/media_services.h"
#include "media/movie.h"
#include "media_fixtures.h"

namespace velmora::media {
namespace {

using testing::Peak;

// The clip's sound rises by 0.8 over its 4 s: 0.2 per second of position.
constexpr double kRampPerMs = 0.8 / 4000;

class MovieSound : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto path = testing::Clip(testing::ClipFormats()[0]);  // MJPEG with PCM sound
        ASSERT_FALSE(path.empty());
        ASSERT_EQ(movie.OpenFile(path), 0);
        // Without an audio stream the tests for silence would pass without testing anything.
        ASSERT_NE(movie.audio, nullptr);
    }
    // Returns the number of the frame really drawn, which for a running movie need not be the one
    // at `position`.
    int Draw(std::int32_t position) {
        render::CSurface target;
        target.CreateBlank(movie.Width(), movie.Height(), 32);
        const render::Rect all{0, 0, movie.Width(), movie.Height()};
        movie.DrawFrame(target, all, all, false, position, 1.0f, 0, 0);
        return testing::FrameNumber(target);
    }
    // Must stay above the movie, which is built from its services and has to be destroyed before
    // the output goes.
    testing::WavListener listener;
    CMovie movie{listener.services};
};

TEST_F(MovieSound, AStoppedMovieIsSilentEvenWhenDrawn) {
    EXPECT_EQ(Peak(listener.Listen(100), 0), 0.0f);
    EXPECT_EQ(Draw(2000), 50);  // a seek and draw while stopped starts no sound
    EXPECT_EQ(Peak(listener.Listen(100), 0), 0.0f);
    movie.SetVolumeBalance(0, 0);  // stored for the next Play, not heard now
    EXPECT_EQ(Peak(listener.Listen(100), 0), 0.0f);
}

TEST_F(MovieSound, PlayStartsSoundAndPictureAtThePosition) {
    movie.Play(1000, 0, 0);
    EXPECT_TRUE(movie.IsRunning());
    const auto heard = listener.Listen(500);
    EXPECT_NEAR(heard[0], 1000 * kRampPerMs, 0.001);
    EXPECT_NEAR(heard[1], 1000 * kRampPerMs, 0.001);
    // While running the picture follows the sound's clock, whatever position is asked for.
    EXPECT_EQ(movie.CurrentTime(), 1500);
    // Position 10 lies in frame 0, while the clock at 1500 gives 1500 / 40 = 37, so the result
    // tells which of the two was followed.
    EXPECT_EQ(Draw(10), 1500 / 40);
    listener.Listen(400);
    EXPECT_EQ(Draw(20), 1900 / 40);
    EXPECT_EQ(Draw(20), 1900 / 40);  // same position: the frame is not fetched again
}

TEST_F(MovieSound, VolumeAndBalanceAreHeard) {
    struct Case {
        int volume, balance;
        float left, right;
    };
    // Volume and balance are in hundredths of a decibel: -2000 is -20 dB, a factor of 0.1, so the
    // sample at 2000 ms falls from 0.4 to 0.04. A balance at either extreme silences the opposite
    // channel.
    const Case cases[] = {
        {-10000, 0, 0, 0}, {0, -10000, 1, 0}, {0, 10000, 0, 1}, {-2000, 0, 0.1f, 0.1f}};
    for (const Case& c : cases) {
        // Stopped first so that Play starts at 2000 again; the looping test shows a Play before
        // the end being ignored.
        movie.StopAt(0);
        movie.Play(2000, c.volume, c.balance);
        const auto heard = listener.Listen(10);
        EXPECT_NEAR(heard[0], 2000 * kRampPerMs * c.left, 0.002) << c.volume << "/" << c.balance;
        EXPECT_NEAR(heard[1], 2000 * kRampPerMs * c.right, 0.002) << c.volume << "/" << c.balance;
    }
    // A running movie hears a change at once.
    movie.SetVolumeBalance(0, 0);
    EXPECT_NEAR(listener.Listen(10)[1], 2020 * kRampPerMs, 0.002);
}

TEST_F(MovieSound, StopAtSilencesAndShowsThePosition) {
    movie.Play(0, 0, 0);
    listener.Listen(300);
    // Far from the 300 ms already played, so frame 3000 / 40 = 75 can only come from the position
    // given here.
    movie.StopAt(3000);
    EXPECT_FALSE(movie.IsRunning());
    EXPECT_EQ(movie.lastShown, 3000);
    EXPECT_EQ(testing::FrameNumber(movie.frameSurface), 75);
    EXPECT_EQ(Peak(listener.Listen(200), 0), 0.0f);
    // The next Play starts from its own position.
    movie.Play(500, 0, 0);
    EXPECT_NEAR(listener.Listen(10)[0], 500 * kRampPerMs, 0.001);
}

TEST_F(MovieSound, SeekWhileStoppedShowsThatFrame) {
    movie.Seek(2440);
    EXPECT_EQ(movie.lastShown, 2440);
    EXPECT_EQ(testing::FrameNumber(movie.frameSurface), 61);
    EXPECT_EQ(Draw(2440), 61);
    // A seek past the end is held at the length itself.
    movie.Seek(999999);
    EXPECT_EQ(movie.lastShown, movie.Length());
}

TEST_F(MovieSound, LoopingRestartsAtTheEnd) {
    movie.SetLoop(true);
    movie.Play(0, 0, 0);
    listener.Listen(2000);
    movie.Play(100, 0, 0);  // not at the end yet: nothing happens
    EXPECT_NEAR(listener.Listen(10)[0], 2000 * kRampPerMs, 0.001);
    // 2000 + 10 + 2100 = 4110 ms are now played, past the clip's 4 s. The clock does not wrap by
    // itself: the loop restarts with the next Play.
    listener.Listen(2100);
    EXPECT_GE(movie.CurrentTime(), movie.Length());
    movie.Play(100, 0, 0);  // at the end: back to 100
    EXPECT_NEAR(listener.Listen(10)[0], 100 * kRampPerMs, 0.001);
    EXPECT_EQ(Draw(7), 110 / 40);
}

TEST(MovieWithoutSound, PlaysOnTheWallClock) {
    const auto path = testing::Clip(testing::ClipFormats()[1], 160, 120, 4, false);
    ASSERT_FALSE(path.empty());
    testing::WavListener listener;
    CMovie movie(listener.services);
    ASSERT_EQ(movie.OpenFile(path), 0);
    EXPECT_EQ(movie.audio, nullptr);
    movie.Play(1000, 0, 0);
    EXPECT_EQ(Peak(listener.Listen(50), 0), 0.0f);
    // Read once so that both limits judge the same moment. Real time passes here, not pumped time,
    // hence a range with two seconds to spare for a slow machine.
    const int now = movie.CurrentTime();
    EXPECT_GE(now, 1000);
    EXPECT_LT(now, 3000);
}

TEST(MovieWithoutAMixer, OpensAndPlaysSilently) {
    const auto path = testing::Clip(testing::ClipFormats()[0]);
    ASSERT_FALSE(path.empty());
    testing::WavListener listener;
    MediaServices noMixer = listener.services;
    // Changes a copy of the services; the clip has sound, but without a mixer no stream is made
    // for it.
    noMixer.devices.mixerCount = 0;
    CMovie movie(noMixer);
    ASSERT_EQ(movie.OpenFile(path), 0);
    EXPECT_EQ(movie.audio, nullptr);
    EXPECT_EQ(listener.output->Mixer().StreamCount(), 0u);
    movie.Play(1000, 0, 0);
    EXPECT_EQ(testing::Peak(listener.Listen(100), 0), 0.0f);
    EXPECT_GE(movie.CurrentTime(), 1000);
}

}  // namespace
}  // namespace velmora::media
