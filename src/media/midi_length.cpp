#include "media/midi_length.h"

#include <algorithm>
#include <map>

#include "media/midi_events.h"

namespace velmora::media {

namespace {

// Walks one track: its last tick, and its tempo changes (tick -> microseconds a quarter).
std::uint64_t WalkTrack(MidiTrackReader track,
                        std::multimap<std::uint64_t, std::uint32_t>& tempos) {
    std::uint64_t tick = 0;
    MidiEvent event;
    while (track.Next(event)) {
        tick += event.delta;
        if (event.status == kMidiMeta && event.metaType == kMidiTempo && event.size == 3) {
            const std::uint8_t* p = event.data;
            tempos.emplace(tick, (std::uint32_t{p[0]} << 16) | (p[1] << 8) | p[2]);
        }
    }
    return tick;
}

}  // namespace

std::int64_t MidiSongLengthMs(const std::uint8_t* data, std::size_t size) {
    MidiFileReader file;
    if (!file.Open(data, size))
        return -1;
    std::multimap<std::uint64_t, std::uint32_t> tempos;
    std::uint64_t lastTick = 0;
    const std::uint8_t* body = nullptr;
    std::size_t length = 0;
    while (file.NextTrack(body, length))
        lastTick = std::max(lastTick, WalkTrack({body, length}, tempos));
    const std::uint16_t division = file.Division();
    if ((division & 0x8000) != 0) {
        // Frames a second and ticks a frame, without tempo.
        const int frames = -static_cast<std::int8_t>(division >> 8);
        const int ticks = division & 0xFF;
        return static_cast<std::int64_t>(lastTick * 1000 /
                                         (static_cast<std::uint64_t>(frames) * ticks));
    }
    double microseconds = 0;
    std::uint64_t at = 0;
    std::uint32_t tempo = 500000;
    for (const auto& [tick, value] : tempos) {
        if (tick >= lastTick)
            break;
        microseconds += static_cast<double>(tick - at) * tempo / division;
        at = tick;
        tempo = value;
    }
    microseconds += static_cast<double>(lastTick - at) * tempo / division;
    return static_cast<std::int64_t>(microseconds / 1000);
}

}  // namespace velmora::media
