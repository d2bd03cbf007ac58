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
        // Program change and channel pressure carry one data byte: read with two, the next
        // delta would be taken as data and the note after it lost.
        {"program change", Song(480, {Join({{0x00, 0xC0, 0x05}, note480, kEnd})}), 500},
        {"channel pressure", Song(480, {Join({{0x00, 0xD0, 0x40}, note480, kEnd})}), 500},
        {"channel pressure in running status",
         Song(480, {Join({{0x00, 0xD0, 0x40, 0x83, 0x60, 0x20}, note480, kEnd})}), 1000},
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

namespace velmora::media {
namespace {

// The tick playing at a time: each tempo segment holds (ms - its start) x division / tempo ticks.
TEST(MidiTempoMap, FindsTheTickOfATimeAcrossTempoChanges) {
    // 480 ticks a quarter; 500000 us a quarter until tick 960 (1 s), then 250000 us.
    const Bytes faster = {0x87, 0x40, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90};
    const Bytes long4800 = {0x00, 0x90, 0x3C, 0x40, 0xA5, 0x40, 0x80, 0x3C, 0x40};  // 4800 ticks
    const Bytes song = Song(480, {Join({faster, kEnd}), Join({long4800, kEnd})});
    MidiTempoMap map;
    ASSERT_TRUE(map.Read(song.data(), song.size()));
    const auto TicksAt = [](std::int64_t ms) -> std::uint64_t {
        if (ms <= 1000)
            return static_cast<std::uint64_t>(ms * 1000 * 480 / 500000);
        return 960 + static_cast<std::uint64_t>((ms - 1000) * 1000 * 480 / 250000);
    };
    // 960 ticks in the first second, 3840 more at 1920 a second.
    EXPECT_EQ(map.LengthMs(), 1000 + 3840 * 250000 / 480 / 1000);
    for (const std::int64_t ms : {0, 1, 500, 999, 1000, 1001, 1500, 2333, 2999})
        EXPECT_EQ(map.TickAt(ms), TicksAt(ms)) << ms;
    EXPECT_EQ(map.TickAt(-5), 0u);
    EXPECT_EQ(map.TickAt(map.LengthMs() + 10000), 4800u);  // past the end: the last tick

    // SMPTE: 25 frames of 40 ticks, 1000 ticks a second, no tempo.
    const Bytes smpte = Song(0xE728, {Join({long4800, kEnd})});
    ASSERT_TRUE(map.Read(smpte.data(), smpte.size()));
    EXPECT_EQ(map.LengthMs(), 4800);
    for (const std::int64_t ms : {0, 1, 1234, 4800})
        EXPECT_EQ(map.TickAt(ms), static_cast<std::uint64_t>(ms)) << ms;
}

}  // namespace
}  // namespace velmora::media
