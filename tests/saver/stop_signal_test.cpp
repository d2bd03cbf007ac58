#include "saver/stop_signal.h"

#include <gtest/gtest.h>

#include <csignal>

#include "../package/thread_room.h"

namespace velmora::app::screensaver {
namespace {

// Without room for the thread that ends a slow stop, installing the handlers says so instead of
// ending the program, and a stop is still seen; with room the thread starts.
TEST(StopSignals, WithoutRoomForTheGraceThreadAStopIsStillSeen) {
#ifdef VELMORA_SANITIZER_SHADOW
    GTEST_SKIP() << "the address-space cap cannot be used beside the sanitizer's shadow memory";
#endif
    const std::size_t stack = velmora::testing::ThreadStackBytes();
    struct Case {
        const char* name;
        std::size_t room;
        bool graceStarts;
    };
    for (const Case& c :
         {Case{"no thread", stack / 2, false}, Case{"one thread", 2 * stack, true}}) {
        EXPECT_EXIT(velmora::testing::RunWithRoomFor(c.room,
                                                     [&] {
                                                         const bool started = InstallStopSignals();
                                                         if (started != c.graceStarts)
                                                             return false;
                                                         std::raise(SIGTERM);
                                                         return StopRequested();
                                                     }),
                    ::testing::ExitedWithCode(0), "")
            << c.name;
    }
}

}  // namespace
}  // namespace velmora::app::screensaver
