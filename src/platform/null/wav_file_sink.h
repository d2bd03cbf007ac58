#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/audio_sink.h"
#include "platform/null/paced_pump.h"

namespace velmora::platform {

// Writes the mix to a WAV file of 32-bit float stereo samples, in real time or when pumped. The
// header is kept up to date after every block, so the file is readable while it grows.
class WavFileSink : public AudioSink {
  public:
    WavFileSink(std::string path, int sampleRate, bool realTime);
    ~WavFileSink() override;
    bool IsOpen() const { return fd_ >= 0; }
    int SampleRate() const override { return sampleRate_; }
    bool RealTime() const override { return realTime_; }
    bool Silent() const override { return true; }
    std::string Describe() const override { return "wav:" + path_; }
    bool Start(PullFunction pull) override;
    void Stop() override { pump_.Stop(); }
    void Write(const float* stereo, std::size_t frames) override;
    uint64_t FramesWritten() const;

  private:
    void WriteHeader();
    std::string path_;
    int sampleRate_;
    bool realTime_;
    int fd_ = -1;
    mutable std::mutex mutex_;
    uint64_t frames_ = 0;
    PacedPump pump_;
};

}  // namespace velmora::platform
