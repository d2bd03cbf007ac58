#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::media {

// The timing of a standard MIDI file: where its last event falls and which tick plays at a given
// millisecond, with the tempo changes of every track applied (all tracks play together, as the
// synthesizer plays them). A damaged track counts up to where it can be read. The events are
// those MidiTrackReader reads, as the synthesizer is given them (NormaliseMidi).
class MidiTempoMap {
  public:
    // False when the bytes are not a MIDI file.
    bool Read(const std::uint8_t* data, std::size_t size);
    // The time of the last event.
    std::int64_t LengthMs() const;
    // The tick that plays at `ms` (the last tick for times past the end).
    std::uint64_t TickAt(std::int64_t ms) const;

  private:
    struct Change {
        std::uint64_t tick = 0;
        double microseconds = 0;  // when the change takes effect
        std::uint32_t tempo = 0;  // microseconds a quarter from here on
    };
    double MicrosecondsAt(std::uint64_t tick) const;

    std::vector<Change> changes_;  // in tick order, the first at tick 0
    std::uint64_t lastTick_ = 0;
    std::uint16_t division_ = 0;
};

// MidiTempoMap::LengthMs of the bytes, -1 when they are not a MIDI file.
std::int64_t MidiSongLengthMs(const std::uint8_t* data, std::size_t size);

}  // namespace velmora::media
