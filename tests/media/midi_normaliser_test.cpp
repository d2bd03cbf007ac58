/*
 * Compares what NormaliseMidi returns with expected bytes, and its view of a song with that of
 * MidiSongLengthMs. Two table tests spell out the rewriting, first for the events inside one
 * track, then for the header and chunks around the tracks. Two sweeps, over the cuts of one song
 * and over the corpus, need no expected bytes: a rewritten song must come back unchanged from a
 * second pass and keep its length, and an empty result must go with a length of -1. The remaining
 * test plays two corpus songs through CSound and listens for their notes.
 */
#include "media/midi_normaliser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "media/midi_length.h"
#include "media/sound.h"
#include "media/sound_font.h"
#include "media_fixtures.h"
#include "midi_song_maker.h"

namespace velmora::media {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::Chunk;
using testing::Header;
using testing::Join;
using testing::kEnd;
using testing::Song;

// An empty result means the song was refused. That differs from a song without tracks, which still
// comes back as its 14-byte header.
Bytes Normalise(const Bytes& song) {
    return NormaliseMidi(song.data(), song.size());
}

// Reading a track stops at the first event that cannot be read. The events before it stay,
// whatever follows is dropped even if it would be readable, and an end of track with delta 0 is
// added.
TEST(MidiNormaliser, SpellsOutEveryStatusAndClosesEveryTrack) {
    const Bytes on = {0x00, 0x90, 0x3C, 0x40};
    const Bytes text = {0x00, 0xFF, 0x01, 0x01, 'x'};
    const Bytes sysEx = {0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7};
    // After delta 0x60 (96 ticks) come key and velocity without a status byte, so the 0x90 of the
    // note before still holds, and velocity 0 ends that note. The `off` below is the same event
    // with its 0x90 written out.
    const Bytes runningOff = {0x60, 0x3C, 0x00};
    const Bytes off = {0x60, 0x90, 0x3C, 0x00};
    // The length takes two bytes of seven bits: 0x81 0x48 is 1 x 128 + 72 = 200.
    const Bytes longText = Join({{0x00, 0xFF, 0x01, 0x81, 0x48}, Bytes(200, 'a')});  // 200 bytes
    struct Case {
        const char* what;
        Bytes track;
        Bytes normalised;
    };
    // The status to repeat survives a meta event or a SysEx: in both cases the note-off after it
    // gets the 0x90 from before it. A status with one data byte is repeated once per data byte, so
    // C0 05, 10 06 becomes C0 05, 10 C0 06.
    const Case cases[] = {
        {"already plain", Join({on, off, kEnd}), Join({on, off, kEnd})},
        {"running status", Join({on, runningOff, kEnd}), Join({on, off, kEnd})},
        {"running status after a meta event", Join({on, text, runningOff, kEnd}),
         Join({on, text, off, kEnd})},
        {"running status after a SysEx", Join({on, sysEx, runningOff, kEnd}),
         Join({on, sysEx, off, kEnd})},
        {"running status of one data byte",
         {0x00, 0xC0, 0x05, 0x10, 0x06, 0x00, 0xFF, 0x2F, 0x00},
         {0x00, 0xC0, 0x05, 0x10, 0xC0, 0x06, 0x00, 0xFF, 0x2F, 0x00}},
        {"a SysEx continuation and a long meta event",
         Join({{0x00, 0xF0, 0x01, 0x43}, {0x10, 0xF7, 0x02, 0x12, 0xF7}, longText, kEnd}),
         Join({{0x00, 0xF0, 0x01, 0x43}, {0x10, 0xF7, 0x02, 0x12, 0xF7}, longText, kEnd})},
        {"the delta of the end kept",
         {0x00, 0x90, 0x3C, 0x40, 0x83, 0x60, 0xFF, 0x2F, 0x00},
         {0x00, 0x90, 0x3C, 0x40, 0x83, 0x60, 0xFF, 0x2F, 0x00}},
        {"no end of track", Join({on, runningOff}), Join({on, off, kEnd})},
        {"cut in a note", Join({on, {0x60, 0x3C}}), Join({on, kEnd})},
        {"cut in a delta", Join({on, {0x83}}), Join({on, kEnd})},
        {"cut in a meta event", Join({on, {0x00, 0xFF, 0x01, 0x05, 'a', 'b'}}), Join({on, kEnd})},
        {"a 5-byte delta", Join({on, {0x81, 0x81, 0x81, 0x81, 0x01, 0x3C, 0x00}, kEnd}),
         Join({on, kEnd})},
        {"data with no status before it", Join({runningOff, on, kEnd}), kEnd},
        {"a status byte inside a note", Join({on, {0x00, 0x90, 0x3C, 0x90, 0x3C, 0x40}, kEnd}),
         Join({on, kEnd})},
        {"a system message", Join({on, {0x00, 0xF4}, off, kEnd}), Join({on, kEnd})},
        {"a real-time message", Join({on, {0x00, 0xF8}, off, kEnd}), Join({on, kEnd})},
        {"events after the end", Join({on, kEnd, off}), Join({on, kEnd})},
        {"an end of track with data", Join({on, {0x00, 0xFF, 0x2F, 0x01, 0x00}}), Join({on, kEnd})},
        {"an empty track", {}, kEnd},
    };
    // Song writes the chunk length from the body it is given, so comparing whole files also checks
    // that the length was updated when status bytes were added or events dropped.
    for (const Case& c : cases) {
        EXPECT_EQ(Normalise(Song(96, {c.track})), Song(96, {c.normalised})) << c.what;
    }
}

// The rewritten header has 6 data bytes and counts the tracks found, not those declared; format
// and division are carried over.
TEST(MidiNormaliser, KeepsOnlyTheTracksThatCanBeRead) {
    // With running status the body is 11 bytes; written out it is 12.
    const Bytes note = {0x00, 0x90, 0x3C, 0x40, 0x60, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    const Bytes plain = {0x00, 0x90, 0x3C, 0x40, 0x60, 0x90, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    const auto track = [](const Bytes& body) { return Chunk("MTrk", body.size(), body); };
    struct Case {
        const char* what;
        Bytes song;
        Bytes normalised;
    };
    // A declared track length is a limit, not a promise. Length 4 covers just the first note-on,
    // so the end is added there and the 7 bytes left over give no track. Length 1000 runs past the
    // file, yet the track chunk behind the first one is still found.
    const Case cases[] = {
        {"a longer header and another kind of chunk",
         Join({Chunk("MThd", 8, {0, 1, 0, 2, 0, 96, 0xAA, 0xBB}), Chunk("Junk", 3, {1, 2, 3}),
               track(note), track(note)}),
         Song(96, {plain, plain})},
        {"a track count that lies", Join({Header(0, 5, 96), track(note), track(note)}),
         Song(96, {plain, plain}, 0)},
        {"a byte after the last chunk", Join({Song(96, {note}), {0x00}}), Song(96, {plain})},
        {"a track length past the end of the file, then a track",
         Join({Header(1, 2, 96), Chunk("MTrk", 1000, note), track(note)}),
         Song(96, {plain, plain})},
        {"a track length past the end of the file, cut",
         Join({Header(1, 1, 96), Chunk("MTrk", 1000, {0x00, 0x90, 0x3C, 0x40, 0x60, 0x3C})}),
         Song(96, {{0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}})},
        {"a track length short of its events", Join({Header(1, 1, 96), Chunk("MTrk", 4, note)}),
         Song(96, {{0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}})},
        {"an SMPTE division", Song(0xE728, {note}), Song(0xE728, {plain})},
        {"no track at all", Header(1, 0, 96), Header(1, 0, 96)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Normalise(c.song), c.normalised) << c.what;
    }
    // The RIFF bytes are 14 long, as many as a whole MIDI header, so it is not their size that
    // gets them refused. A division of 0, or SMPTE frames of 0 ticks, gives a tick no duration.
    const Bytes notMidi[] = {
        {},
        {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E', 0, 0},
        Chunk("MThd", 2, {0, 0}),
        Chunk("MThd", 6, {0, 1, 0, 1}),  // cut header
        Song(0, {note}),
        Song(0xE700, {note}),  // frames without ticks
    };
    for (const Bytes& bytes : notMidi) {
        EXPECT_TRUE(Normalise(bytes).empty());
        EXPECT_EQ(MidiSongLengthMs(bytes.data(), bytes.size()), -1);
    }
}

// Whatever the damage, the rewritten song is one that reads back unchanged with the same length:
// the synthesizer and the length see the same events.
TEST(MidiNormaliser, EveryCutOfASongRewritesToItself) {
    // The first track sets the length: 0x60 is 96 ticks and 0x83 0x00 is 3 x 128 = 384, together
    // 480. The second lasts 128. At 0x07A120 = 500000 us a quarter, 480 / 96 = 5 quarters take
    // 2500 ms.
    const Bytes song = Song(96, {Join({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},
                                       {0x00, 0xC0, 0x05, 0x00, 0x90, 0x3C, 0x40},
                                       {0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7, 0x60, 0x3C, 0x00},
                                       {0x00, 0xFF, 0x01, 0x01, 'x', 0x00, 0x3E, 0x40},
                                       {0x83, 0x00, 0x3E, 0x00, 0x00, 0xFF, 0x2F, 0x00}}),
                                 Join({{0x00, 0x91, 0x40, 0x40, 0x81, 0x00, 0x40, 0x00}, kEnd})});
    // The bound is inclusive so that the uncut song is tested too. At size 0 the vector may hand
    // out a null pointer with length 0.
    for (std::size_t size = 0; size <= song.size(); ++size) {
        const Bytes cut(song.begin(), song.begin() + static_cast<std::ptrdiff_t>(size));
        const Bytes once = Normalise(cut);
        const std::int64_t ms = MidiSongLengthMs(cut.data(), cut.size());
        if (once.empty()) {
            EXPECT_EQ(ms, -1) << size;
            continue;
        }
        EXPECT_EQ(Normalise(once), once) << size;
        EXPECT_EQ(MidiSongLengthMs(once.data(), once.size()), ms) << size;
    }
    EXPECT_EQ(MidiSongLengthMs(song.data(), song.size()), 2500);  // 480 ticks of 96
}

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
        // A listener for each song starts a new WAV file, so no sound of the first song can count
        // for the second.
        testing::WavListener listener;
        CSound sound(listener.services);
        ASSERT_EQ(sound.OpenFile(folder / name), 0) << name;
        EXPECT_NEAR(sound.Length(), 4000, 30) << name;
        sound.Play(0, 0, 0);
        for (int note = 0; note < 8; ++note) {
            // Each window is as long as one note. If the status were lost at the event after the
            // fourth note, the windows from `note` 4 on would have no new note in them.
            const auto heard = listener.Listen(500);
            EXPECT_GT(testing::Peak(heard, 0), 0.01f) << name << " note " << note;
        }
    }
}

// Every corpus file, good or broken, rewrites to a song that reads back unchanged and keeps its
// length.
TEST(MidiNormaliser, CorpusSongsRewriteToThemselves) {
    const fs::path folder = fs::path(VELMORA_CORPORA_DIR) / "midi";
    if (!fs::is_directory(folder))
        GTEST_SKIP() << "no corpora beside the clone";
    // Counts the songs that were rewritten, not those refused. Without the check at the end, an
    // empty folder, or a normaliser and a length reader that both refuse everything, would pass.
    int songs = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != ".mid")
            continue;
        const Bytes file = testing::ReadFile(entry.path());
        const Bytes once = Normalise(file);
        const std::int64_t ms = MidiSongLengthMs(file.data(), file.size());
        if (once.empty()) {
            EXPECT_EQ(ms, -1) << entry.path();
            continue;
        }
        ++songs;
        EXPECT_EQ(Normalise(once), once) << entry.path();
        EXPECT_EQ(MidiSongLengthMs(once.data(), once.size()), ms) << entry.path();
    }
    EXPECT_GT(songs, 60);
}

}  // namespace
}  // namespace velmora::media
