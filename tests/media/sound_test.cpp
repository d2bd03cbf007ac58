#include "media/sound.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ostream>
#include <string_view>

#include "../base/fifo_release.h"
#include "media/media_services.h"
#include "media/midi_audio.h"
#include "media/sound_font.h"
#include "media_fixtures.h"
#include "midi_song_maker.h"
#include "platform/wav_header.h"

namespace velmora::media {
namespace {

using testing::Peak;
using testing::WavListener;

// The ramp rises by 0.8 over 2 s: the level of a sample is 0.4 per second of position.
constexpr double kRampPerMs = 0.8 / 2000;

struct SoundFormat {
    const char* name;
    std::vector<std::string> codec;
    bool exact;  // lossless at the output rate: the ramp's levels can be compared
    bool tone;   // a 440 Hz tone instead of the ramp (MP3 drops the ramp's slow level)
};
// Parameterised test names print the case's name, not the object's bytes.
inline void PrintTo(const SoundFormat& value, std::ostream* out) {
    *out << value.name;
}

std::vector<SoundFormat> SoundFormats() {
    return {{"ramp.wav", {"-c:a", "pcm_s16le"}, true, false},
            {"ramp.aif", {"-c:a", "pcm_s16be", "-f", "aiff"}, true, false},
            {"tone.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, false, true},
            {"ramp44.wav", {"-ar", "44100", "-c:a", "pcm_s16le"}, false, false}};
}

class SoundFormatTest : public ::testing::TestWithParam<SoundFormat> {
  protected:
    void SetUp() override {
        path = testing::Sound(GetParam().name, GetParam().codec, 2, GetParam().tone);
        if (path.empty())
            GTEST_SKIP() << "ffmpeg cannot make " << GetParam().name;
        ASSERT_EQ(sound.OpenFile(path), sound_result::kOpened);
    }
    WavListener listener;
    CSound sound{listener.services};
    std::filesystem::path path;
};

TEST_P(SoundFormatTest, OpensSilentWithItsLength) {
    EXPECT_NEAR(sound.Length(), 2000, 60);
    EXPECT_EQ(sound.result, 0);
    EXPECT_TRUE(sound.tempPath.empty());
    EXPECT_EQ(Peak(listener.Listen(200), 0), 0.0f);
    EXPECT_EQ(sound.CurrentTime(), 0);
}

TEST_P(SoundFormatTest, PlayStartsAtTheGivenPosition) {
    for (int start : {0, 1000, 250}) {
        sound.Play(start, 0, 0);
        EXPECT_EQ(sound.lastStart, start);
        const auto heard = listener.Listen(20);
        ASSERT_EQ(heard.size(), 2u * 960);
        if (GetParam().tone) {
            EXPECT_GT(Peak(heard, 0), 0.1f) << "from " << start;  // the tone's level is 1/8
        } else {
            const double expected = start * kRampPerMs;
            const double tolerance = GetParam().exact ? 0.001 : 0.03;
            EXPECT_NEAR(heard[0], expected, tolerance) << "from " << start;
            EXPECT_NEAR(heard[1], expected, tolerance) << "from " << start;
        }
        EXPECT_NEAR(sound.CurrentTime(), start + 20, 1);
        sound.StopAt(0);
        EXPECT_EQ(Peak(listener.Listen(50), 0), 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SoundFormatTest, ::testing::ValuesIn(SoundFormats()),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '.')
                                     c = '_';
                             return name;
                         });

class SoundPlayback : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto path = testing::Sound("ramp.wav", {"-c:a", "pcm_s16le"});
        ASSERT_FALSE(path.empty());
        ASSERT_EQ(sound.OpenFile(path), 0);
    }
    WavListener listener;
    CSound sound{listener.services};
};

TEST_F(SoundPlayback, VolumeAndBalanceScaleTheChannels) {
    struct Case {
        int volume, balance;
        float left, right;  // gains
    };
    const Case cases[] = {
        {0, 0, 1, 1},     {-10000, 0, 0, 0},   {-2000, 0, 0.1f, 0.1f},       {0, -10000, 1, 0},
        {0, 10000, 0, 1}, {0, -2000, 1, 0.1f}, {-600, 600, 0.2512f, 0.5012f}};
    for (const Case& c : cases) {
        sound.StopAt(0);
        sound.Play(1000, c.volume, c.balance);
        const auto heard = listener.Listen(10);
        const float level = 1000 * kRampPerMs;
        EXPECT_NEAR(heard[0], level * c.left, 0.002) << c.volume << "/" << c.balance;
        EXPECT_NEAR(heard[1], level * c.right, 0.002) << c.volume << "/" << c.balance;
    }
    // Silent streams still move on.
    EXPECT_NEAR(sound.CurrentTime(), 1010, 1);
}

TEST_F(SoundPlayback, VolumeChangesApplyOnlyWhileRunning) {
    sound.SetVolumeBalance(-10000, 0);  // stopped: ignored
    EXPECT_EQ(sound.volume, 0);
    sound.Play(500, 0, 0);
    EXPECT_GT(Peak(listener.Listen(20), 0), 0.19f);
    sound.SetVolumeBalance(-10000, 0);
    EXPECT_EQ(sound.volume, -10000);
    EXPECT_EQ(Peak(listener.Listen(20), 0), 0.0f);
    sound.SetVolumeBalance(0, -10000);
    const auto heard = listener.Listen(20);
    EXPECT_GT(Peak(heard, 0), 0.2f);
    EXPECT_EQ(Peak(heard, 1), 0.0f);
}

TEST_F(SoundPlayback, StopAndSeekMoveWithoutPlaying) {
    sound.StopAt(700);  // stopped: nothing changes
    EXPECT_EQ(sound.position, 0);
    EXPECT_EQ(sound.Seek(1500), 1500);
    EXPECT_FALSE(sound.running);
    EXPECT_EQ(Peak(listener.Listen(50), 0), 0.0f);
    EXPECT_EQ(sound.CurrentTime(), 1500);
    sound.Play(200, 0, 0);
    listener.Listen(100);
    sound.StopAt(900);
    EXPECT_FALSE(sound.running);
    EXPECT_EQ(sound.position, 900);
    EXPECT_EQ(sound.CurrentTime(), 900);
    EXPECT_EQ(Peak(listener.Listen(50), 0), 0.0f);
}

TEST_F(SoundPlayback, PlayWhileRunningRestartsOnlyALoopAtItsEnd) {
    sound.Play(0, 0, 0);
    listener.Listen(1000);
    sound.Play(300, 0, 0);  // running, not at the end: only recorded
    EXPECT_EQ(sound.position, 300);
    EXPECT_NEAR(listener.Listen(10)[0], 1000 * kRampPerMs, 0.001);
    listener.Listen(1100);  // past the end: silent, and stays there
    EXPECT_EQ(sound.CurrentTime(), sound.Length());
    sound.Play(300, 0, 0);
    EXPECT_EQ(Peak(listener.Listen(50), 0), 0.0f);

    sound.SetLoop(true);
    sound.Play(300, 0, 0);  // looping and at the end: starts again from 300
    EXPECT_NEAR(listener.Listen(10)[0], 300 * kRampPerMs, 0.001);
    sound.Play(800, 0, 0);  // looping but not at the end
    EXPECT_NEAR(listener.Listen(10)[0], 310 * kRampPerMs, 0.001);
}

TEST(Sound, OpensFromMemory) {
    const auto path = testing::Sound("ramp.wav", {"-c:a", "pcm_s16le"});
    const auto bytes = testing::ReadFile(path);
    WavListener listener;
    CSound sound(listener.services);
    ASSERT_EQ(sound.OpenBytes(bytes.data(), bytes.size()), 0);
    sound.Play(1500, 0, 0);
    EXPECT_NEAR(listener.Listen(10)[0], 1500 * kRampPerMs, 0.001);
}

TEST(Sound, RefusesWhatCannotPlay) {
    const auto folder = testing::ScratchFolder();
    {
        std::ofstream(folder / "text.wav") << "RIFF....WAVEfmt this is no sound";
        std::ofstream(folder / "empty.wav");
    }
    const auto movieOnly = testing::Clip(testing::ClipFormats()[0], 64, 48, 1, false);
    WavListener listener;
    for (const auto& path :
         {folder / "text.wav", folder / "empty.wav", folder / "missing.wav", folder, movieOnly}) {
        CSound sound(listener.services);
        EXPECT_EQ(sound.OpenFile(path), sound_result::kCannotPlay) << path;
        EXPECT_FALSE(sound.IsOpen());
        EXPECT_EQ(sound.Play(0, 0, 0), 0);
    }
    EXPECT_EQ(listener.output->Mixer().StreamCount(), 0u);
}

TEST(Sound, WithoutAMixerNothingOpens) {
    const auto path = testing::Sound("ramp.wav", {"-c:a", "pcm_s16le"});
    WavListener listener;
    MediaServices noMixer = listener.services;
    noMixer.devices.mixerCount = 0;
    CSound sound(noMixer);
    EXPECT_EQ(sound.OpenFile(path), sound_result::kCannotPlay);
}

// Where the samples of a WAV file begin (after its "data" tag and length).
std::size_t DataOffset(const std::vector<std::uint8_t>& wav) {
    const std::string_view text(reinterpret_cast<const char*>(wav.data()), wav.size());
    const auto at = text.find("data");
    return at == std::string_view::npos ? 0 : at + 8;
}

TEST(Sound, ASoundCutShortPlaysWhatItHolds) {
    const auto whole = testing::ReadFile(testing::Sound("ramp.wav", {"-c:a", "pcm_s16le"}));
    const std::size_t start = DataOffset(whole);
    ASSERT_GT(start, 0u);
    constexpr int kBytesPerMs = 48 * 2 * 2;  // 48 kHz, stereo, 16 bits
    WavListener listener;
    // Kept: the share of the 2 s the header still promises.
    for (const int keptMs : {200, 1000, 1790}) {
        std::vector<std::uint8_t> cut(
            whole.begin(),
            whole.begin() + static_cast<std::ptrdiff_t>(start + std::size_t(keptMs) * kBytesPerMs));
        CSound sound(listener.services);
        ASSERT_EQ(sound.OpenBytes(cut.data(), cut.size()), sound_result::kOpened) << keptMs;
        EXPECT_EQ(sound.Length(), keptMs);
        const int at = keptMs / 2;
        sound.Play(at, 0, 0);
        EXPECT_NEAR(listener.Listen(10)[0], at * kRampPerMs, 0.001) << keptMs;
        listener.Listen(keptMs);  // runs out where the samples do
        EXPECT_EQ(sound.CurrentTime(), sound.Length()) << keptMs;
    }
}

TEST(Sound, AStreamThatTellsNoLengthLastsOneSecond) {
    // FLAC written where the encoder cannot go back has no count of samples in its header.
    const auto path = testing::ScratchFolder() / "untold.flac";
    ASSERT_TRUE(
        testing::RunFfmpeg({"-f", "lavfi", "-i", "sine=d=2", "-seekable", "0", path.string()}));
    WavListener listener;
    CSound sound(listener.services);
    ASSERT_EQ(sound.OpenFile(path), sound_result::kOpened);
    EXPECT_EQ(sound.Length(), 1000);
}

// A WAV file of 16-bit mono samples, all of one value, at the given rate.
std::vector<std::uint8_t> ConstantWav(std::uint32_t rate, std::uint32_t samples,
                                      std::int16_t value) {
    const auto header = platform::WavHeader({platform::kWavPcm, 1, rate, 16}, samples * 2);
    std::vector<std::uint8_t> wav(header.begin(), header.end());
    for (std::uint32_t i = 0; i < samples; ++i) {
        wav.push_back(static_cast<std::uint8_t>(value & 0xFF));
        wav.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    }
    return wav;
}

TEST(Sound, ASoundAtAVeryLowRateStreamsWithinItsBudget) {
    // 4 KB at 1 Hz: 2000 samples of half the full level, 2000 s at the output rate.
    const auto wav = ConstantWav(1, 2000, 16384);
    const float level = 16384.0f / 32768.0f;
    base::MemoryBudget budget(4 << 20);
    WavListener listener;
    CSound sound(listener.services);
    sound.SetMemoryBudget(&budget);
    ASSERT_EQ(sound.OpenBytes(wav.data(), wav.size()), sound_result::kOpened);
    EXPECT_EQ(sound.Length(), 2000 * 1000);
    EXPECT_GT(budget.Used(), 0u);
    EXPECT_LE(budget.Used(), budget.Limit());
    sound.Play(1000 * 1000, 0, 0);
    const auto heard = listener.Listen(200);
    ASSERT_EQ(heard.size(), 200u * 48 * 2);
    for (std::size_t i = 0; i < heard.size(); i += 997)
        EXPECT_NEAR(heard[i], level, 0.01) << i;
    sound.CloseSound();
    EXPECT_EQ(budget.Used(), 0u);
}

TEST(Sound, BuffersPastTheBudgetDoNotOpen) {
    const auto wav = ConstantWav(48000, 4800, 1000);
    base::MemoryBudget budget(64 * 1024);  // less than half a second of output samples
    WavListener listener;
    CSound sound(listener.services);
    sound.SetMemoryBudget(&budget);
    EXPECT_EQ(sound.OpenBytes(wav.data(), wav.size()), sound_result::kCannotPlay);
    EXPECT_FALSE(sound.IsOpen());
    EXPECT_EQ(budget.Used(), 0u);
}

// Two notes, 0-0.5 s and 1-1.5 s, then nothing until the end of the track at 2 s.
std::vector<std::uint8_t> TwoNoteSong() {
    const std::vector<std::uint8_t> track = {
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // 120 beats a minute
        0x00, 0xC0, 0x00,                          // piano
        0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x40, 0x83, 0x60, 0x90,
        0x43, 0x64, 0x83, 0x60, 0x80, 0x43, 0x40, 0x83, 0x60, 0xFF, 0x2F, 0x00};
    std::vector<std::uint8_t> song = {
        'M', 'T',  'h',  'd', 0,   0,   0,   6, 0, 0, 0,
        1,   0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, static_cast<std::uint8_t>(track.size())};
    const std::size_t header = song.size();
    song.resize(header + track.size());
    std::copy(track.begin(), track.end(), song.begin() + static_cast<std::ptrdiff_t>(header));
    return song;
}

TEST(Sound, MidiPlaysThroughTheSoundFont) {
    if (!FindSoundFont())
        GTEST_SKIP() << "no SoundFont installed";
    const auto song = TwoNoteSong();
    WavListener listener;
    ASSERT_EQ(listener.services.devices.midiOutCount, 1u);
    CSound sound(listener.services);
    ASSERT_EQ(sound.OpenBytes(song.data(), song.size()), 0);
    EXPECT_NEAR(sound.Length(), 2000, 30);
    EXPECT_EQ(Peak(listener.Listen(100), 0), 0.0f);
    sound.Play(1000, 0, 0);
    EXPECT_GT(Peak(listener.Listen(200), 0), 0.01f);  // the second note
    EXPECT_NEAR(sound.CurrentTime(), 1200, 1);
    sound.StopAt(0);
    EXPECT_EQ(Peak(listener.Listen(100), 0), 0.0f);
    sound.Play(1900, 0, 0);
    listener.Listen(200);
    EXPECT_GE(sound.CurrentTime(), sound.Length());
}

TEST(Sound, ALongMidiSongPlaysWholeFromARingOfBoundedSize) {
    if (!FindSoundFont())
        GTEST_SKIP() << "no SoundFont installed";
    using testing::Bytes;
    using testing::Join;
    using testing::Vlq;
    // 480 ticks a quarter at the default 500000 us: 960 ticks a second. A note for the first
    // half second, another from 599 s to 599.5 s, the end of the track at 600 s.
    constexpr std::uint32_t kTicksPerSecond = 960;
    const Bytes noteOn = {0x90, 0x3C, 0x64}, noteOff = {0x80, 0x3C, 0x40};
    const Bytes track = Join({{0x00, 0xC0, 0x00, 0x00},
                              noteOn,
                              Vlq(480),
                              noteOff,
                              Vlq(599 * kTicksPerSecond - 480),
                              noteOn,
                              Vlq(480),
                              noteOff,
                              Vlq(kTicksPerSecond / 2),
                              {0xFF, 0x2F, 0x00}});
    const Bytes song = testing::Song(480, {track}, 0);
    WavListener listener;
    CSound sound(listener.services);
    ASSERT_EQ(sound.OpenBytes(song.data(), song.size()), sound_result::kOpened);
    EXPECT_EQ(sound.Length(), 600 * 1000);
    const auto midi = std::dynamic_pointer_cast<MidiAudio>(sound.stream);
    ASSERT_TRUE(midi);
    // Never more than the second ahead, whatever the song's length.
    EXPECT_LE(midi->RingBytes(), std::size_t{testing::kRate} * 2 * sizeof(float));

    // Past the cut a whole song once had. A note already sounding at the place sought is not
    // started again, so start just before one.
    sound.Play(599 * 1000 - 50, 0, 0);
    EXPECT_LT(Peak(listener.Listen(40), 0), 0.001f);
    const float note = Peak(listener.Listen(200), 0);
    EXPECT_GT(note, 0.01f);
    EXPECT_NEAR(sound.CurrentTime(), 599 * 1000 + 190, 1);
    sound.StopAt(0);
    // Re-placed in the long silence: no note, at most the last one's reverberation dying away.
    sound.Play(300 * 1000, 0, 0);
    EXPECT_LT(Peak(listener.Listen(250), 0), note / 10);
    sound.StopAt(0);
    sound.Play(0, 0, 0);  // and back to the first note
    EXPECT_GT(Peak(listener.Listen(200), 0), note / 2);
    sound.StopAt(0);
    sound.Play(599 * 1000 + 800, 0, 0);
    listener.Listen(1500);  // the end, and the notes' tail
    EXPECT_GE(sound.CurrentTime(), sound.Length());
}

TEST(Sound, AMidiSongThatTellsNoLengthLastsOneSecond) {
    if (!FindSoundFont())
        GTEST_SKIP() << "no SoundFont installed";
    // Events, but all of them at tick 0.
    const auto song = testing::Song(96, {{0x00, 0xC0, 0x00, 0x00, 0xFF, 0x2F, 0x00}});
    WavListener listener;
    CSound sound(listener.services);
    ASSERT_EQ(sound.OpenBytes(song.data(), song.size()), sound_result::kOpened);
    EXPECT_EQ(sound.Length(), 1000);
}

TEST(Sound, MidiNeedsAMidiOutput) {
    const auto song = TwoNoteSong();
    WavListener listener;
    MediaServices noMidiOutput = listener.services;
    noMidiOutput.devices.midiOutCount = 0;
    CSound sound(noMidiOutput);
    EXPECT_EQ(sound.OpenBytes(song.data(), song.size()), sound_result::kNoMidiOutput);
    EXPECT_EQ(sound.result, sound_result::kNoMidiOutput);
}

TEST(SoundFont, TheSettingAndTheEnvironmentChooseIt) {
    const auto folder = testing::ScratchFolder();
    const auto fake = folder / "fake.sf2";
    const char head[] = "RIFF\x04\0\0\0sfbkLIST";
    std::ofstream(fake, std::ios::binary).write(head, sizeof head - 1);
    const auto notOne = folder / "not.sf2";
    std::ofstream(notOne) << "this is text";
    SetSoundFontSetting(fake);
    EXPECT_EQ(FindSoundFont(), fake);
    SetSoundFontSetting(notOne);  // not a SoundFont: the next place counts
    setenv("VELMORA_SOUNDFONT", fake.c_str(), 1);
    EXPECT_EQ(FindSoundFont(), fake);
    unsetenv("VELMORA_SOUNDFONT");
    SetSoundFontSetting({});
    const auto found = FindSoundFont();
    EXPECT_TRUE(!found || IsSoundFontFile(*found));
    EXPECT_EQ(MidiOutCount(), found ? 1u : 0u);
}

// A setting or the environment may name anything: what is not a regular file is refused with its
// reason before a byte is read, since a FIFO would block the open and a device never end.
TEST(SoundFont, OnlyARegularFileThatBeginsLikeOneCounts) {
    const auto folder = testing::ScratchFolder() / "kinds";
    std::filesystem::create_directories(folder);
    const auto real = folder / "real.sf2";
    const char head[] = "RIFF\x04\0\0\0sfbkLIST";
    std::ofstream(real, std::ios::binary).write(head, sizeof head - 1);
    const auto pipe = folder / "pipe.sf2";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder / "zero.sf2");
    std::ofstream(folder / "short.sf2", std::ios::binary) << "RIFF";
    std::filesystem::create_directory(folder / "folder.sf2");
    struct Case {
        std::filesystem::path path;
        const char* problem;  // part of the reason; nullptr: a SoundFont
    };
    const Case cases[] = {
        {real, nullptr},
        {pipe, "pipe"},
        {folder / "zero.sf2", "is a device"},
        {"/dev/zero", "is a device"},
        {folder / "short.sf2", "is not a SoundFont"},
        {folder / "folder.sf2", "is a folder"},
        {folder / "missing.sf2", "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        std::optional<std::string> problem;
        EXPECT_TRUE(velmora::testing::ReturnsWithoutAWriter(
            pipe, [&] { problem = SoundFontProblem(c.path); }));
        EXPECT_EQ(IsSoundFontFile(c.path), c.problem == nullptr);
        if (c.problem == nullptr) {
            EXPECT_FALSE(problem.has_value()) << *problem;
            continue;
        }
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        EXPECT_NE(problem->find(c.path.string()), std::string::npos) << *problem;
    }
    // Named by the environment, the pipe is passed over for the next place.
    setenv("VELMORA_SOUNDFONT", pipe.c_str(), 1);
    std::optional<std::filesystem::path> found;
    EXPECT_TRUE(velmora::testing::ReturnsWithoutAWriter(pipe, [&] { found = FindSoundFont(); }));
    unsetenv("VELMORA_SOUNDFONT");
    EXPECT_NE(found, pipe);
}

}  // namespace
}  // namespace velmora::media
