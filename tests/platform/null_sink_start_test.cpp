/*
 * Checks what Start reports when a real-time sink can or cannot create its pacing thread. Each
 * sink is paired with each amount of room, and every pair runs in its own child process through
 * EXPECT_EXIT, so the cap set for one pair does not reach the next.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "../package/thread_room.h"
#include "platform/null/null_audio_sink.h"
#include "platform/null/wav_file_sink.h"

namespace velmora::platform {
namespace {

// A real-time sink whose pacing thread cannot start says so from Start, and the program goes on;
// with room for the thread it starts.
TEST(NullSinks, ASinkWithoutRoomForItsPaceThreadFailsToStart) {
#ifdef VELMORA_SANITIZER_SHADOW
    GTEST_SKIP() << "the address-space cap cannot be used beside the sanitizer's shadow memory";
#endif
    const std::string wav = ::testing::TempDir() + "velmora-null-sink-start.wav";
    struct Sink {
        const char* name;
        // A factory rather than a finished sink, so that construction as well as Start happens in
        // the child process under the cap.
        std::function<std::unique_ptr<AudioSink>()> make;
    };
    const Sink sinks[] = {
        {"null", [] { return std::make_unique<NullAudioSink>(44100, true); }},
        {"wav", [&] { return std::make_unique<WavFileSink>(wav, 44100, true); }},
    };
    const std::size_t stack = velmora::testing::ThreadStackBytes();
    struct Room {
        std::size_t bytes;
        bool starts;
    };
    for (const Sink& sink : sinks) {
        for (const Room& room : {Room{stack / 2, false}, Room{2 * stack, true}}) {
            EXPECT_EXIT(velmora::testing::RunWithRoomFor(room.bytes,
                                                         [&] {
                                                             auto made = sink.make();
                                                             const bool started = made->Start(
                                                                 [](float*, std::size_t) {});
                                                             // Stop is called after a failed Start too, so a sink
                                                             // must accept it without a running thread.
                                                             made->Stop();
                                                             // Start has to return false with half a stack and
                                                             // true with two; any other pairing fails the case.
                                                             return started == room.starts;
                                                         }),
                        ::testing::ExitedWithCode(0), "")
                << sink.name << (room.starts ? " with room" : " without room");
        }
    }
    // The result is ignored, as there may be no file to delete.
    std::remove(wav.c_str());
}

}  // namespace
}  // namespace velmora::platform
