/*
 * Tests the sound path from gain arithmetic through the mixer to the outputs and the mixer devices
 * that set the master volume. A constant source makes each expected sample easy to work out by
 * hand. Outputs come in two kinds: those that are not real-time move only when Pump is called,
 * while real-time ones pull from their own thread and ignore Pump. No test needs sound hardware,
 * because the outputs used here are the null one and WAV files.
 */
#include "platform/audio_output.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../package/thread_room.h"
#include "platform/mixer_device.h"
#include "platform/null/wav_file_sink.h"

namespace velmora::platform {
namespace {

// A constant level on both channels; counts what was pulled.
class ConstantSource : public AudioSource {
  public:
    // The default frame count makes the source practically endless; a smaller one makes it run dry
    // in the middle of a mix.
    ConstantSource(float left, float right, std::size_t frames = SIZE_MAX)
        : left_(left), right_(right), remaining_(frames) {}
    // Frames are stereo pairs, so n frames fill 2 * n floats. A return below the requested count
    // means the source has ended, and the rest of the buffer is left untouched.
    std::size_t Pull(float* out, std::size_t frames, bool /*mayWait*/) override {
        const std::size_t n = std::min(frames, remaining_);
        for (std::size_t i = 0; i < n; ++i) {
            out[2 * i] = left_;
            out[2 * i + 1] = right_;
        }
        remaining_ -= n;
        pulled += n;
        return n;
    }
    // Atomic because a real-time output pulls on its own thread while the test polls the count.
    std::atomic<std::size_t> pulled{0};

  private:
    float left_, right_;
    std::size_t remaining_;
};

// The gain is 10^(value / 2000), so -2000 gives 0.1 and -600 gives about 0.5012. Negative balance
// lowers the right channel and positive balance the left, on top of the volume: volume -2000 with
// balance -2000 gives 0.1 on the left and 0.1 * 0.1 = 0.01 on the right. Values past the ends act
// like the ends, so a volume of 500 does not amplify.
TEST(AudioGain, VolumeAndBalanceInHundredthsOfADecibel) {
    struct Case {
        int volume, balance;
        float left, right;
    };
    const Case cases[] = {
        {0, 0, 1, 1},
        {-10000, 0, 0, 0},
        {-20000, 0, 0, 0},
        {500, 0, 1, 1},
        {-2000, 0, 0.1f, 0.1f},
        {-600, 0, 0.5012f, 0.5012f},
        {0, -10000, 1, 0},
        {0, 10000, 0, 1},
        {0, -2000, 1, 0.1f},
        {0, 4000, 0.01f, 1},
        {-2000, -2000, 0.1f, 0.01f},
        {0, 30000, 0, 1},
    };
    for (const Case& c : cases) {
        // Starting from -1, which no case expects, makes a gain that was never written fail.
        float left = -1;
        float right = -1;
        ChannelGains(c.volume, c.balance, left, right);
        EXPECT_NEAR(left, c.left, 1e-4) << c.volume << "/" << c.balance;
        EXPECT_NEAR(right, c.right, 1e-4) << c.volume << "/" << c.balance;
    }
}

TEST(AudioMixer, AddsStreamsWithTheirGainsAndClips) {
    AudioMixer mixer;
    auto a = std::make_shared<ConstantSource>(0.25f, 0.5f);
    auto b = std::make_shared<ConstantSource>(0.5f, 0.5f, 3);  // ends after 3 frames
    auto silent = std::make_shared<ConstantSource>(0.9f, 0.9f);
    auto streamA = mixer.AddStream(a);
    auto streamB = mixer.AddStream(b);
    auto streamSilent = mixer.AddStream(silent);
    // Volume 0 is full level, not silence. A new stream is silent until its volume is set, which
    // is why the third one adds nothing to the first mix.
    streamA->SetVolume(0);
    streamB->SetVolume(-2000);
    streamB->SetBalance(-10000);  // right silent
    float out[2 * 5];
    mixer.Mix(out, 5, false);
    // The left channel is 0.25 + 0.5 * 0.1 = 0.3 while the second stream lasts, then 0.25 alone
    // from the fourth frame on. The right channel gets only the first stream's 0.5.
    const float expected[] = {0.3f, 0.5f, 0.3f, 0.5f, 0.3f, 0.5f, 0.25f, 0.5f, 0.25f, 0.5f};
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-6) << i;
    EXPECT_EQ(silent->pulled, 5u);  // a silent stream still moves on

    // The master gain applies to the sum, per channel: 0.25 * 0.5 = 0.125 on the left and nothing
    // on the right.
    mixer.SetMasterGain(0.5f, 0.0f);
    mixer.Mix(out, 1, false);
    EXPECT_NEAR(out[0], 0.125f, 1e-6);
    EXPECT_EQ(out[1], 0.0f);

    mixer.SetMasterGain(1, 1);
    streamSilent->SetVolume(0);
    mixer.Mix(out, 1, false);
    EXPECT_EQ(out[0], 1.0f);  // 0.25 + 0.9 clipped
    EXPECT_EQ(out[1], 1.0f);

    mixer.RemoveStream(streamA);
    mixer.RemoveStream(streamSilent);
    // The stream that ran dry is still counted: the end of a source does not remove its stream.
    EXPECT_EQ(mixer.StreamCount(), 1u);
    // The buffer still holds 1.0 from the mix before, so zeros here also show that Mix overwrites
    // its output rather than adding to it.
    mixer.Mix(out, 2, false);
    for (float v : {out[0], out[1], out[2], out[3]})
        EXPECT_EQ(v, 0.0f);
}

std::filesystem::path TempPath(const char* name) {
    // The process id keeps test processes running at the same time from sharing a file.
    return std::filesystem::temp_directory_path() /
           (std::string("velmora-platform-") + std::to_string(getpid()) + name);
}

TEST(WavFileSink, WritesThePumpedMixAsFloatStereo) {
    const auto path = TempPath("-pumped.wav");
    {
        // The inner block destroys the output before the file is read back, so the checks see it
        // finished.
        AudioOutput output(std::make_unique<WavFileSink>(path.string(), 48000, false));
        EXPECT_FALSE(output.RealTime());
        // A file sink counts as silent even though it writes audible samples, since nothing is
        // heard.
        EXPECT_TRUE(output.Silent());
        EXPECT_EQ(output.SampleRate(), 48000);
        auto stream = output.AddStream(std::make_shared<ConstantSource>(0.5f, -0.25f));
        stream->SetVolume(0);
        output.Pump(3000);
    }
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    std::filesystem::remove(path);
    // 44 header bytes and 3000 frames of two 4-byte floats make 24044 bytes.
    ASSERT_EQ(bytes.size(), 44u + 3000 * 8);
    EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
    EXPECT_EQ(std::string(bytes.data() + 8, 8), "WAVEfmt ");
    std::uint16_t format = 0;
    std::uint32_t rate = 0;
    std::uint32_t dataSize = 0;
    // In a 44-byte WAV header the format tag is at 20, the sample rate at 24 and the data size at
    // 40.
    std::memcpy(&format, bytes.data() + 20, 2);
    std::memcpy(&rate, bytes.data() + 24, 4);
    std::memcpy(&dataSize, bytes.data() + 40, 4);
    EXPECT_EQ(format, 3);  // IEEE float
    EXPECT_EQ(rate, 48000u);
    EXPECT_EQ(dataSize, 3000u * 8);
    float last[2];
    std::memcpy(last, bytes.data() + bytes.size() - 8, 8);
    // Both levels are exact in binary floating point, so they can be compared without a tolerance.
    EXPECT_EQ(last[0], 0.5f);
    EXPECT_EQ(last[1], -0.25f);
}

TEST(AudioOutput, RealTimeSinksPullOnTheirOwn) {
    const auto path = TempPath("-paced.wav");
    auto source = std::make_shared<ConstantSource>(0.1f, 0.1f);
    {
        auto output = OpenAudioOutput("wav:" + path.string());
        EXPECT_TRUE(output->RealTime());
        EXPECT_EQ(output->Describe(), "wav:" + path.string());
        output->AddStream(source);
        output->Pump(100000);  // real-time sinks are not pumped
        // The wait ends as soon as enough has been pulled; the deadline only keeps a stalled
        // thread from hanging the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (source->pulled < 4800 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(source->pulled, 4800u);
    // Had Pump reached the source, at least 100000 frames would have been counted.
    EXPECT_LT(source->pulled, 100000u);
    EXPECT_GT(std::filesystem::file_size(path), 44u);
    std::filesystem::remove(path);
}

TEST(AudioOutput, ChoiceFallsBackToSilenceWithANotice) {
    struct Case {
        std::string choice;
        std::string describe;
        bool notice;
    };
    // Asking for "null" is an ordinary choice and gives no notice; an unknown name and a file that
    // cannot be opened fall back to the same output with one.
    const Case cases[] = {
        {"null", "null", false},
        {"bogus", "null", true},
        {"wav:/nonexistent-folder/out.wav", "null", true},
    };
    for (const Case& c : cases) {
        auto output = OpenAudioOutput(c.choice);
        EXPECT_EQ(output->Describe(), c.describe) << c.choice;
        EXPECT_TRUE(output->Silent()) << c.choice;
        EXPECT_EQ(!output->Notice().empty(), c.notice) << c.choice;
    }
    const auto silent = OpenSilentAudioOutput("why");
    EXPECT_EQ(silent->Describe(), "null");
    EXPECT_TRUE(silent->Silent());
    EXPECT_EQ(silent->Notice(), "why");
}

// A paced output whose thread cannot start plays silently and says so, instead of passing for a
// working output; with room for the thread the same output starts without a notice.
TEST(AudioOutput, AnOutputWithoutRoomForItsThreadIsSilentWithANotice) {
#ifdef VELMORA_SANITIZER_SHADOW
    GTEST_SKIP() << "the address-space cap cannot be used beside the sanitizer's shadow memory";
#endif
    // Half a stack leaves too little room to start a thread, and two stacks leave enough for one.
    const std::size_t stack = velmora::testing::ThreadStackBytes();
    const auto wav = TempPath("-no-thread.wav");
    struct Case {
        const char* name;
        std::string choice;
        std::size_t room;
        bool starts;
    };
    const Case cases[] = {
        {"null, no thread", "null", stack / 2, false},
        {"null, one thread", "null", 2 * stack, true},
        {"wav, no thread", "wav:" + wav.string(), stack / 2, false},
        {"wav, one thread", "wav:" + wav.string(), 2 * stack, true},
    };
    for (const Case& c : cases) {
        // EXPECT_EXIT runs its statement in a child process, so the cap on address space does not
        // stay in force for the tests that follow.
        EXPECT_EXIT(velmora::testing::RunWithRoomFor(
                        c.room,
                        [&] {
                            auto output = OpenAudioOutput(c.choice);
                            const bool told =
                                output->Notice().find("cannot start") != std::string::npos;
                            // Silent is true in all four cases, so only the notice tells them
                            // apart. Without room told is true and starts false, with room the
                            // reverse; the inequality holds exactly when the notice matches the
                            // outcome.
                            return output->Silent() && told != c.starts;
                        }),
                    ::testing::ExitedWithCode(0), "")
            << c.name;
    }
    std::filesystem::remove(wav);
}

TEST(SoftwareMixer, MasterValuesBecomeTheOutputGain) {
    const auto path = TempPath("-master.wav");
    // This sink is not real-time, so nothing but the direct Mix calls below pulls from the mixer.
    AudioOutput output(std::make_unique<WavFileSink>(path.string(), 48000, false));
    auto stream = output.AddStream(std::make_shared<ConstantSource>(0.8f, 0.8f));
    stream->SetVolume(0);
    auto device = OpenSoftwareMixerDevice(output);
    EXPECT_EQ(device->MixerCount(), 1u);
    MixerDevice::VolumeControl control;
    // Starts at 1 so that the 0 checked below must have been written by the call.
    uint32_t result = 1;
    ASSERT_TRUE(device->FindVolumeControl(control, result));
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(control.channels, 2);
    EXPECT_EQ(control.minimum, 0u);
    EXPECT_EQ(control.maximum, 65535u);
    std::vector<uint32_t> values(2);
    EXPECT_EQ(device->ReadValues(values), 0u);
    EXPECT_EQ(values, (std::vector<uint32_t>{65535, 65535}));  // full at first

    // The two values are left and right and scale linearly: 16384 / 65535 is about 0.25, so 0.8
    // comes out as about 0.2 on the right.
    EXPECT_EQ(device->WriteValues({65535, 16384}), 0u);
    EXPECT_EQ(device->ReadValues(values), 0u);
    EXPECT_EQ(values, (std::vector<uint32_t>{65535, 16384}));
    float out[2];
    output.Mixer().Mix(out, 1, false);
    EXPECT_NEAR(out[0], 0.8f, 1e-6);
    EXPECT_NEAR(out[1], 0.8f * 16384 / 65535, 1e-6);
    device->WriteValues({0, 0});
    output.Mixer().Mix(out, 1, false);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    std::filesystem::remove(path);
}

TEST(FixedMixer, KeepsItsValuesAndCanBeAbsent) {
    auto device = OpenFixedMixerDevice(1, 2, 100, {10, 20});
    std::vector<uint32_t> values(2);
    EXPECT_EQ(device->ReadValues(values), 0u);
    EXPECT_EQ(values, (std::vector<uint32_t>{10, 20}));
    device->WriteValues({30, 40});
    device->ReadValues(values);
    EXPECT_EQ(values, (std::vector<uint32_t>{30, 40}));
    // A first argument of 0 stands for a machine without a mixer: looking up the control fails
    // with a nonzero result, and so does reading values.
    auto absent = OpenFixedMixerDevice(0, 2, 100, {});
    MixerDevice::VolumeControl control;
    uint32_t result = 0;
    EXPECT_FALSE(absent->FindVolumeControl(control, result));
    EXPECT_NE(result, 0u);
    EXPECT_NE(absent->ReadValues(values), 0u);
}

}  // namespace
}  // namespace velmora::platform
