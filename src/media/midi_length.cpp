/*
 * Turns the events of all tracks into one list of tempo changes, each stamped with the microsecond
 * at which it takes hold, and answers tick-to-time and time-to-tick questions from that list. Read
 * has to succeed before the lookups mean anything; it merges the tempo events by tick, then adds
 * up time from one change to the next. A lookup finds the last change at or before the point asked
 * for and goes on from there at that change's tempo. SMPTE divisions bypass the tempos, because
 * their ticks run at a fixed rate.
 */
#include "media/midi_length.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "media/midi_events.h"

namespace velmora::media {

namespace {

constexpr std::uint32_t kDefaultTempo = 500000;

// Walks one track: its last tick, and its tempo changes (tick -> microseconds a quarter).
std::uint64_t WalkTrack(MidiTrackReader track,
                        std::multimap<std::uint64_t, std::uint32_t>& tempos) {
    std::uint64_t tick = 0;
    MidiEvent event;
    while (track.Next(event)) {
        tick += event.delta;
        if (event.status == kMidiMeta && event.metaType == kMidiTempo && event.size == 3) {
            const std::uint8_t* p = event.data;
            // The value is stored high byte first: 07 A1 20 gives 500000. A multimap keeps entries
            // with equal ticks in insertion order, so the track read later wins when Read applies
            // them.
            tempos.emplace(tick, (std::uint32_t{p[0]} << 16) | (p[1] << 8) | p[2]);
        }
    }
    return tick;
}

bool IsSmpte(std::uint16_t division) {
    return (division & 0x8000) != 0;
}

// Ticks a second of a division in frames a second and ticks a frame.
std::uint64_t SmpteTicksPerSecond(std::uint16_t division) {
    // The high byte is a negative frame rate: 0xE728 holds 0xE7, which is -25, and 0x28, so 25 *
    // 40 = 1000 ticks a second.
    const int frames = -static_cast<std::int8_t>(division >> 8);
    return static_cast<std::uint64_t>(frames) * (division & 0xFF);
}

}  // namespace

bool MidiTempoMap::Read(const std::uint8_t* data, std::size_t size) {
    MidiFileReader file;
    changes_.clear();
    lastTick_ = 0;
    if (!file.Open(data, size))
        return false;
    division_ = file.Division();
    std::multimap<std::uint64_t, std::uint32_t> tempos;
    const std::uint8_t* body = nullptr;
    std::size_t length = 0;
    while (file.NextTrack(body, length))
        lastTick_ = std::max(lastTick_, WalkTrack({body, length}, tempos));
    // This entry at tick 0 gives the std::prev calls in the lookups an element to step back to,
    // and sets the tempo for songs that name none.
    changes_.push_back({0, 0, kDefaultTempo});
    if (IsSmpte(division_))
        return true;  // time runs without tempo
    // Changes at or after the last event change nothing that plays.
    for (const auto& [tick, value] : tempos) {
        if (tick >= lastTick_)
            break;
        const Change& before = changes_.back();
        // With 480 ticks a quarter at tempo 500000, a change at tick 960 falls at 960 * 500000 /
        // 480 = 1000000 microseconds. It is worked out before push_back, which may move the
        // elements and leave `before` dangling.
        const double at = before.microseconds +
                          static_cast<double>(tick - before.tick) * before.tempo / division_;
        if (tick == before.tick) {
            changes_.back().tempo = value;  // the later of two changes at one tick holds
        } else {
            changes_.push_back({tick, at, value});
        }
    }
    return true;
}

double MidiTempoMap::MicrosecondsAt(std::uint64_t tick) const {
    const auto after =
        std::upper_bound(changes_.begin(), changes_.end(), tick,
                         [](std::uint64_t t, const Change& c) { return t < c.tick; });
    const Change& c = *std::prev(after);
    return c.microseconds + static_cast<double>(tick - c.tick) * c.tempo / division_;
}

std::int64_t MidiTempoMap::LengthMs() const {
    if (changes_.empty())
        return -1;
    if (IsSmpte(division_))
        return static_cast<std::int64_t>(lastTick_ * 1000 / SmpteTicksPerSecond(division_));
    return static_cast<std::int64_t>(MicrosecondsAt(lastTick_) / 1000);
}

std::uint64_t MidiTempoMap::TickAt(std::int64_t ms) const {
    if (changes_.empty() || ms <= 0)
        return 0;
    if (IsSmpte(division_))
        return std::min(lastTick_,
                        static_cast<std::uint64_t>(ms) * SmpteTicksPerSecond(division_) / 1000);
    const double us = static_cast<double>(ms) * 1000;
    // Changes after a tempo of 0 share one microsecond value; upper_bound passes all of them, so
    // the last one is used.
    const auto after =
        std::upper_bound(changes_.begin(), changes_.end(), us,
                         [](double t, const Change& c) { return t < c.microseconds; });
    const Change& c = *std::prev(after);
    if (c.tempo == 0)
        return lastTick_;  // the rest of the song takes no time
    // At 480 ticks a quarter and tempo 500000, 250 ms gives 240 ticks. The cap is applied while
    // the values are still doubles, so a huge `ms` cannot overflow the conversion to an integer.
    const double ticks = std::floor((us - c.microseconds) * division_ / c.tempo);
    const double left = static_cast<double>(lastTick_ - c.tick);
    return c.tick + static_cast<std::uint64_t>(std::min(ticks, left));
}

std::int64_t MidiSongLengthMs(const std::uint8_t* data, std::size_t size) {
    MidiTempoMap map;
    return map.Read(data, size) ? map.LengthMs() : -1;
}

}  // namespace velmora::media
