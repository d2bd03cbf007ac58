/*
 * Hands out a finished sample buffer as floats from a moving frame position. One mutex guards that
 * position and the running flag, so pulling and control may come from different threads; the
 * samples and the rate stay fixed after construction and are read without it.
 */
#include "media/pcm_audio.h"

#include <algorithm>

namespace velmora::media {

// `samples_` is declared before `lengthFrames_`, so it is already filled when Frames() caps the
// length.
PcmAudio::PcmAudio(std::vector<std::int16_t> stereo, int sampleRate, std::int64_t lengthFrames)
    : samples_(std::move(stereo)),
      rate_(sampleRate),
      lengthFrames_(std::min(lengthFrames, Frames())) {}

std::size_t PcmAudio::Pull(float* out, std::size_t frames, bool /*mayWait*/) {
    std::lock_guard lock(mutex_);
    if (!running_)
        return 0;
    // With 100 frames left and 256 asked for, 100 are written and returned; further pulls give 0.
    const std::size_t n =
        static_cast<std::size_t>(std::clamp<std::int64_t>(Frames() - frame_, 0, frames));
    const std::int16_t* in = samples_.data() + 2 * frame_;
    constexpr float kScale = 1.0f / 32768.0f;
    for (std::size_t i = 0; i < 2 * n; ++i)
        out[i] = in[i] * kScale;
    frame_ += static_cast<std::int64_t>(n);
    return n;
}

void PcmAudio::Start() {
    std::lock_guard lock(mutex_);
    running_ = true;
}

void PcmAudio::Stop() {
    std::lock_guard lock(mutex_);
    running_ = false;
}

bool PcmAudio::Running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void PcmAudio::Seek(std::int64_t ms) {
    std::lock_guard lock(mutex_);
    // At 48000 Hz, 500 ms is frame 24000. Seeking leaves the running flag alone.
    frame_ = std::clamp<std::int64_t>(ms * rate_ / 1000, 0, Frames());
}

std::int64_t PcmAudio::PositionMs() const {
    std::lock_guard lock(mutex_);
    return frame_ * 1000 / rate_;
}

bool PcmAudio::Ended() const {
    std::lock_guard lock(mutex_);
    return frame_ >= Frames();
}

}  // namespace velmora::media
