#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace velmora::platform {

// Pulls blocks at the pace of the steady clock, as a device would, for sinks without a device.
class PacedPump {
  public:
    using Block = std::function<void(float* stereo, std::size_t frames)>;
    PacedPump() = default;
    ~PacedPump() { Stop(); }
    // False when no thread can be started (a process at its limit).
    bool Start(int sampleRate, Block block);
    void Stop();

  private:
    std::atomic<bool> running_{false};
    std::thread thread_;
};

}  // namespace velmora::platform
