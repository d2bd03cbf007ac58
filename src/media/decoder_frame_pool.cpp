#include "media/decoder_frame_pool.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

namespace velmora::media {
namespace {

// Room before each picture for its size, which its release gives back to the budget; 64 bytes
// keep the picture on the alignment of FFmpeg's own allocations.
constexpr std::size_t kHeader = 64;
// What FFmpeg's own pools add to each plane, for vector code that reads past a row's end.
constexpr std::size_t kPlanePadding = 16 + 64 - 1;

void ReleaseAccounted(void* budget, std::uint8_t* data) {
    std::uint8_t* block = data - kHeader;
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, block, sizeof bytes);
    av_free(block);
    static_cast<base::MemoryBudget*>(budget)->Release(bytes);
}

}  // namespace

DecoderFramePool::~DecoderFramePool() {
    // The pool itself goes once its last picture is back; each picture gives its bytes back then.
    av_buffer_pool_uninit(&pool_);
    budget_->Release(ahead_.load());
}

void DecoderFramePool::Serve(AVCodecContext& codec) {
    codec.opaque = this;
    codec.get_buffer2 = GetBuffer;
}

std::size_t DecoderFramePool::PictureBytes() const {
    std::lock_guard lock(mutex_);
    return layout_.bytes;
}

int DecoderFramePool::PicturesMade() const {
    return made_.load();
}

bool DecoderFramePool::ReserveAhead(int pictures) {
    const std::size_t one = PictureBytes();
    if (one == 0) {
        return false;
    }
    if (pictures <= 0) {
        return true;
    }
    const std::uint64_t bytes = std::uint64_t(one + kHeader) * std::uint64_t(pictures);
    if (!budget_->Reserve(bytes)) {
        return false;
    }
    ahead_ += bytes;
    return true;
}

AVBufferRef* DecoderFramePool::Allocate(void* opaque, std::size_t size) {
    auto* self = static_cast<DecoderFramePool*>(opaque);
    const std::uint64_t bytes = std::uint64_t(size) + kHeader;
    // From what was reserved ahead while it lasts, else from the budget.
    std::uint64_t ahead = self->ahead_.load();
    bool paid = false;
    while (!paid && ahead >= bytes) {
        paid = self->ahead_.compare_exchange_weak(ahead, ahead - bytes);
    }
    if (!paid && !self->budget_->Reserve(bytes)) {
        return nullptr;
    }
    auto* block = static_cast<std::uint8_t*>(av_mallocz(size + kHeader));
    AVBufferRef* buffer = block == nullptr ? nullptr
                                           : av_buffer_create(block + kHeader, size,
                                                              ReleaseAccounted, self->budget_, 0);
    if (buffer == nullptr) {
        av_free(block);
        self->budget_->Release(bytes);
        return nullptr;
    }
    std::memcpy(block, &bytes, sizeof bytes);
    ++self->made_;
    return buffer;
}

// The planes as FFmpeg's own pools lay them out: the codec's aligned size, rows widened until
// every plane's row length is aligned, each plane padded; here all in one buffer.
bool DecoderFramePool::LayoutFor(AVCodecContext& codec, const AVFrame& frame, Layout& layout) {
    const auto format = static_cast<AVPixelFormat>(frame.format);
    int width = frame.width;
    int height = frame.height;
    if (width <= 0 || height <= 0 || av_pix_fmt_desc_get(format) == nullptr) {
        return false;
    }
    int align[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(&codec, &width, &height, align);
    int linesize[4] = {};
    for (bool unaligned = true; unaligned;) {
        if (av_image_fill_linesizes(linesize, format, width) < 0) {
            return false;
        }
        width += width & ~(width - 1);
        unaligned = false;
        for (int i = 0; i < 4; ++i) {
            unaligned = unaligned || (align[i] > 0 && linesize[i] % align[i] != 0);
        }
    }
    ptrdiff_t strides[4] = {linesize[0], linesize[1], linesize[2], linesize[3]};
    std::size_t sizes[4] = {};
    if (av_image_fill_plane_sizes(sizes, format, height, strides) < 0) {
        return false;
    }
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        layout.linesize[i] = linesize[i];
        layout.hasPlane[i] = sizes[i] != 0;
        layout.offset[i] = at;
        if (sizes[i] > SIZE_MAX / 2) {
            return false;
        }
        at += (sizes[i] + kPlanePadding + 63) / 64 * 64;
    }
    layout.bytes = at;
    return true;
}

AVBufferRef* DecoderFramePool::Take(const Layout& layout) {
    std::lock_guard lock(mutex_);
    if (pool_ == nullptr || layout.bytes != layout_.bytes) {
        // Pictures of the old size still in use keep their old pool until they are back.
        av_buffer_pool_uninit(&pool_);
        pool_ = av_buffer_pool_init2(layout.bytes, this, Allocate, nullptr);
        if (pool_ == nullptr) {
            return nullptr;
        }
    }
    layout_ = layout;
    return av_buffer_pool_get(pool_);
}

int DecoderFramePool::GetBuffer(AVCodecContext* codec, AVFrame* frame, int flags) {
    auto* self = static_cast<DecoderFramePool*>(codec->opaque);
    // A decoder that cannot decode into buffers of ours makes its own.
    if ((codec->codec->capabilities & AV_CODEC_CAP_DR1) == 0 || codec->hw_frames_ctx != nullptr) {
        return avcodec_default_get_buffer2(codec, frame, flags);
    }
    Layout layout;
    if (!LayoutFor(*codec, *frame, layout)) {
        return AVERROR(EINVAL);
    }
    AVBufferRef* buffer = self->Take(layout);
    if (buffer == nullptr) {
        return AVERROR(ENOMEM);  // past the budget: this picture is not decoded
    }
    frame->buf[0] = buffer;
    for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
        const bool plane = i < 4 && layout.hasPlane[i];
        frame->data[i] = plane ? buffer->data + layout.offset[i] : nullptr;
        frame->linesize[i] = i < 4 ? layout.linesize[i] : 0;
    }
    frame->extended_data = frame->data;
    return 0;
}

}  // namespace velmora::media
