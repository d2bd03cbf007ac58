#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio_sink.h"

namespace velmora::platform {

// Takes the mix block by block when the output is pumped, for whoever sends it on: a video
// export's encoder, or a page that schedules each frame's sound in its Web Audio graph.
class CaptureAudioSink : public AudioSink {
  public:
    // `silent`: nobody hears the capture (an export), as opposed to a player that plays it.
    CaptureAudioSink(int sampleRate, bool silent, std::string description)
        : sampleRate_(sampleRate), silent_(silent), description_(std::move(description)) {}
    int SampleRate() const override { return sampleRate_; }
    bool RealTime() const override { return false; }
    bool Silent() const override { return silent_; }
    std::string Describe() const override { return description_; }
    bool Start(PullFunction) override { return true; }
    void Stop() override {}
    void Write(const float* stereo, std::size_t frames) override {
        samples_.insert(samples_.end(), stereo, stereo + 2 * frames);
    }
    // The interleaved stereo samples written since the last call.
    std::vector<float> Take() { return std::exchange(samples_, {}); }

  private:
    int sampleRate_;
    bool silent_;
    std::string description_;
    std::vector<float> samples_;
};

}  // namespace velmora::platform
