#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/audio_sink.h"

namespace velmora::platform {

// The page's Web Audio graph as the output device. The worker that runs the engine cannot reach
// an audio context, so the output is pumped with each frame's time and the page schedules the
// blocks it is handed; the mixer and its volume arithmetic are the desktop's.
class WebAudioSink : public AudioSink {
  public:
    explicit WebAudioSink(int sampleRate) : sampleRate_(sampleRate) {}
    int SampleRate() const override { return sampleRate_; }
    bool RealTime() const override { return false; }
    bool Silent() const override { return false; }
    std::string Describe() const override { return "Web Audio"; }
    bool Start(PullFunction) override { return true; }
    void Stop() override {}
    void Write(const float* stereo, std::size_t frames) override {
        samples_.insert(samples_.end(), stereo, stereo + frames * 2);
    }
    // The interleaved stereo samples written since the last call.
    std::vector<float> Take() { return std::exchange(samples_, {}); }

  private:
    int sampleRate_;
    std::vector<float> samples_;
};

}  // namespace velmora::platform
