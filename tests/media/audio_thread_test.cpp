#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../package/thread_room.h"
#include "media/decoded_audio.h"
#include "media/media_bytes.h"
#include "platform/wav_header.h"

namespace velmora::media {
namespace {

// A second of a quiet 16-bit mono tone, as a WAV file in memory.
std::vector<std::uint8_t> QuietWav() {
    const platform::WavFormat format{.channels = 1, .sampleRate = 22050, .bitsPerSample = 16};
    std::vector<std::uint8_t> samples(format.sampleRate * 2);
    for (std::size_t i = 0; i < samples.size(); i += 2) {
        samples[i] = static_cast<std::uint8_t>(i % 64);
    }
    const auto header = platform::WavHeader(format, static_cast<std::uint32_t>(samples.size()));
    std::vector<std::uint8_t> file(header.size() + samples.size());
    std::memcpy(file.data(), header.data(), header.size());
    std::memcpy(file.data() + header.size(), samples.data(), samples.size());
    return file;
}

// A sound whose decoding thread cannot start is refused with its reason, and the program goes on;
// with room for the thread the same bytes open.
TEST(DecodedAudio, ASoundWithoutRoomForItsThreadIsRefusedWithTheReason) {
#ifdef VELMORA_SANITIZER_SHADOW
    GTEST_SKIP() << "the address-space cap cannot be used beside the sanitizer's shadow memory";
#endif
    const std::vector<std::uint8_t> wav = QuietWav();
    const std::size_t stack = velmora::testing::ThreadStackBytes();
    struct Case {
        const char* name;
        std::size_t room;
        bool opens;
    };
    for (const Case& c :
         {Case{"no thread", stack / 2, false}, Case{"one thread", 2 * stack, true}}) {
        EXPECT_EXIT(velmora::testing::RunWithRoomFor(
                        c.room,
                        [&] {
                            auto audio = DecodedAudio::Open(
                                MediaBytes::FromMemory(wav.data(), wav.size()), 44100, -1);
                            return c.opens ? audio.has_value()
                                           : !audio &&
                                                 audio.error().find("thread") != std::string::npos;
                        }),
                    ::testing::ExitedWithCode(0), "")
            << c.name;
    }
}

}  // namespace
}  // namespace velmora::media
