#pragma once

#include <cstdint>

namespace velmora::platform {

// The time source of the frame clock. The engine never reads the time itself: a user's desktop
// gets the steady clock, a test or a headless render a fake clock it steps by hand, so the same
// ticks give the same frames.
class Clock {
  public:
    virtual ~Clock() = default;

    // Milliseconds since an arbitrary start, wrapping at 2^32 like a 32-bit tick counter.
    virtual uint32_t TickCount() = 0;
    // Waits about `milliseconds` (the fake clock only moves its time forward).
    virtual void Sleep(uint32_t milliseconds) = 0;
};

}  // namespace velmora::platform
