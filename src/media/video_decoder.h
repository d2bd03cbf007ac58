#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/expected.h"
#include "base/memory_budget.h"
#include "media/media_bytes.h"
#include "render/surface.h"

namespace velmora::media {

// The first video stream of a movie, decoded on demand: ShowFrameAt(p) leaves exactly the frame
// displayed at p ms in a surface. Position 0 is the first decoded frame, whatever its timestamp
// (AVI with reordered frames starts at the reordering delay).
class VideoDecoder {
  public:
    // The decoder, or why there is no decodable video or no first frame, or why what it needs to
    // play passes `budget`. Every picture the decoder makes, and the rows a picture is converted
    // through, count against `budget` (none: unbounded) for as long as they live; a picture the
    // budget cannot hold later is not decoded, and the last one shown stays.
    static base::Expected<std::unique_ptr<VideoDecoder>> Open(std::shared_ptr<MediaBytes> bytes,
                                                              base::MemoryBudget* budget = nullptr);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    // Length in ms from the first frame (0 when the file does not say).
    std::int64_t LengthMs() const { return lengthMs_; }
    // Stream time of position 0, in microseconds (for the sound to start in step).
    std::int64_t OriginUs() const;
    std::int64_t DecodedFrames() const { return decodedFrames_; }

    // Puts the frame displayed at `ms` into `surface` (made Width() x Height() when it is not).
    // False when no frame can be had; the surface then keeps its previous picture.
    bool ShowFrameAt(std::int64_t ms, render::CSurface& surface);

  private:
    struct State;
    VideoDecoder();
    std::unique_ptr<State> state_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int64_t lengthMs_ = 0;
    std::int64_t decodedFrames_ = 0;
};

}  // namespace velmora::media
