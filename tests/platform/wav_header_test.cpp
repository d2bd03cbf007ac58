/*
 * Builds WAV headers for three formats and reads their fields back at fixed offsets. The two
 * helpers assemble the numbers byte by byte, so the checks hold whatever the byte order of the
 * machine.
 */
#include "platform/wav_header.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::platform {
namespace {

uint32_t U32At(const std::array<uint8_t, kWavHeaderSize>& h, size_t at) {
    // The bytes are widened to uint32_t before the shift; as int, a top byte of 128 or more would
    // not fit after << 24.
    return uint32_t{h[at]} | uint32_t{h[at + 1]} << 8 | uint32_t{h[at + 2]} << 16 |
           uint32_t{h[at + 3]} << 24;
}

uint16_t U16At(const std::array<uint8_t, kWavHeaderSize>& h, size_t at) {
    return static_cast<uint16_t>(h[at] | h[at + 1] << 8);
}

TEST(WavHeader, DescribesTheSamplesThatFollow) {
    struct Case {
        WavFormat format;
        uint32_t dataBytes;
        uint32_t byteRate;
        uint16_t blockAlign;
    };
    // The block size is channels x bits / 8 and the byte rate is that times the sample rate: 2 x
    // 32 / 8 = 8, and 8 x 48000 = 384000.
    const Case cases[] = {
        {{kWavPcm, 1, 22050, 16}, 22050, 44100, 2},
        {{kWavIeeeFloat, 2, 48000, 32}, 24000, 384000, 8},
        {{kWavPcm, 2, 8000, 8}, 0, 16000, 2},
    };
    for (const Case& c : cases) {
        const auto h = WavHeader(c.format, c.dataBytes);
        SCOPED_TRACE(c.format.sampleRate);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data()), 4), "RIFF");
        // The RIFF size leaves out the first 8 bytes of the 44-byte header, hence 36. With no data
        // it is still 36.
        EXPECT_EQ(U32At(h, 4), 36 + c.dataBytes);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data() + 8), 8), "WAVEfmt ");
        EXPECT_EQ(U32At(h, 16), 16u);
        EXPECT_EQ(U16At(h, 20), c.format.formatTag);
        EXPECT_EQ(U16At(h, 22), c.format.channels);
        EXPECT_EQ(U32At(h, 24), c.format.sampleRate);
        EXPECT_EQ(U32At(h, 28), c.byteRate);
        EXPECT_EQ(U16At(h, 32), c.blockAlign);
        EXPECT_EQ(U16At(h, 34), c.format.bitsPerSample);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data() + 36), 4), "data");
        EXPECT_EQ(U32At(h, 40), c.dataBytes);
    }
}

}  // namespace
}  // namespace velmora::platform
