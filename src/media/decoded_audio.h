#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/expected.h"
#include "base/memory_budget.h"
#include "media/audio_track.h"
#include "media/media_bytes.h"
#include "media/stereo_ring.h"

namespace velmora::media {

// The best audio stream of a media file, decoded by FFmpeg on a thread of its own into a short
// ring of stereo float samples at the output rate.
class DecodedAudio : public AudioTrack {
  public:
    // `originUs` is the stream time (microseconds, FFmpeg's time base) of position 0; a negative
    // value takes the stream's own start. The reason instead when the bytes hold no audio that
    // FFmpeg can decode, or when its buffers do not fit in `budget` (when given).
    static base::Expected<std::shared_ptr<DecodedAudio>> Open(std::shared_ptr<MediaBytes> bytes,
                                                              int sampleRate, std::int64_t originUs,
                                                              base::MemoryBudget* budget = nullptr);
    ~DecodedAudio() override;

    // Length of the stream in ms (0 when unknown).
    std::int64_t DurationMs() const { return durationMs_; }

    std::size_t Pull(float* out, std::size_t frames, bool mayWait) override;
    void Start() override;
    void Stop() override;
    bool Running() const override;
    void Seek(std::int64_t ms) override;
    std::int64_t PositionMs() const override;
    bool Ended() const override;

  private:
    struct Decoder;
    DecodedAudio() = default;
    void Run();
    // Pushes converted samples that start at output frame `at`; false when a seek overtook them.
    bool Push(const float* stereo, std::size_t frames, std::int64_t at, std::uint64_t generation);

    std::unique_ptr<Decoder> decoder_;
    int rate_ = 48000;
    std::int64_t durationMs_ = 0;
    base::BudgetReservation reservation_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    StereoRing ring_;
    std::int64_t playFrame_ = 0;  // output frame of the next sample handed out
    std::int64_t seekFrame_ = 0;
    bool seekPending_ = true;
    std::uint64_t generation_ = 0;
    bool eof_ = false;
    bool running_ = false;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace velmora::media
