#include "media/midi_events.h"

namespace velmora::media {

namespace {

std::uint32_t Big(const std::uint8_t* p, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Data bytes a channel message of the status carries.
std::uint32_t ChannelDataSize(std::uint8_t status) {
    const int high = status & 0xF0;
    return high == 0xC0 || high == 0xD0 ? 1 : 2;
}

}  // namespace

bool MidiTrackReader::Byte(std::uint8_t& value) {
    if (at_ >= size_)
        return false;
    value = data_[at_++];
    return true;
}

// A variable-length quantity of at most 4 bytes.
bool MidiTrackReader::Vlq(std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint8_t b = 0;
        if (!Byte(b))
            return false;
        value = (value << 7) | (b & 0x7F);
        if ((b & 0x80) == 0)
            return true;
    }
    return false;
}

bool MidiTrackReader::Take(std::uint32_t count, MidiEvent& event) {
    if (count > size_ - at_)
        return false;
    event.data = data_ + at_;
    event.size = count;
    at_ += count;
    return true;
}

bool MidiTrackReader::Next(MidiEvent& event) {
    if (stopped_)
        return false;
    stopped_ = true;  // until the event is read whole
    event = MidiEvent{};
    if (!Vlq(event.delta) || at_ >= size_)
        return false;
    if ((data_[at_] & 0x80) != 0) {
        event.status = data_[at_++];
    } else if (running_ != 0) {
        event.status = running_;
    } else {
        return false;  // data without a status
    }
    std::uint32_t length = 0;
    if (event.status == kMidiMeta) {
        if (!Byte(event.metaType) || !Vlq(length) || !Take(length, event))
            return false;
        stopped_ = event.metaType == kMidiEndOfTrack;
        return true;
    }
    if (event.status == 0xF0 || event.status == 0xF7) {
        if (!Vlq(length) || !Take(length, event))
            return false;
        stopped_ = false;
        return true;
    }
    if (event.status > 0xF0)
        return false;  // a system message has no place in a file
    if (!Take(ChannelDataSize(event.status), event))
        return false;
    for (std::uint32_t i = 0; i < event.size; ++i) {
        if ((event.data[i] & 0x80) != 0)
            return false;  // a status byte where the message needs data: cut short
    }
    running_ = event.status;
    stopped_ = false;
    return true;
}

bool MidiFileReader::Open(const std::uint8_t* data, std::size_t size) {
    data_ = data;
    size_ = size;
    at_ = 0;
    if (size < 14 || Big(data, 4) != 0x4D546864)
        return false;
    const std::uint32_t headerLength = Big(data + 4, 4);
    if (headerLength < 6 || headerLength > size - 8)
        return false;
    format_ = static_cast<std::uint16_t>(Big(data + 8, 2));
    division_ = static_cast<std::uint16_t>(Big(data + 12, 2));
    at_ = 8 + std::size_t{headerLength};
    // Without tempo a frame rate needs its ticks a frame; of a rate, the frames a second are never
    // 0 (the byte is negative).
    return (division_ & 0x8000) != 0 ? (division_ & 0xFF) != 0 : division_ != 0;
}

bool MidiFileReader::NextTrack(const std::uint8_t*& body, std::size_t& size) {
    while (size_ - at_ >= 8) {
        const std::uint32_t chunk = Big(data_ + at_, 4);
        const std::uint32_t length = Big(data_ + at_ + 4, 4);
        at_ += 8;
        const std::size_t available = size_ - at_;
        if (length <= available) {
            const std::size_t start = at_;
            at_ += length;
            if (chunk != 0x4D54726B)
                continue;
            body = data_ + start;
            size = length;
            return true;
        }
        if (chunk != 0x4D54726B) {
            at_ = size_;
            return false;
        }
        // The length runs past the end: the track goes as far as its End of Track.
        body = data_ + at_;
        MidiTrackReader track(body, available);
        MidiEvent event;
        bool ended = false;
        while (track.Next(event))
            ended = event.status == kMidiMeta && event.metaType == kMidiEndOfTrack;
        size = ended ? track.Offset() : available;
        at_ += size;
        return true;
    }
    at_ = size_;
    return false;
}

}  // namespace velmora::media
