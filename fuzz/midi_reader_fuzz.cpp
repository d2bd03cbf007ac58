// The MIDI readers: the tempo map (length, and the tick of every time) and the rewriting of a song
// for the synthesizer. Besides not crashing, the rewriting must keep what the length is computed
// from: a rewritten song rewrites to itself and lasts as long as the original.
//
// Input: the bytes of a Standard MIDI File.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "media/midi_length.h"
#include "media/midi_normaliser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::media::MidiTempoMap map;
    if (!map.Read(data, size)) {
        return 0;
    }
    const int64_t length = map.LengthMs();
    // Ticks never go back as time goes on, and never pass the song's last one.
    uint64_t previous = 0;
    for (const int64_t ms : {int64_t{0}, length / 3, length / 2, length, length + 1000}) {
        const uint64_t tick = map.TickAt(ms);
        if (tick < previous) {
            std::abort();
        }
        previous = tick;
    }
    // Past the end every time plays the last tick (a song may last longer than 2^31 ms).
    if (map.TickAt(length + 1000) != map.TickAt(length + 1000000)) {
        std::abort();
    }
    const std::vector<uint8_t> once = velmora::media::NormaliseMidi(data, size);
    if (once.empty()) {
        return 0;
    }
    const std::vector<uint8_t> twice = velmora::media::NormaliseMidi(once.data(), once.size());
    if (twice != once || velmora::media::MidiSongLengthMs(once.data(), once.size()) != length) {
        std::abort();
    }
    return 0;
}
