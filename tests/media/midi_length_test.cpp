#include "media/midi_length.h"

#include <gtest/gtest.h>

#include <vector>

#include "midi_song_maker.h"

namespace velmora::media {
namespace {

using testing::Bytes;
using testing::Join;
using testing::kEnd;
using testing::Song;

TEST(MidiSongLength, FollowsTheTempoOfEveryTrack) {
    const Bytes note480 = {0x00, 0x90, 0x3C, 0x40, 0x83, 0x60, 0x80, 0x3C, 0x40};  // 480 ticks
    // Running status: a second note-off without its status byte.
    const Bytes running = {0x00, 0x90, 0x3C, 0x40, 0x00, 0x40, 0x40, 0x83, 0x60, 0x3C, 0x00};
    const Bytes tempo250ms = {0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90};  // 250000 us a quarter
    const Bytes tempoLater = {0x83, 0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40};  // 1 s, at 480
    struct Case {
        const char* what;
        Bytes song;
        std::int64_t ms;
    };
    const Case cases[] = {
        {"default tempo", Song(480, {Join({note480, kEnd})}), 500},
        {"running status", Song(480, {Join({running, kEnd})}), 500},
        {"faster tempo", Song(480, {Join({tempo250ms, note480, kEnd})}), 250},
        {"tempo in another track",
         Song(480, {Join({tempo250ms, kEnd}), Join({note480, note480, kEnd})}), 500},
        {"tempo change halfway",
         Song(480, {Join({tempoLater, kEnd}), Join({note480, note480, kEnd})}), 1500},
        {"trailing silence", Song(96, {{0x00, 0x90, 0x3C, 0x40, 0x81, 0x40, 0xFF, 0x2F, 0x00}}),
         1000},
        {"SMPTE 25 frames of 40 ticks", Song(0xE728, {Join({note480, kEnd})}), 480},
        {"only the end", Song(96, {kEnd}), 0},
        {"cut in the middle",
         [&] {
             Bytes song = Song(480, {Join({note480, note480, kEnd})});
             song.resize(song.size() - 8);  // the second note's off and the end are gone
             return song;
         }(),
         500},
        {"a system message stops the track",
         Song(480, {Join({note480, {0x00, 0xF4}, note480, kEnd})}), 500},
        {"running status after a meta event",
         Song(480, {{0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x01, 0x01, 'x', 0x83, 0x60, 0x3C, 0x00,
                     0xFF, 0x2F, 0x00}}),
         500},
        {"running status after a SysEx",
         Song(480, {{0x00, 0x90, 0x3C, 0x40, 0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x83, 0x60, 0x3C, 0x00,
                     0xFF, 0x2F, 0x00}}),
         500},
        {"a track length past the end of the file",
         Join({testing::Header(1, 2, 480), testing::Chunk("MTrk", 1000, Join({note480, kEnd})),
               testing::Chunk("MTrk", 22, Join({note480, note480, kEnd}))}),
         1000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MidiSongLengthMs(c.song.data(), c.song.size()), c.ms) << c.what;
    }
}

TEST(MidiSongLength, RefusesWhatIsNoMidiFile) {
    const Bytes notMidi = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
    const Bytes shortHeader = {'M', 'T', 'h', 'd', 0, 0, 0, 2, 0, 0};
    const Bytes noDivision = Song(0, {kEnd});
    for (const Bytes& bytes : {notMidi, shortHeader, noDivision, Bytes{}})
        EXPECT_EQ(MidiSongLengthMs(bytes.data(), bytes.size()), -1);
}

}  // namespace
}  // namespace velmora::media
