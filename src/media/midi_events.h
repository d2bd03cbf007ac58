#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::media {

// One event of a track with its status spelt out (running status already resolved).
struct MidiEvent {
    std::uint32_t delta = 0;
    std::uint8_t status = 0;    // a channel status 0x80-0xEF, 0xF0 or 0xF7 (SysEx), 0xFF (meta)
    std::uint8_t metaType = 0;  // for meta events
    const std::uint8_t* data =
        nullptr;  // the data bytes; of SysEx and meta, those after the length
    std::uint32_t size = 0;
};

inline constexpr std::uint8_t kMidiMeta = 0xFF;
inline constexpr std::uint8_t kMidiEndOfTrack = 0x2F;
inline constexpr std::uint8_t kMidiTempo = 0x51;

// Reads the events of one track body. Running status carries over meta and SysEx events: files in
// use write notes without a status right after them and mean the last channel status. The track
// stops at its End of Track (returned as the last event), at the end of its bytes, or where it is
// damaged: a data byte with no status before it, a message cut short, a system message that has
// no place in a file.
class MidiTrackReader {
  public:
    MidiTrackReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Next(MidiEvent& event);
    // How far the events read so far reach into the body.
    std::size_t Offset() const { return at_; }

  private:
    bool Byte(std::uint8_t& value);
    bool Vlq(std::uint32_t& value);
    bool Take(std::uint32_t count, MidiEvent& event);

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    std::uint8_t running_ = 0;
    bool stopped_ = false;
};

// Reads a Standard MIDI File's header and finds its track chunks; chunks of other kinds are
// skipped. A track chunk whose length runs past the end of the file is read as far as it goes, and
// when it ends with its End of Track the next chunk is looked for right after it.
class MidiFileReader {
  public:
    // False when the bytes are no MIDI file (no header, or a division of 0).
    bool Open(const std::uint8_t* data, std::size_t size);
    std::uint16_t Format() const { return format_; }
    std::uint16_t Division() const { return division_; }
    // The body of the next track; false after the last one.
    bool NextTrack(const std::uint8_t*& body, std::size_t& size);

  private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t at_ = 0;
    std::uint16_t format_ = 0;
    std::uint16_t division_ = 0;
};

}  // namespace velmora::media
