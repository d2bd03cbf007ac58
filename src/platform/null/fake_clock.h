#pragma once

#include "platform/clock.h"

namespace velmora::platform {

// A clock that moves only when told to: tests and headless renders step it by whole frame times.
// Sleep advances it, so a wait for a condition that depends on the clock still ends.
class FakeClock : public Clock {
  public:
    explicit FakeClock(uint32_t start = 1) : now_(start) {}

    uint32_t TickCount() override { return now_; }
    void Sleep(uint32_t milliseconds) override { now_ += milliseconds; }

    void Set(uint32_t now) { now_ = now; }
    void Advance(uint32_t milliseconds) { now_ += milliseconds; }

  private:
    uint32_t now_;
};

}  // namespace velmora::platform
