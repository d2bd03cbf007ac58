/*
 * Implements the clock with std::chrono's steady clock and a thread sleep.
 */
#include "platform/linux/steady_clock.h"

#include <chrono>
#include <thread>

namespace velmora::platform {

uint32_t SteadyClock::TickCount() {
    auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count();
    // Keeps the low 32 bits: 4294967296 ms reads as 0, so intervals need unsigned subtraction.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

void SteadyClock::Sleep(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace velmora::platform
