#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::media {

// The length in ms of a standard MIDI file: the time of its last event, with the tempo changes of
// every track applied (all tracks play together, as the synthesizer plays them). -1 when the
// bytes are not a MIDI file. A damaged track counts up to where it can be read. The events are
// those MidiTrackReader reads, as the synthesizer is given them (NormaliseMidi).
std::int64_t MidiSongLengthMs(const std::uint8_t* data, std::size_t size);

}  // namespace velmora::media
