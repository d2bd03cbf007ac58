#pragma once

#include "platform/audio_sink.h"
#include "platform/null/paced_pump.h"

namespace velmora::platform {

// Throws the samples away: in real time (paced like a device, so media clocks advance) or only
// when pumped.
class NullAudioSink : public AudioSink {
  public:
    NullAudioSink(int sampleRate, bool realTime) : sampleRate_(sampleRate), realTime_(realTime) {}
    int SampleRate() const override { return sampleRate_; }
    bool RealTime() const override { return realTime_; }
    bool Silent() const override { return true; }
    std::string Describe() const override { return "null"; }
    bool Start(PullFunction pull) override;
    void Stop() override { pump_.Stop(); }

  private:
    int sampleRate_;
    bool realTime_;
    PacedPump pump_;
};

}  // namespace velmora::platform
