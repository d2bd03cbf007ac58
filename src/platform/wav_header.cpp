/*
 * Fills a 44-byte WAV header at fixed offsets. Numbers go through Put16 and Put32, which store the
 * low byte first whatever the host's byte order.
 */
#include "platform/wav_header.h"

#include <cstring>

namespace velmora::platform {

namespace {

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::array<uint8_t, kWavHeaderSize> WavHeader(const WavFormat& format, uint32_t dataBytes) {
    // Bytes in one frame across the channels: 2 channels of 32 bits give 8.
    const uint16_t blockAlign = static_cast<uint16_t>(format.channels * format.bitsPerSample / 8);
    std::array<uint8_t, kWavHeaderSize> h{};
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so 44 - 8 = 36 header bytes count.
    Put32(h.data() + 4, 36 + dataBytes);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    Put32(h.data() + 16, 16);
    Put16(h.data() + 20, format.formatTag);
    Put16(h.data() + 22, format.channels);
    Put32(h.data() + 24, format.sampleRate);
    Put32(h.data() + 28, format.sampleRate * blockAlign);
    Put16(h.data() + 32, blockAlign);
    Put16(h.data() + 34, format.bitsPerSample);
    std::memcpy(h.data() + 36, "data", 4);
    Put32(h.data() + 40, dataBytes);
    return h;
}

}  // namespace velmora::platform
