// Two engines in one process share nothing. With a Work of random movers and a seed each,
// stepping them frame by frame in turns gives each the frames it gives when it plays alone, so
// neither draws from the other's random sequence. With an audio output each, each output hears
// its own Work's sound and nothing else, and the volume of one changes nothing of the other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "media/media_services.h"
#include "platform/audio_output.h"
#include "platform/capture_audio_sink.h"
#include "platform/mixer_device.h"
#include "platform/wav_header.h"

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

HeadlessPlayer::Options Seeded(uint32_t seed) {
    HeadlessPlayer::Options options = ModesFor(160, 120);
    options.seed = seed;
    return options;
}

std::vector<Frame> PlayAlone(const PrivateRun& run, const std::filesystem::path& work,
                             uint32_t seed) {
    HeadlessPlayer player(Seeded(seed), run.Media());
    EXPECT_TRUE(player.Open(work.string()).opened);
    return StepThrough(player, kFrames);
}

TEST(TwoEngines, PlayingSideBySideChangesNeitherOnesFrames) {
    PrivateRun run;
    TempFolder folder;
    const std::filesystem::path work = folder / "balls.spv";
    WriteWork(work, WanderingBallsWork());

    const std::vector<Frame> aloneA = PlayAlone(run, work, 7);
    const std::vector<Frame> aloneB = PlayAlone(run, work, 8);
    ASSERT_EQ(aloneA.size(), static_cast<size_t>(kFrames));
    EXPECT_NE(aloneA, aloneB) << "the seed does not reach the movers";

    HeadlessPlayer a(Seeded(7), run.Media());
    HeadlessPlayer b(Seeded(8), run.Media());
    ASSERT_TRUE(a.Open(work.string()).opened);
    ASSERT_TRUE(b.Open(work.string()).opened);
    for (int32_t f = 1; f <= kFrames; ++f) {
        int result = 0;
        const render::CSurface* pictureA = a.StepTo(f, result);
        ASSERT_NE(pictureA, nullptr) << f << " result " << result;
        const Frame framesA = PixelsOf(*pictureA);
        const render::CSurface* pictureB = b.StepTo(f, result);
        ASSERT_NE(pictureB, nullptr) << f << " result " << result;
        EXPECT_EQ(framesA, aloneA[static_cast<size_t>(f - 1)]) << "frame " << f << " of A";
        EXPECT_EQ(PixelsOf(*pictureB), aloneB[static_cast<size_t>(f - 1)])
            << "frame " << f << " of B";
    }
}

constexpr uint32_t kRate = 48000;           // the outputs' rate: the sounds are not resampled
constexpr std::size_t kBlock = kRate / 10;  // what is listened to at a time: 100 ms

// The two sounds: a 500 Hz square wave and a 750 Hz sawtooth, the same on both channels.
int16_t Square(std::size_t i) {
    return (i % 96) < 48 ? 12000 : -12000;
}
int16_t Saw(std::size_t i) {
    return static_cast<int16_t>(static_cast<int32_t>(i % 64) * 400 - 12800);
}

// One second of a 16-bit stereo WAV whose sample i is `wave(i)`.
package::Bytes StereoWav(int16_t (*wave)(std::size_t)) {
    const auto header = platform::WavHeader({platform::kWavPcm, 2, kRate, 16}, kRate * 4);
    package::Bytes wav(header.begin(), header.end());
    for (std::size_t i = 0; i < kRate; ++i) {
        const auto value = static_cast<uint16_t>(wave(i));
        for (int channel = 0; channel < 2; ++channel) {
            wav.push_back(static_cast<uint8_t>(value));
            wav.push_back(static_cast<uint8_t>(value >> 8));
        }
    }
    return wav;
}

struct Tone {
    int16_t (*wave)(std::size_t);
    int32_t volume;  // from frame 1, when it starts
    int32_t balance;
    int32_t laterVolume;  // from frame 3
};

// A Work whose one sound plays from frame 1 at the tone's volume and balance.
package::WorkContent ToneWork(const Tone& tone) {
    package::WorkContent work;
    work.environment = {{Environment(20, 160, 120, "10")}};
    work.objects = {{ColourBackground(0, 0), {1, "tone", StereoWav(tone.wave), "wav", ""}}};
    package::KeyCommands start;
    package::KeyCommands play;
    play.frame = 1;
    play.media = package::KeyCommands::Media::Play;
    play.volume = tone.volume;
    play.balance = tone.balance;
    package::KeyCommands later;
    later.frame = 3;
    later.volume = tone.laterVolume;
    const std::string script =
        package::SoundKeyLine(start) + package::SoundKeyLine(play) + package::SoundKeyLine(later);
    work.world = {{{0, "s", "tone", "", script, {}}}};
    return work;
}

// The volume law of the streams: hundredths of a decibel; the channel away from the balance is
// attenuated by the balance's magnitude as well.
double Gain(int32_t hundredthsOfDecibel) {
    return std::pow(10.0, hundredthsOfDecibel / 2000.0);
}
double LeftGain(int32_t volume, int32_t balance) {
    return Gain(volume) * (balance > 0 ? Gain(-balance) : 1.0);
}
double RightGain(int32_t volume, int32_t balance) {
    return Gain(volume) * (balance < 0 ? Gain(balance) : 1.0);
}

// An audio output of its own whose mix is captured when it is pumped.
class Listener {
  public:
    explicit Listener(std::unique_ptr<platform::CaptureAudioSink> sink)
        : capture_(sink.get()), media_(std::make_unique<platform::AudioOutput>(std::move(sink))) {}
    const media::MediaServices& Media() const { return media_.services; }
    platform::AudioOutput& Output() { return *media_.output; }
    std::vector<float> Listen() {
        media_.output->Pump(kBlock);
        return capture_->Take();
    }

  private:
    platform::CaptureAudioSink* capture_;
    media::OwnedMediaServices media_;
};

// Compares a block heard with the tone from its sample `from` on at the given gains.
void ExpectHeard(const std::vector<float>& heard, const Tone& tone, std::size_t from, double left,
                 double right, const std::string& what) {
    ASSERT_EQ(heard.size(), 2 * kBlock) << what;
    std::size_t wrong = 0;
    std::string first;
    for (std::size_t i = 0; i < kBlock; ++i) {
        const double level = tone.wave(from + i) / 32768.0;
        const double expected[2] = {level * left, level * right};
        for (std::size_t channel = 0; channel < 2; ++channel) {
            const float got = heard[2 * i + channel];
            if (std::fabs(got - expected[channel]) > 1e-5) {
                if (wrong++ == 0) {
                    first = "sample " + std::to_string(i) + " channel " + std::to_string(channel) +
                            ": " + std::to_string(got) + " instead of " +
                            std::to_string(expected[channel]);
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0u) << what << ", first " << first;
}

TEST(TwoEngines, EachOutputHearsItsOwnWorkAndItsOwnVolumeOnly) {
    PrivateRun run;
    TempFolder folder;
    const Tone toneA{Square, -600, 0, -2000};
    const Tone toneB{Saw, -300, 1200, -300};
    WriteWork(folder / "a.spv", ToneWork(toneA));
    WriteWork(folder / "b.spv", ToneWork(toneB));

    Listener listenerA(std::make_unique<platform::CaptureAudioSink>(kRate, true, "A"));
    Listener listenerB(std::make_unique<platform::CaptureAudioSink>(kRate, true, "B"));
    HeadlessPlayer::Options options = ModesFor(160, 120);
    options.playMedia = true;
    HeadlessPlayer a(options, listenerA.Media());
    HeadlessPlayer b(options, listenerB.Media());
    ASSERT_TRUE(a.Open((folder / "a.spv").string()).opened);
    ASSERT_TRUE(b.Open((folder / "b.spv").string()).opened);
    auto stepBoth = [&](int32_t frame) {
        int result = 0;
        ASSERT_NE(a.StepTo(frame, result), nullptr) << frame << " result " << result;
        ASSERT_NE(b.StepTo(frame, result), nullptr) << frame << " result " << result;
    };

    // Frame 1 starts both sounds, each at its own volume and balance.
    stepBoth(1);
    const double leftA = LeftGain(toneA.volume, toneA.balance);
    const double rightA = RightGain(toneA.volume, toneA.balance);
    const double leftB = LeftGain(toneB.volume, toneB.balance);
    const double rightB = RightGain(toneB.volume, toneB.balance);
    ExpectHeard(listenerA.Listen(), toneA, 0, leftA, rightA, "A from the start");
    ExpectHeard(listenerB.Listen(), toneB, 0, leftB, rightB, "B from the start");

    // Frame 3 turns A's sound down; B plays on as it did.
    stepBoth(3);
    const double laterA = Gain(toneA.laterVolume);
    ExpectHeard(listenerA.Listen(), toneA, kBlock, laterA, laterA, "A turned down");
    ExpectHeard(listenerB.Listen(), toneB, kBlock, leftB, rightB, "B beside A turned down");

    // The speaker control of A's output mutes A only, and B's control reaches only B.
    auto mixerA = platform::OpenSoftwareMixerDevice(listenerA.Output());
    auto mixerB = platform::OpenSoftwareMixerDevice(listenerB.Output());
    ASSERT_EQ(mixerA->WriteValues({0, 0}), 0u);
    ExpectHeard(listenerA.Listen(), toneA, 2 * kBlock, 0, 0, "A muted");
    ExpectHeard(listenerB.Listen(), toneB, 2 * kBlock, leftB, rightB, "B beside A muted");
    ASSERT_EQ(mixerA->WriteValues({65535, 65535}), 0u);
    ASSERT_EQ(mixerB->WriteValues({0, 32768}), 0u);
    const double halfB = 32768.0 / 65535.0;  // the software control is linear in its value
    ExpectHeard(listenerA.Listen(), toneA, 3 * kBlock, laterA, laterA, "A beside B's control");
    ExpectHeard(listenerB.Listen(), toneB, 3 * kBlock, 0, rightB * halfB, "B's own control");
}

}  // namespace
}  // namespace velmora::player
