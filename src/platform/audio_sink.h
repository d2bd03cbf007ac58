#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace velmora::platform {

// Where mixed samples go. Real-time sinks pull from their own thread; the others receive blocks
// through Write when their output is pumped.
class AudioSink {
  public:
    using PullFunction = std::function<void(float* stereo, std::size_t frames)>;
    virtual ~AudioSink() = default;
    virtual int SampleRate() const = 0;
    virtual bool RealTime() const = 0;
    virtual bool Silent() const = 0;
    virtual std::string Describe() const = 0;
    // Begins pulling (real-time sinks); false when the device cannot start.
    virtual bool Start(PullFunction pull) = 0;
    // Stops pulling; no call of the pull function runs after it returns.
    virtual void Stop() = 0;
    // A block of a pumped output.
    virtual void Write(const float* /*stereo*/, std::size_t /*frames*/) {}
};

}  // namespace velmora::platform
