#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "base/memory_budget.h"

extern "C" {
struct AVBufferPool;
struct AVBufferRef;
struct AVCodecContext;
struct AVFrame;
}

namespace velmora::media {

// The pictures a video decoder decodes into, counted against a Work's memory budget. FFmpeg's own
// pools hold as many pictures as a stream asks for (a reference list of 16 at 16000 x 16000 is
// 6 GB) outside any budget; this pool takes each picture's bytes from the budget when it is first
// made, and a picture the budget cannot hold fails to decode instead of being allocated. A decoder
// that uses it must be freed before the pool.
class DecoderFramePool {
  public:
    explicit DecoderFramePool(base::MemoryBudget& budget) : budget_(&budget) {}
    ~DecoderFramePool();
    DecoderFramePool(const DecoderFramePool&) = delete;
    DecoderFramePool& operator=(const DecoderFramePool&) = delete;

    // Makes `codec` (before it is opened) take its pictures from this pool.
    void Serve(AVCodecContext& codec);

    // Reserves, ahead of need, the bytes of `pictures` more pictures of the size decoded last, so
    // that a movie which opens can hold the pictures it plays with. False (nothing reserved) when
    // the budget cannot hold them, or when nothing was decoded yet.
    bool ReserveAhead(int pictures);

    // The bytes of one picture of the size decoded last (0 before the first).
    std::size_t PictureBytes() const;
    // Pictures made so far (each is kept for reuse until the pool goes).
    int PicturesMade() const;

  private:
    struct Layout {
        int format = -1;
        int width = 0;
        int height = 0;
        int linesize[4] = {};
        std::size_t offset[4] = {};
        bool hasPlane[4] = {};
        std::size_t bytes = 0;
    };
    static int GetBuffer(AVCodecContext* codec, AVFrame* frame, int flags);
    static AVBufferRef* Allocate(void* opaque, std::size_t size);
    static bool LayoutFor(AVCodecContext& codec, const AVFrame& frame, Layout& layout);
    AVBufferRef* Take(const Layout& layout);

    base::MemoryBudget* budget_;
    mutable std::mutex mutex_;
    AVBufferPool* pool_ = nullptr;
    Layout layout_;
    // Bytes reserved ahead and not yet given to a picture.
    std::atomic<std::uint64_t> ahead_{0};
    std::atomic<int> made_{0};
};

}  // namespace velmora::media
