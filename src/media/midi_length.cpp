#include "media/midi_length.h"

#include <algorithm>
#include <map>

namespace velmora::media {

namespace {

class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool AtEnd() const { return at_ >= size_; }
    bool Byte(std::uint8_t& value) {
        if (at_ >= size_)
            return false;
        value = data_[at_++];
        return true;
    }
    bool Peek(std::uint8_t& value) const {
        if (at_ >= size_)
            return false;
        value = data_[at_];
        return true;
    }
    bool Skip(std::uint64_t count) {
        if (count > size_ - at_)
            return false;
        at_ += static_cast<std::size_t>(count);
        return true;
    }
    bool Big(int bytes, std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < bytes; ++i) {
            std::uint8_t b = 0;
            if (!Byte(b))
                return false;
            value = (value << 8) | b;
        }
        return true;
    }
    // A variable-length quantity of at most 4 bytes.
    bool Vlq(std::uint32_t& value) {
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
    const std::uint8_t* Here() const { return data_ + at_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Walks one track: its last tick, and its tempo changes (tick -> microseconds a quarter).
std::uint64_t WalkTrack(Reader track, std::multimap<std::uint64_t, std::uint32_t>& tempos) {
    std::uint64_t tick = 0;
    std::uint64_t last = 0;
    std::uint8_t running = 0;
    while (!track.AtEnd()) {
        std::uint32_t delta = 0;
        if (!track.Vlq(delta))
            break;
        tick += delta;
        std::uint8_t status = 0;
        if (!track.Peek(status))
            break;
        if ((status & 0x80) != 0) {
            track.Byte(status);
        } else if (running != 0) {
            status = running;
        } else {
            break;  // data without a status
        }
        if (status == 0xFF) {
            std::uint8_t type = 0;
            std::uint32_t length = 0;
            if (!track.Byte(type) || !track.Vlq(length))
                break;
            if (type == 0x51 && length == 3) {
                const std::uint8_t* p = track.Here();
                if (!track.Skip(3))
                    break;
                tempos.emplace(tick, (std::uint32_t{p[0]} << 16) | (p[1] << 8) | p[2]);
            } else if (!track.Skip(length)) {
                break;
            }
            last = tick;
            if (type == 0x2F)
                break;  // end of track
            running = 0;
        } else if (status == 0xF0 || status == 0xF7) {
            std::uint32_t length = 0;
            if (!track.Vlq(length) || !track.Skip(length))
                break;
            last = tick;
            running = 0;
        } else if (status >= 0xF0) {
            break;  // a system message has no place in a file
        } else {
            const int high = status & 0xF0;
            if (!track.Skip(high == 0xC0 || high == 0xD0 ? 1 : 2))
                break;
            running = status;
            last = tick;
        }
    }
    return last;
}

}  // namespace

std::int64_t MidiSongLengthMs(const std::uint8_t* data, std::size_t size) {
    Reader file(data, size);
    std::uint32_t magic = 0;
    std::uint32_t headerLength = 0;
    if (!file.Big(4, magic) || magic != 0x4D546864 || !file.Big(4, headerLength) ||
        headerLength < 6)
        return -1;
    std::uint32_t format = 0;
    std::uint32_t tracks = 0;
    std::uint32_t division = 0;
    if (!file.Big(2, format) || !file.Big(2, tracks) || !file.Big(2, division) ||
        !file.Skip(headerLength - 6) || division == 0)
        return -1;
    std::multimap<std::uint64_t, std::uint32_t> tempos;
    std::uint64_t lastTick = 0;
    while (!file.AtEnd()) {
        std::uint32_t chunk = 0;
        std::uint32_t length = 0;
        if (!file.Big(4, chunk) || !file.Big(4, length))
            break;
        const std::uint8_t* body = file.Here();
        const bool complete = file.Skip(length);
        // A cut last chunk is read as far as it goes.
        const std::size_t available =
            complete ? length : static_cast<std::size_t>(data + size - body);
        if (chunk == 0x4D54726B)
            lastTick = std::max(lastTick, WalkTrack({body, available}, tempos));
        if (!complete)
            break;
    }
    if ((division & 0x8000) != 0) {
        // Frames a second and ticks a frame, without tempo.
        const int frames = -static_cast<std::int8_t>(division >> 8);
        const int ticks = static_cast<int>(division & 0xFF);
        if (frames <= 0 || ticks <= 0)
            return -1;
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
