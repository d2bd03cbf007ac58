#pragma once

// Standard MIDI Files put together byte by byte, for the tests of the MIDI readers.

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::media::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Join(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline Bytes BigEndian(std::uint32_t value, int bytes) {
    Bytes out;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return out;
}

// A chunk that declares `length`, whatever its body holds.
inline Bytes Chunk(const std::string& id, std::uint32_t length, const Bytes& body) {
    return Join({Bytes(id.begin(), id.end()), BigEndian(length, 4), body});
}

inline Bytes Header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division) {
    return Chunk("MThd", 6,
                 Join({BigEndian(format, 2), BigEndian(tracks, 2), BigEndian(division, 2)}));
}

// A file of the given division with one MTrk chunk per track body.
inline Bytes Song(std::uint16_t division, const std::vector<Bytes>& tracks,
                  std::uint16_t format = 1) {
    Bytes song = Header(format, static_cast<std::uint16_t>(tracks.size()), division);
    for (const Bytes& track : tracks)
        song = Join({song, Chunk("MTrk", static_cast<std::uint32_t>(track.size()), track)});
    return song;
}

inline const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

// A variable-length quantity (a delta time).
inline Bytes Vlq(std::uint32_t value) {
    Bytes out = {static_cast<std::uint8_t>(value & 0x7F)};
    while ((value >>= 7) != 0)
        out.insert(out.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
    return out;
}

}  // namespace velmora::media::testing
