#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "media/sound.h"
#include "media/sound_font.h"
#include "media_fixtures.h"

namespace velmora::media {
namespace {

namespace fs = std::filesystem;

// The scale files of the corpus: eight notes of 96 ticks at 96 ticks a quarter and the default
// tempo, so one note every 500 ms; a meta event or a SysEx comes after the fourth, and the
// notes after it are written with running status.
TEST(MidiNormaliser, EveryNoteOfTheRunningStatusScalesSounds) {
    const fs::path folder = fs::path(VELMORA_CORPORA_DIR) / "midi/g";
    if (!fs::is_directory(folder))
        GTEST_SKIP() << "no corpora beside the clone";
    if (!FindSoundFont())
        GTEST_SKIP() << "no SoundFont installed";
    for (const char* name :
         {"test-running-status-metaevent.mid", "test-running-status-sysex.mid"}) {
        testing::WavListener listener;
        CSound sound(*listener.output);
        ASSERT_EQ(sound.OpenFile(folder / name), 0) << name;
        EXPECT_NEAR(sound.Length(), 4000, 30) << name;
        sound.Play(0, 0, 0);
        for (int note = 0; note < 8; ++note) {
            const auto heard = listener.Listen(500);
            EXPECT_GT(testing::Peak(heard, 0), 0.01f) << name << " note " << note;
        }
    }
}

}  // namespace
}  // namespace velmora::media
