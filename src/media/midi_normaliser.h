#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::media {

// The song rewritten as a plain Standard MIDI File for the synthesizer, which stops a track at
// the first note written with running status after a meta or SysEx event: the header, then the
// tracks only, every event with its own status byte and every track closed by one End of Track.
// The events are those the length is computed from (MidiTrackReader): a damaged track keeps what
// can be read. Empty when the bytes are no MIDI file.
std::vector<std::uint8_t> NormaliseMidi(const std::uint8_t* data, std::size_t size);

}  // namespace velmora::media
