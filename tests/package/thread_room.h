#pragma once

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <functional>

// The address-space cap cannot be used beside a sanitizer's shadow memory.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMORA_SANITIZER_SHADOW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELMORA_SANITIZER_SHADOW 1
#endif
#endif

namespace velmora::testing {

// The stack a new thread maps, by default.
inline std::size_t ThreadStackBytes() {
    pthread_attr_t attributes;
    std::size_t bytes = 0;
    pthread_getattr_default_np(&attributes);
    pthread_attr_getstacksize(&attributes, &bytes);
    pthread_attr_destroy(&attributes);
    return bytes;
}

// Runs `step` in this (child) process with only `room` bytes of address space beyond what it holds
// now, so that no more threads than fit their stacks in it can start; exits 0 when the step says
// so. A step that hangs ends by the alarm instead.
[[noreturn]] inline void RunWithRoomFor(std::size_t room, const std::function<bool()>& step) {
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlimit cap{pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + room, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &cap);
    alarm(60);
    std::_Exit(step() ? 0 : 1);
}

}  // namespace velmora::testing
