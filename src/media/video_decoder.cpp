#include "media/video_decoder.h"

#include <algorithm>
#include <deque>
#include <thread>
#include <vector>

#include "media/decoder_frame_pool.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace velmora::media {

namespace {

// A decoded picture and the stream time it is displayed from.
struct TimedFrame {
    AVFrame* frame = nullptr;
    std::int64_t ts = 0;
    bool valid = false;
    bool timeUnknown = false;  // no timestamp and nothing before it since the seek
};

// Pictures from this size decode on several threads.
constexpr std::int64_t kThreadedPixels = 640 * 360;
// Pictures above this decode without frame threads (about 4K).
constexpr std::int64_t kFrameThreadPixels = 4096 * 2160;
// The least a picture costs a movie: its frame surface (4 bytes a pixel) and the decoder's
// current and next picture (1.5 bytes a pixel each). A stream whose pictures could not be held
// even so is refused before FFmpeg allocates anything of their size.
constexpr std::int64_t kLeastBytesPerPixel = 7;

// The rows a picture is converted through when it cannot be converted into the surface itself.
int ConversionStride(int width) {
    return (width * 4 + 63) / 64 * 64;
}
std::size_t ConversionBytes(int width, int height) {
    return static_cast<std::size_t>(ConversionStride(width)) *
               static_cast<std::size_t>(height + 1) +
           64;
}

}  // namespace

struct VideoDecoder::State {
    std::unique_ptr<Demuxer> demuxer;
    base::MemoryBudget* budget = nullptr;
    // Outlives the codec, whose pictures it holds (members go after the destructor's body).
    std::unique_ptr<DecoderFramePool> pictures;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    std::vector<std::uint8_t> converted;
    base::BudgetReservation conversion;  // the bytes of `converted`
    AVPacket* packet = nullptr;
    std::deque<AVPacket*> ahead;  // read but not yet sent to the decoder
    int streamIndex = -1;
    AVRational timeBase{1, 1};
    std::int64_t origin = 0;         // stream time of position 0
    std::int64_t frameDuration = 1;  // stream time of one frame, for frames without a timestamp
    TimedFrame current;              // the frame at or before the last target
    TimedFrame next;                 // the first frame after it, once decoded
    bool endOfStream = false;
    bool drained = false;       // the decoder was sent the end
    std::int64_t shownTs = -1;  // timestamp of the frame in the surface
    const render::CSurface* shownSurface = nullptr;
    std::int64_t lastTs = -1;
    // The container's timestamps come from parsing the stream (MPEG program and transport).
    bool guessedAfterSeek = false;
    // The most frames from one key frame to the next seen so far: the most a seek decodes.
    int observedKeyInterval = 0;
    int sinceKey = -1;  // frames since the last key frame; -1 before the first one
    int KeyInterval() const { return observedKeyInterval > 0 ? observedKeyInterval : 12; }

    ~State() {
        DropAhead();
        av_frame_free(&current.frame);
        av_frame_free(&next.frame);
        av_packet_free(&packet);
        sws_freeContext(scaler);
        avcodec_free_context(&codec);
    }

    // Decodes the next frame into `out`; false at the end of the stream.
    bool DecodeOne(TimedFrame& out, std::int64_t& counter) {
        AVFormatContext* format = demuxer->Context();
        while (true) {
            const int got = avcodec_receive_frame(codec, out.frame);
            if (got == 0) {
                ++counter;
                std::int64_t ts = out.frame->best_effort_timestamp;
                out.timeUnknown = false;
                if (ts == AV_NOPTS_VALUE) {
                    out.timeUnknown = lastTs < 0;
                    ts = lastTs >= 0 ? lastTs + frameDuration : origin;
                }
                lastTs = ts;
                out.ts = ts;
                out.valid = true;
                if (out.frame->key_frame) {
                    if (sinceKey > 0)
                        observedKeyInterval =
                            std::clamp(std::max(observedKeyInterval, sinceKey), 1, 600);
                    sinceKey = 0;
                }
                if (sinceKey >= 0)
                    ++sinceKey;
                return true;
            }
            if (got == AVERROR_EOF) {
                out.valid = false;
                endOfStream = true;
                return false;
            }
            if (got != AVERROR(EAGAIN)) {
                out.valid = false;
                endOfStream = true;
                return false;
            }
            if (drained) {
                out.valid = false;
                endOfStream = true;
                return false;
            }
            if (!ahead.empty()) {
                avcodec_send_packet(codec, ahead.front());
                av_packet_free(&ahead.front());
                ahead.pop_front();
                continue;
            }
            const int read = av_read_frame(format, packet);
            if (read < 0) {
                avcodec_send_packet(codec, nullptr);
                drained = true;
                continue;
            }
            if (packet->stream_index == streamIndex)
                avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
    }

    // After a seek: reads on without decoding up to `target` and keeps only the packets from
    // the last key frame before it, so a demuxer whose seek lands some key frames early (ASF)
    // costs reading, not decoding.
    void SkipToLastKey(std::int64_t target) {
        constexpr std::size_t kMaxAhead = 1024;
        const std::int64_t reorderDelay =
            frameDuration * (demuxer->Context()->streams[streamIndex]->codecpar->video_delay);
        std::size_t lastKey = 0;
        bool sawKey = false;
        while (ahead.size() < kMaxAhead) {
            AVPacket* read = av_packet_alloc();
            if (read == nullptr || av_read_frame(demuxer->Context(), read) < 0) {
                av_packet_free(&read);
                break;
            }
            if (read->stream_index != streamIndex) {
                av_packet_free(&read);
                continue;
            }
            const std::int64_t decodeTs = read->dts != AV_NOPTS_VALUE ? read->dts : read->pts;
            // A packet timed by its decoding time alone may be shown up to the reordering
            // delay later.
            const std::int64_t showTs = read->pts != AV_NOPTS_VALUE   ? read->pts
                                        : read->dts != AV_NOPTS_VALUE ? read->dts + reorderDelay
                                                                      : AV_NOPTS_VALUE;
            const bool key = (read->flags & AV_PKT_FLAG_KEY) != 0;
            ahead.push_back(read);
            if (key && showTs != AV_NOPTS_VALUE && showTs <= target) {
                lastKey = ahead.size() - 1;
                sawKey = true;
            }
            if (decodeTs != AV_NOPTS_VALUE && decodeTs > target)
                break;
        }
        if (!sawKey)
            return;
        for (std::size_t i = 0; i < lastKey; ++i)
            av_packet_free(&ahead[i]);
        ahead.erase(ahead.begin(), ahead.begin() + static_cast<std::ptrdiff_t>(lastKey));
    }

    void DropAhead() {
        for (AVPacket*& queued : ahead)
            av_packet_free(&queued);
        ahead.clear();
    }

    // The stream time after the last packet (demuxing only), or -1.
    std::int64_t ScanEnd() {
        std::int64_t end = -1;
        std::int64_t count = 0;
        // A picture timed by its decoding time alone is shown up to the reordering delay later.
        const std::int64_t delay =
            frameDuration * demuxer->Context()->streams[streamIndex]->codecpar->video_delay;
        while (av_read_frame(demuxer->Context(), packet) >= 0) {
            if (packet->stream_index == streamIndex) {
                const std::int64_t duration =
                    packet->duration > 0 ? packet->duration : frameDuration;
                if (packet->pts != AV_NOPTS_VALUE) {
                    end = std::max(end, packet->pts + duration);
                } else if (packet->dts != AV_NOPTS_VALUE) {
                    end = std::max(end, packet->dts + delay + duration);
                }
                ++count;
            }
            av_packet_unref(packet);
        }
        if (end < 0 && count > 0)
            end = origin + count * frameDuration;
        return end;
    }

    // The same for the last few megabytes only, enough to reach the last pictures.
    std::int64_t ScanTailEnd() {
        AVFormatContext* format = demuxer->Context();
        const std::int64_t size = avio_size(format->pb);
        constexpr std::int64_t kTail = 4 * 1024 * 1024;
        if (size > kTail && av_seek_frame(format, -1, size - kTail, AVSEEK_FLAG_BYTE) < 0)
            return -1;
        return ScanEnd();
    }

    void SeekTo(std::int64_t ts) {
        if (av_seek_frame(demuxer->Context(), streamIndex, ts, AVSEEK_FLAG_BACKWARD) < 0)
            SeekToStart();
        Flush();
    }

    // Back to the first byte: a search by timestamps can miss the first group of pictures.
    void SeekToStart() {
        AVFormatContext* format = demuxer->Context();
        if ((format->iformat->flags & AVFMT_NO_BYTE_SEEK) != 0 ||
            av_seek_frame(format, -1, 0, AVSEEK_FLAG_BYTE) < 0)
            av_seek_frame(format, streamIndex, origin, AVSEEK_FLAG_BACKWARD);
        Flush();
    }

    void Flush() {
        DropAhead();
        avcodec_flush_buffers(codec);
        current.valid = false;
        next.valid = false;
        endOfStream = false;
        drained = false;
        lastTs = -1;
        sinceKey = -1;
    }

    // The stream time where `frame` stops being displayed, when the file says.
    // Only durations up to the nominal frame's are taken: demuxers that parse the stream give
    // some pictures the duration of several.
    std::int64_t EndOf(const TimedFrame& frame) const {
        const std::int64_t duration = frame.frame->pkt_duration;
        return duration > 0 && duration <= frameDuration ? frame.ts + duration : -1;
    }

    // True when `current` is the frame displayed at `target`.
    bool Holds(std::int64_t target) const {
        if (!current.valid || current.ts > target)
            return false;
        if (next.valid)
            return next.ts > target;
        if (endOfStream)
            return true;
        const std::int64_t end = EndOf(current);
        return end > target;
    }

    // Moves forward until `current` is the frame displayed at `target` (or the stream ends).
    void DecodeForward(std::int64_t target, std::int64_t& counter) {
        while (!Holds(target)) {
            if (!next.valid && (endOfStream || !DecodeOne(next, counter)))
                return;
            if (current.valid && next.ts > target)
                return;
            std::swap(current, next);
            next.valid = false;
            if (current.ts > target)
                return;  // nothing earlier exists
        }
    }

    bool ReserveConversion(int width, int height) {
        const std::size_t bytes = ConversionBytes(width, height);
        if (conversion.Held() && conversion.Bytes() >= bytes)
            return true;
        conversion = base::BudgetReservation(budget, bytes);
        return conversion.Held();
    }

    bool Convert(const AVFrame& frame, render::CSurface& surface, int width, int height) {
        // The JPEG formats are the plain ones with the full range of levels.
        auto pixelFormat = static_cast<AVPixelFormat>(frame.format);
        int fullRange = frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        switch (pixelFormat) {
            case AV_PIX_FMT_YUVJ420P:
                pixelFormat = AV_PIX_FMT_YUV420P;
                fullRange = 1;
                break;
            case AV_PIX_FMT_YUVJ422P:
                pixelFormat = AV_PIX_FMT_YUV422P;
                fullRange = 1;
                break;
            case AV_PIX_FMT_YUVJ444P:
                pixelFormat = AV_PIX_FMT_YUV444P;
                fullRange = 1;
                break;
            case AV_PIX_FMT_YUVJ440P:
                pixelFormat = AV_PIX_FMT_YUV440P;
                fullRange = 1;
                break;
            default:
                break;
        }
        scaler = sws_getCachedContext(scaler, frame.width, frame.height, pixelFormat, width, height,
                                      AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (scaler == nullptr)
            return false;
        const int colourSpace =
            frame.colorspace != AVCOL_SPC_UNSPECIFIED ? frame.colorspace : SWS_CS_DEFAULT;
        const int* coefficients = sws_getCoefficients(colourSpace);
        sws_setColorspaceDetails(scaler, coefficients, fullRange, coefficients, 1, 0, 1 << 16,
                                 1 << 16);
        // swscale writes whole vectors, past the end of a row when the width is not a multiple
        // of them: such pictures go through a padded buffer of their own. Either way the unused
        // byte, which swscale sets, is cleared: it must read as 0 as in every other surface.
        std::uint32_t* pixels = surface.LockPixels();
        if (pixels == nullptr)
            return false;
        const bool direct = width % 32 == 0 && surface.Pitch() == width * 4;
        const int stride = direct ? surface.Pitch() : ConversionStride(width);
        if (!direct) {
            if (!ReserveConversion(width, height)) {
                surface.UnlockPixels();
                return false;
            }
            converted.resize(ConversionBytes(width, height));
        }
        std::uint8_t* planes[4] = {
            direct ? reinterpret_cast<std::uint8_t*>(pixels) : converted.data(), nullptr, nullptr,
            nullptr};
        int pitches[4] = {stride, 0, 0, 0};
        const auto ClearUnusedByte = [&](int from, int to) {
            for (int y = from; y < to; ++y) {
                const auto* in = reinterpret_cast<const std::uint32_t*>(
                    planes[0] + static_cast<std::size_t>(stride) * y);
                std::uint32_t* row = surface.Row(y);
                for (int x = 0; x < width; ++x)
                    row[x] = in[x] & 0x00FFFFFFu;
            }
        };
        if (frame.width != width || frame.height != height) {
            sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, pitches);
            ClearUnusedByte(0, height);
        } else {
            // In bands, so each band is cleared while it is still in the cache.
            const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(pixelFormat);
            constexpr int kBand = 64;
            int done = 0;
            for (int top = 0; top < height; top += kBand) {
                const std::uint8_t* band[4] = {};
                for (int plane = 0; plane < 4 && frame.data[plane] != nullptr; ++plane) {
                    const bool chroma = layout != nullptr && (plane == 1 || plane == 2) &&
                                        (layout->flags & AV_PIX_FMT_FLAG_PAL) == 0;
                    const int rows = chroma ? top >> layout->log2_chroma_h : top;
                    band[plane] = frame.data[plane] +
                                  static_cast<std::ptrdiff_t>(rows) * frame.linesize[plane];
                }
                if ((layout != nullptr && (layout->flags & AV_PIX_FMT_FLAG_PAL) != 0))
                    band[1] = frame.data[1];  // the palette is not a band
                const int made = sws_scale(scaler, band, frame.linesize, top,
                                           std::min(kBand, height - top), planes, pitches);
                if (made <= 0)
                    continue;
                ClearUnusedByte(done, std::min(done + made, height));
                done += made;
            }
        }
        surface.UnlockPixels();
        return true;
    }
};

VideoDecoder::VideoDecoder() : state_(std::make_unique<State>()) {}
VideoDecoder::~VideoDecoder() = default;

std::int64_t VideoDecoder::OriginUs() const {
    return av_rescale_q(state_->origin, state_->timeBase, AV_TIME_BASE_Q);
}

base::Expected<std::unique_ptr<VideoDecoder>> VideoDecoder::Open(std::shared_ptr<MediaBytes> bytes,
                                                                 base::MemoryBudget* budget) {
    std::unique_ptr<VideoDecoder> decoder(new VideoDecoder);
    State& s = *decoder->state_;
    s.budget = budget;
    const std::int64_t maxPixels = PixelsWithinBudget(budget, kLeastBytesPerPixel);
    auto demuxer = Demuxer::Open(std::move(bytes), maxPixels);
    if (!demuxer)
        return base::Unexpected{std::move(demuxer).error()};
    s.demuxer = std::move(demuxer).value();
    AVFormatContext* format = s.demuxer->Context();
    const AVCodec* codec = nullptr;
    const int index = s.demuxer->SelectStream(Demuxer::StreamKind::Video, &codec);
    if (index < 0) {
        return base::Unexpected{std::string("no video stream")};
    }
    AVStream* stream = format->streams[index];
    s.codec = avcodec_alloc_context3(codec);
    if (s.codec == nullptr || avcodec_parameters_to_context(s.codec, stream->codecpar) < 0) {
        return base::Unexpected{std::string("the video cannot be decoded")};
    }
    if (maxPixels > 0)
        s.codec->max_pixels = maxPixels;  // FFmpeg refuses larger pictures before allocating them
    if (budget != nullptr) {
        s.pictures = std::make_unique<DecoderFramePool>(*budget);
        s.pictures->Serve(*s.codec);
    }
    // Each frame thread holds a picture of its own: large pictures decode on slices only.
    const std::int64_t declaredPixels =
        std::int64_t{stream->codecpar->width} * std::max(stream->codecpar->height, 0);
    // Threads pay off for large pictures only: starting them costs more than decoding a small
    // movie's frames (about 6 ms an open for 4 frame threads).
    s.codec->thread_count =
        declaredPixels >= kThreadedPixels
            ? static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u))
            : 1;
    s.codec->thread_type =
        declaredPixels > kFrameThreadPixels ? FF_THREAD_SLICE : FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (avcodec_open2(s.codec, codec, nullptr) < 0) {
        return base::Unexpected{std::string("the video cannot be decoded")};
    }
    s.packet = av_packet_alloc();
    s.current.frame = av_frame_alloc();
    s.next.frame = av_frame_alloc();
    if (s.packet == nullptr || s.current.frame == nullptr || s.next.frame == nullptr) {
        return base::Unexpected{std::string("out of memory")};
    }
    s.streamIndex = index;
    s.guessedAfterSeek = (format->iformat->flags & AVFMT_TS_DISCONT) != 0;
    s.timeBase = stream->time_base;
    const AVRational rate =
        stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
        s.frameDuration = std::max<std::int64_t>(1, av_rescale_q(1, av_inv_q(rate), s.timeBase));
    }
    if (!s.DecodeOne(s.current, decoder->decodedFrames_)) {
        return base::Unexpected{std::string("no video frame")};
    }
    s.origin = s.current.ts;
    decoder->width_ = s.current.frame->width;
    decoder->height_ = s.current.frame->height;
    if (decoder->width_ <= 0 || decoder->height_ <= 0) {
        return base::Unexpected{std::string("no picture size")};
    }
    std::int64_t lengthMs = 0;
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
        lengthMs = format->duration / 1000;
    } else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        lengthMs = av_rescale_q(stream->duration, s.timeBase, {1, 1000});
    }
    const bool fromBitRate = format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
    if (lengthMs <= 0 || fromBitRate || s.guessedAfterSeek) {
        // A guess from the bit rate is far off for bare streams: walk the packets instead.
        // Program streams end their length at the last picture with a timestamp, which can be
        // a group of pictures before the real end.
        const std::int64_t end = lengthMs <= 0 || fromBitRate ? s.ScanEnd() : s.ScanTailEnd();
        if (end > s.origin) {
            const std::int64_t scanned = av_rescale_q(end - s.origin, s.timeBase, {1, 1000});
            lengthMs = fromBitRate ? scanned : std::max(lengthMs, scanned);
        }
        s.SeekToStart();
        if (!s.DecodeOne(s.current, decoder->decodedFrames_)) {
            return base::Unexpected{std::string("no video frame")};
        }
    }
    decoder->lengthMs_ = lengthMs;
    // What playing needs is reserved now, so that a movie which opens can play: the current and
    // the next picture, one a frame thread, one the decoder keeps as reference (more, such as a
    // long list of references, is reserved as it is made), and the rows of the conversion.
    const int held =
        3 + ((s.codec->active_thread_type & FF_THREAD_FRAME) != 0 ? s.codec->thread_count : 0);
    if (s.pictures && !s.pictures->ReserveAhead(held - s.pictures->PicturesMade())) {
        return base::Unexpected{std::string("its pictures pass the memory budget")};
    }
    if (decoder->width_ % 32 != 0 && !s.ReserveConversion(decoder->width_, decoder->height_)) {
        return base::Unexpected{std::string("its pictures pass the memory budget")};
    }
    return decoder;
}

bool VideoDecoder::ShowFrameAt(std::int64_t ms, render::CSurface& surface) {
    State& s = *state_;
    if (surface.Width() != width_ || surface.Height() != height_) {
        if (surface.CreateBlank(width_, height_, 32) != 0)
            return false;
        s.shownSurface = nullptr;
    }
    // Round down: the frame displayed at p starts at or before p, never after.
    const std::int64_t target =
        s.origin + av_rescale_q_rnd(std::max<std::int64_t>(ms, 0), {1, 1000}, s.timeBase,
                                    static_cast<AVRounding>(AV_ROUND_DOWN));
    const bool holds = s.current.valid && s.current.ts <= target;
    if (!s.Holds(target)) {
        // Ahead by less than a key-frame interval: decoding on is cheaper than seeking.
        const std::int64_t window = s.frameDuration * s.KeyInterval();
        if (!(holds && target - s.current.ts <= window)) {
            std::int64_t seekTs = target;
            std::int64_t step = s.frameDuration * std::max(s.KeyInterval(), 1);
            std::int64_t guessedLanding = -1;
            for (int attempt = 0; attempt < 8; ++attempt) {
                s.SeekTo(seekTs);
                // Only the first try: a landing after the target goes back without it.
                if (attempt == 0 && !s.guessedAfterSeek)
                    s.SkipToLastKey(target);
                if (!s.DecodeOne(s.current, decodedFrames_))
                    break;
                if (seekTs <= s.origin) {
                    if (s.current.ts > target) {
                        s.SeekToStart();
                        s.DecodeOne(s.current, decodedFrames_);
                    }
                    break;
                }
                // Landed after the target (the index pointed past a key frame), or so near the
                // end that the frames came out of the drained decoder without timestamps: go
                // back further.
                if (s.current.ts > target || s.current.timeUnknown) {
                    seekTs = std::max(s.origin, seekTs - step);
                    step *= 2;
                    continue;
                }
                // Program streams carry timestamps on some pictures only, and the first group
                // decoded after a seek gets them one picture off. Start a group earlier, so the
                // target's group is decoded with the timestamps settled.
                const bool guessed = s.guessedAfterSeek && s.current.frame->pts == AV_NOPTS_VALUE;
                if (guessed && (guessedLanding < 0 || s.current.ts >= guessedLanding)) {
                    // The search may land on the same group again: keep going back until an
                    // earlier one is reached.
                    if (guessedLanding < 0)
                        guessedLanding = s.current.ts;
                    seekTs = std::max(s.origin, std::min(seekTs, s.current.ts) - step);
                    step *= 2;
                    continue;
                }
                break;
            }
            if (!s.current.valid) {
                // Nothing decodes from here on (a damaged tail): start over from the beginning.
                s.SeekToStart();
                if (!s.DecodeOne(s.current, decodedFrames_))
                    return false;
            }
        }
        s.DecodeForward(target, decodedFrames_);
    }
    if (!s.current.valid)
        return false;
    if (s.shownTs == s.current.ts && s.shownSurface == &surface)
        return true;
    if (!s.Convert(*s.current.frame, surface, width_, height_))
        return false;
    s.shownTs = s.current.ts;
    s.shownSurface = &surface;
    return true;
}

}  // namespace velmora::media
