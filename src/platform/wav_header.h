#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmora::platform {

constexpr uint16_t kWavPcm = 1;
constexpr uint16_t kWavIeeeFloat = 3;
constexpr std::size_t kWavHeaderSize = 44;

struct WavFormat {
    uint16_t formatTag = kWavPcm;
    uint16_t channels = 1;
    uint32_t sampleRate = 22050;
    uint16_t bitsPerSample = 16;
};

// The header of a WAV file whose `dataBytes` of interleaved samples follow it at once.
std::array<uint8_t, kWavHeaderSize> WavHeader(const WavFormat& format, uint32_t dataBytes);

}  // namespace velmora::platform
