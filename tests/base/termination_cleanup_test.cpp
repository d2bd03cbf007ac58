#include "base/termination_cleanup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "../package/thread_room.h"

namespace velmora::base {
namespace {

// A process at its limit of threads cannot have the clean-up thread; it still starts, and a
// SIGTERM still ends it by that signal rather than by an abort. With room, the thread ends it.
TEST(TerminationCleanup, WithoutRoomForItsThreadASignalStillEndsTheProcess) {
#ifdef VELMORA_SANITIZER_SHADOW
    GTEST_SKIP() << "the address-space cap cannot be used beside the sanitizer's shadow memory";
#endif
    const std::size_t stack = velmora::testing::ThreadStackBytes();
    struct Case {
        const char* name;
        std::size_t room;
    };
    for (const Case& c : {Case{"no thread", stack / 2}, Case{"one thread", 2 * stack}}) {
        EXPECT_EXIT(velmora::testing::RunWithRoomFor(c.room,
                                                     []() -> bool {
                                                         TerminationCleanup::Install();
                                                         std::raise(SIGTERM);
                                                         // The clean-up thread ends the process
                                                         // on its own time.
                                                         for (;;) {
                                                             pause();
                                                         }
                                                     }),
                    ::testing::KilledBySignal(SIGTERM), "")
            << c.name;
    }
}

}  // namespace
}  // namespace velmora::base
