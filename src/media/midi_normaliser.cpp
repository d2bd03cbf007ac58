/*
 * Writes a song again from the events the reader yields: a header, then each track with its
 * statuses and lengths spelt out. The number of tracks and the length of each are known only after
 * writing, so both fields go out as zeros and are patched in place.
 */
#include "media/midi_normaliser.h"

#include <limits>

#include "media/midi_events.h"

namespace velmora::media {

namespace {

void PutBig(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Read deltas and lengths came from at most 4 bytes, so they fit again.
void PutVlq(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // Five groups of 7 bits hold any 32-bit value. They are gathered lowest first and written
    // highest first, with the top bit set on all but the last: 200 becomes 0x81 0x48.
    std::uint8_t bytes[5];
    int count = 0;
    do {
        bytes[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1)
        out.push_back(bytes[--count] | 0x80);
    out.push_back(bytes[0]);
}

void PutTrack(std::vector<std::uint8_t>& out, const std::uint8_t* body, std::size_t size) {
    const std::size_t head = out.size();
    PutBig(out, 0x4D54726B, 4);
    PutBig(out, 0, 4);  // the length, once known
    MidiTrackReader track(body, size);
    MidiEvent event;
    bool ended = false;
    while (track.Next(event)) {
        PutVlq(out, event.delta);
        out.push_back(event.status);
        if (event.status == kMidiMeta) {
            out.push_back(event.metaType);
            ended = event.metaType == kMidiEndOfTrack;
            if (ended) {
                PutVlq(out, 0);  // what a damaged End of Track carried is no part of it
                break;
            }
        }
        // Channel messages carry no length field, as their status already fixes how many data
        // bytes follow.
        if (event.status >= 0xF0)
            PutVlq(out, event.size);
        out.insert(out.end(), event.data, event.data + event.size);
    }
    // A track that was cut short gets its end here, at delta 0, so its last tick does not move.
    if (!ended)
        out.insert(out.end(), {0x00, kMidiMeta, kMidiEndOfTrack, 0x00});
    // The 8 bytes taken off are the chunk's tag and the length field itself, which the length does
    // not count.
    const std::size_t length = out.size() - head - 8;
    for (int i = 0; i < 4; ++i)
        out[head + 4 + i] = static_cast<std::uint8_t>(length >> (8 * (3 - i)));
}

}  // namespace

std::vector<std::uint8_t> NormaliseMidi(const std::uint8_t* data, std::size_t size) {
    MidiFileReader file;
    if (!file.Open(data, size))
        return {};
    std::vector<std::uint8_t> out;
    out.reserve(size + size / 2 + 64);
    PutBig(out, 0x4D546864, 4);
    PutBig(out, 6, 4);
    PutBig(out, file.Format(), 2);
    PutBig(out, 0, 2);  // the tracks, once counted
    PutBig(out, file.Division(), 2);
    std::uint32_t tracks = 0;
    const std::uint8_t* body = nullptr;
    std::size_t length = 0;
    // The header counts tracks in 16 bits, so reading stops at 65535 instead of letting the count
    // wrap.
    while (tracks < std::numeric_limits<std::uint16_t>::max() && file.NextTrack(body, length)) {
        PutTrack(out, body, length);
        ++tracks;
    }
    // The count sits after the tag (4 bytes), the header length (4) and the format (2).
    out[10] = static_cast<std::uint8_t>(tracks >> 8);
    out[11] = static_cast<std::uint8_t>(tracks);
    return out;
}

}  // namespace velmora::media
