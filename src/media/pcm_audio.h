#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "media/audio_track.h"

namespace velmora::media {

// A whole sound already rendered into memory as 16-bit stereo at the output rate (MIDI songs).
class PcmAudio : public AudioTrack {
  public:
    // `lengthFrames` is the length the sound counts (what follows it still plays).
    PcmAudio(std::vector<std::int16_t> stereo, int sampleRate, std::int64_t lengthFrames);
    std::int64_t LengthMs() const { return lengthFrames_ * 1000 / rate_; }
    std::int64_t Frames() const { return static_cast<std::int64_t>(samples_.size() / 2); }

    std::size_t Pull(float* out, std::size_t frames, bool mayWait) override;
    void Start() override;
    void Stop() override;
    bool Running() const override;
    void Seek(std::int64_t ms) override;
    std::int64_t PositionMs() const override;
    bool Ended() const override;

  private:
    std::vector<std::int16_t> samples_;
    int rate_;
    std::int64_t lengthFrames_;
    mutable std::mutex mutex_;
    std::int64_t frame_ = 0;
    bool running_ = false;
};

}  // namespace velmora::media
