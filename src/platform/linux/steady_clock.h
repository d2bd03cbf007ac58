#pragma once

#include "platform/clock.h"

namespace velmora::platform {

// Wall time for a real player: the monotonic clock, so a change of the system time never makes
// playback jump.
class SteadyClock : public Clock {
  public:
    uint32_t TickCount() override;
    void Sleep(uint32_t milliseconds) override;
};

}  // namespace velmora::platform
