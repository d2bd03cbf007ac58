#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace velmora::media {

// A fixed ring of interleaved stereo float frames between a decoding thread and the mixer. Not
// locked itself: its owner guards it with the mutex it already holds for its state.
class StereoRing {
  public:
    explicit StereoRing(std::size_t capacityFrames = 0)
        : samples_(capacityFrames * 2, 0.0f), capacity_(capacityFrames) {}

    std::size_t Capacity() const { return capacity_; }
    std::size_t Count() const { return count_; }
    std::size_t Room() const { return capacity_ - count_; }
    std::size_t Bytes() const { return samples_.size() * sizeof(float); }
    void Clear() {
        head_ = 0;
        count_ = 0;
    }

    // Appends up to Room() frames; returns how many went in.
    std::size_t Write(const float* stereo, std::size_t frames) {
        frames = std::min(frames, Room());
        for (std::size_t done = 0; done < frames;) {
            const std::size_t tail = (head_ + count_) % capacity_;
            const std::size_t part = std::min(frames - done, capacity_ - tail);
            std::memcpy(samples_.data() + 2 * tail, stereo + 2 * done, part * 2 * sizeof(float));
            count_ += part;
            done += part;
        }
        return frames;
    }

    // Appends silence up to Room() frames.
    void WriteSilence(std::size_t frames) {
        frames = std::min(frames, Room());
        for (std::size_t done = 0; done < frames;) {
            const std::size_t tail = (head_ + count_) % capacity_;
            const std::size_t part = std::min(frames - done, capacity_ - tail);
            std::fill_n(samples_.data() + 2 * tail, part * 2, 0.0f);
            count_ += part;
            done += part;
        }
    }

    // Takes up to Count() frames from the front; returns how many came out.
    std::size_t Read(float* stereo, std::size_t frames) {
        frames = std::min(frames, count_);
        for (std::size_t done = 0; done < frames;) {
            const std::size_t part = std::min(frames - done, capacity_ - head_);
            std::memcpy(stereo + 2 * done, samples_.data() + 2 * head_, part * 2 * sizeof(float));
            head_ = (head_ + part) % capacity_;
            count_ -= part;
            done += part;
        }
        return frames;
    }

  private:
    std::vector<float> samples_;
    std::size_t capacity_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

}  // namespace velmora::media
