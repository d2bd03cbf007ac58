#include "media/decoded_audio.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace velmora::media {

namespace {

constexpr std::int64_t kPrerollUs = 200000;
// Output frames converted at a time. A frame of a sound at a very low rate becomes many output
// samples; they are made a piece at a time, the rest of the input waiting in the resampler.
constexpr std::size_t kConvertFrames = 4096;
// The highest rate recorded sound uses (studio masters reach 768 kHz). The resampler's filter
// grows with the ratio of the rates: a stream claiming a rate of millions of samples a second
// asks it for gigabytes, and its frames are not sound.
constexpr int kHighestSampleRate = 768000;
// A picture of a video stream as the probing decoder holds it (YUV 4:2:0).
constexpr std::int64_t kDecodedPictureBytes = 2;

}  // namespace

struct DecodedAudio::Decoder {
    std::unique_ptr<Demuxer> demuxer;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    AVRational timeBase{1, 1};
    std::int64_t originUs = 0;
    std::vector<float> converted;
    // Resampler input as it was set up.
    int inRate = 0;
    int inFormat = -1;
    AVChannelLayout inLayout{};

    // These functions accept null pointers, so a Decoder that Open gives up halfway is released
    // too. The demuxer, being a member, goes after this body.
    ~Decoder() {
        swr_free(&resampler);
        avcodec_free_context(&codec);
        av_packet_free(&packet);
        av_frame_free(&frame);
        av_channel_layout_uninit(&inLayout);
    }

    // The length in ms of the uncompressed samples the file really holds from its first packet
    // on, or -1 when the codec is compressed (its length is an estimate anyway) or the file
    // holds no packet at all (-2). A header may promise more than a file cut short has.
    std::int64_t PcmHeldMs(std::int64_t fileSize) {
        const AVCodecParameters& p = *demuxer->Context()->streams[streamIndex]->codecpar;
        const int bits = av_get_bits_per_sample(static_cast<AVCodecID>(p.codec_id));
        if (bits <= 0 || p.sample_rate <= 0 || p.ch_layout.nb_channels <= 0)
            return -1;
        // This uses up the first packet. Nothing is lost, because Run seeks before it decodes.
        if (av_read_frame(demuxer->Context(), packet) < 0)
            return -2;
        const std::int64_t start = packet->pos;
        av_packet_unref(packet);
        if (start < 0 || fileSize <= 0)
            return -1;
        // For example, 44100 Hz in stereo with 16 bits is 176400 bytes per second, so 1764000
        // bytes from the first packet on give 10000 ms.
        const double bytesPerSecond =
            static_cast<double>(p.sample_rate) * p.ch_layout.nb_channels * bits / 8.0;
        return static_cast<std::int64_t>(static_cast<double>(fileSize - start) * 1000.0 /
                                         bytesPerSecond);
    }

    bool SetUpResampler(const AVFrame& f, int rate) {
        if (resampler != nullptr && f.sample_rate == inRate && f.format == inFormat &&
            av_channel_layout_compare(&f.ch_layout, &inLayout) == 0)
            return true;
        swr_free(&resampler);
        av_channel_layout_uninit(&inLayout);
        if (f.sample_rate <= 0 || f.sample_rate > kHighestSampleRate)
            return false;
        AVChannelLayout in{};
        if (f.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || f.ch_layout.nb_channels <= 0) {
            av_channel_layout_default(&in, std::max(f.ch_layout.nb_channels, 1));
        } else {
            av_channel_layout_copy(&in, &f.ch_layout);
        }
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, rate, &in,
                                static_cast<AVSampleFormat>(f.format), f.sample_rate, 0,
                                nullptr) < 0) {
            av_channel_layout_uninit(&in);
            return false;
        }
        // A mono sound plays at its full level on both speakers, not 3 dB down.
        const double monoToBoth[2] = {1.0, 1.0};
        if (in.nb_channels == 1)
            swr_set_matrix(resampler, monoToBoth, 1);
        if (swr_init(resampler) < 0) {
            swr_free(&resampler);
            av_channel_layout_uninit(&in);
            return false;
        }
        inRate = f.sample_rate;
        inFormat = f.format;
        inLayout = in;
        return true;
    }
};

base::Expected<std::shared_ptr<DecodedAudio>> DecodedAudio::Open(std::shared_ptr<MediaBytes> bytes,
                                                                 int sampleRate,
                                                                 std::int64_t originUs,
                                                                 base::MemoryBudget* budget) {
    auto decoder = std::make_unique<Decoder>();
    const std::int64_t fileSize = bytes->Size();
    // A sound file may hold a video stream too, which probing would decode: its pictures are
    // held to what the budget could still take, as a movie's are.
    auto demuxer =
        Demuxer::Open(std::move(bytes), PixelsWithinBudget(budget, kDecodedPictureBytes));
    if (!demuxer)
        return base::Unexpected{std::move(demuxer).error()};
    decoder->demuxer = std::move(demuxer).value();
    AVFormatContext* format = decoder->demuxer->Context();
    const AVCodec* codec = nullptr;
    const int index = decoder->demuxer->SelectStream(Demuxer::StreamKind::Audio, &codec);
    if (index < 0) {
        return base::Unexpected{std::string("no audio stream")};
    }
    AVStream* stream = format->streams[index];
    decoder->codec = avcodec_alloc_context3(codec);
    if (decoder->codec == nullptr ||
        avcodec_parameters_to_context(decoder->codec, stream->codecpar) < 0 ||
        avcodec_open2(decoder->codec, codec, nullptr) < 0) {
        return base::Unexpected{std::string("the audio cannot be decoded")};
    }
    decoder->packet = av_packet_alloc();
    decoder->frame = av_frame_alloc();
    if (decoder->packet == nullptr || decoder->frame == nullptr) {
        return base::Unexpected{std::string("out of memory")};
    }
    decoder->streamIndex = index;
    decoder->timeBase = stream->time_base;
    if (originUs < 0) {
        originUs = stream->start_time != AV_NOPTS_VALUE
                       ? av_rescale_q(stream->start_time, stream->time_base, AV_TIME_BASE_Q)
                       : 0;
    }
    decoder->originUs = originUs;

    std::shared_ptr<DecodedAudio> audio(new DecodedAudio);
    audio->rate_ = sampleRate;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        audio->durationMs_ = av_rescale_q(stream->duration, stream->time_base, {1, 1000});
    } else if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
        audio->durationMs_ = format->duration / 1000;
    }
    // A file cut short plays what it holds, and is as long as that.
    const std::int64_t heldMs = decoder->PcmHeldMs(fileSize);
    if (heldMs == -2) {
        return base::Unexpected{std::string("the sound holds no samples")};
    }
    if (heldMs >= 0 && audio->durationMs_ > heldMs)
        audio->durationMs_ = heldMs;
    const auto ringFrames = static_cast<std::size_t>(std::max(sampleRate / 2, 1));
    // The ring and the conversion buffer are all the samples a sound holds, whatever its rate.
    audio->reservation_ =
        base::BudgetReservation(budget, (ringFrames + kConvertFrames) * 2 * sizeof(float));
    if (!audio->reservation_.Held()) {
        return base::Unexpected{std::string("the sound's buffers pass the memory budget")};
    }
    audio->ring_ = StereoRing(ringFrames);
    decoder->converted.resize(kConvertFrames * 2);
    audio->decoder_ = std::move(decoder);
    try {
        audio->thread_ = std::thread([raw = audio.get()] { raw->Run(); });
    } catch (const std::system_error&) {
        return base::Unexpected{std::string("no thread can be started to decode the sound")};
    }
    return audio;
}

DecodedAudio::~DecodedAudio() {
    {
        // Set under the mutex, so that a thread about to wait cannot miss it. Both Run and a Push
        // waiting for room give up on quit_, which lets the join return.
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

// Opens only the way for Pull. The decoder thread does not look at running_, so it can fill the
// ring while the sound is stopped.
void DecodedAudio::Start() {
    std::lock_guard lock(mutex_);
    running_ = true;
}

void DecodedAudio::Stop() {
    std::lock_guard lock(mutex_);
    running_ = false;
}

bool DecodedAudio::Running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

// Records the request and empties the ring; Run does the seek itself on its thread. The position
// changes at once, so PositionMs gives the target before anything is decoded. Negative times count
// as 0, and 1500 ms at 48000 Hz is frame 72000.
void DecodedAudio::Seek(std::int64_t ms) {
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        seekPending_ = true;
        seekFrame_ = std::max<std::int64_t>(ms, 0) * rate_ / 1000;
        playFrame_ = seekFrame_;
        ring_.Clear();
        eof_ = false;
    }
    changed_.notify_all();
}

std::int64_t DecodedAudio::PositionMs() const {
    std::lock_guard lock(mutex_);
    // Counts the frames that Pull has handed out, so it stands still when the ring runs dry.
    return playFrame_ * 1000 / rate_;
}

bool DecodedAudio::Ended() const {
    std::lock_guard lock(mutex_);
    // Decoding runs ahead of playback, so the end of the file is not the end of the sound until
    // the ring is empty too.
    return eof_ && ring_.Count() == 0 && !seekPending_;
}

std::size_t DecodedAudio::Pull(float* out, std::size_t frames, bool mayWait) {
    std::unique_lock lock(mutex_);
    if (!running_)
        return 0;
    if (mayWait) {
        // Waits until the request can be met in full, or until no more will come. The time limit
        // keeps a slow decoder from holding the caller for good; whatever the ring has by then is
        // read.
        changed_.wait_for(lock, std::chrono::seconds(2), [&] {
            return quit_ || !running_ || (!seekPending_ && (ring_.Count() >= frames || eof_));
        });
        if (!running_)
            return 0;
    }
    const std::size_t n = ring_.Read(out, frames);
    playFrame_ += static_cast<std::int64_t>(n);
    // Unlocked first, so that a Push woken by the new room can take the mutex at once.
    lock.unlock();
    changed_.notify_all();
    return n;
}

bool DecodedAudio::Push(const float* stereo, std::size_t frames, std::int64_t at,
                        std::uint64_t generation) {
    std::unique_lock lock(mutex_);
    // The decoder's first samples after a seek may start before or after the target.
    const std::int64_t expected = playFrame_ + static_cast<std::int64_t>(ring_.Count());
    if (generation != generation_)
        return false;
    // With playFrame_ at 48000 and 1000 frames in the ring, frame 49000 is expected; a block of
    // 1000 frames starting at 48600 loses its first 400.
    if (at < expected) {
        const std::int64_t skip = std::min<std::int64_t>(expected - at, frames);
        stereo += 2 * skip;
        frames -= static_cast<std::size_t>(skip);
    } else if (at > expected && ring_.Count() == 0 && at - expected < rate_) {
        // A gap at the seek target: leave it silent.
        ring_.WriteSilence(static_cast<std::size_t>(at - expected));
    }
    while (frames > 0) {
        // The wait releases the mutex, so Pull can make room and Seek can step in. The generation
        // is tested again after it, because the ring may by then belong to another place.
        changed_.wait(lock, [&] { return quit_ || generation != generation_ || ring_.Room() > 0; });
        if (quit_ || generation != generation_)
            return false;
        const std::size_t part = ring_.Write(stereo, frames);
        stereo += 2 * part;
        frames -= part;
        changed_.notify_all();
    }
    return true;
}

// Each round either serves a pending seek or reads one packet and decodes what it yields. The
// locals are the thread's own; nextFrame below 0 means that the place after a seek is not known
// yet and is to be taken from the first timestamp.
void DecodedAudio::Run() {
    Decoder& d = *decoder_;
    AVFormatContext* format = d.demuxer->Context();
    std::uint64_t generation = 0;
    std::int64_t nextFrame = 0;  // output frame of the next converted sample
    bool decoding = false;
    std::int64_t seekTarget = 0;
    std::int64_t seekBack = 0;  // microseconds before the target of the last seek
    std::int64_t seekedToUs = 0;
    auto SeekStream = [&](std::int64_t us) {
        seekedToUs = std::max<std::int64_t>(us, 0);
        const std::int64_t ts =
            av_rescale_q_rnd(d.originUs + std::max<std::int64_t>(us, 0), AV_TIME_BASE_Q, d.timeBase,
                             static_cast<AVRounding>(AV_ROUND_DOWN | AV_ROUND_PASS_MINMAX));
        // When the seek by time fails, decoding restarts at byte 0.
        if (av_seek_frame(format, d.streamIndex, ts, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(format, d.streamIndex, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE);
        // The codec and the resampler may hold samples from the old place. Flushing also lets a
        // drained codec take packets again, and SetUpResampler builds a new resampler at the next
        // frame.
        avcodec_flush_buffers(d.codec);
        swr_free(&d.resampler);
        nextFrame = -1;
    };
    while (true) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return quit_ || seekPending_ || (decoding && !eof_); });
            if (quit_)
                return;
            if (seekPending_) {
                seekPending_ = false;
                generation = generation_;
                const std::int64_t target = seekFrame_;
                // The seek reads the medium, so it runs without the lock and does not hold up
                // Pull. A newer request made meanwhile is found by the next wait.
                lock.unlock();
                seekTarget = target;
                // Start a little early: the first frames decoded after a seek may come out
                // silent (MP3 frames borrow bits from the frames before them).
                seekBack = kPrerollUs;
                // For 3000 ms at 48000 Hz the target is frame 144000 and the stream is sought at
                // 2800000 microseconds; landing exactly there gives 9600 frames for Push to drop.
                SeekStream(target * 1000000 / rate_ - seekBack);
                decoding = true;
                continue;
            }
        }
        int code = av_read_frame(format, d.packet);
        // A read error and the end of the file are treated alike: the null packet makes the codec
        // release the frames it holds back, and then the sound ends.
        if (code < 0) {
            avcodec_send_packet(d.codec, nullptr);  // drain
        } else {
            if (d.packet->stream_index == d.streamIndex)
                avcodec_send_packet(d.codec, d.packet);
            av_packet_unref(d.packet);
        }
        while (avcodec_receive_frame(d.codec, d.frame) == 0) {
            const std::int64_t pts = d.frame->best_effort_timestamp;
            if (pts != AV_NOPTS_VALUE) {
                // At 48000 Hz, 2500000 microseconds after the origin is output frame 120000. Once
                // nextFrame is known, only a difference of more than 4800 frames, a tenth of a
                // second, replaces it.
                const std::int64_t us = av_rescale_q(pts, d.timeBase, AV_TIME_BASE_Q) - d.originUs;
                const std::int64_t at = av_rescale(us, rate_, 1000000);
                // Streams without an index (MP3) may land after the target: go back further.
                if (nextFrame < 0 && at > seekTarget + rate_ / 1000 && seekedToUs > 0) {
                    // The distance grows from 0.2 s to 1 s, then 2 s, 4 s and so on. SeekStream
                    // stops at 0, where the condition above no longer holds, so the attempts end.
                    seekBack = std::max<std::int64_t>(2 * seekBack, 1000000);
                    av_frame_unref(d.frame);
                    SeekStream(seekTarget * 1000000 / rate_ - seekBack);
                    // A negative code left standing would set eof_ below, before the new place is
                    // decoded.
                    code = 0;  // what was read belongs to the old place
                    break;
                }
                // Follow the timestamps only across real jumps; small jitter would click.
                if (nextFrame < 0 || std::llabs(at - nextFrame) > rate_ / 10)
                    nextFrame = at;
            } else if (nextFrame < 0) {
                nextFrame = 0;
            }
            if (!d.SetUpResampler(*d.frame, rate_))
                continue;
            auto* outPlanes = reinterpret_cast<std::uint8_t*>(d.converted.data());
            const auto** input = const_cast<const std::uint8_t**>(d.frame->extended_data);
            int inputSamples = d.frame->nb_samples;
            bool overtaken = false;
            while (true) {
                // The first call hands over the whole frame, later ones only collect output. The
                // input pointer stays set, because null would flush the resampler as at the end of
                // a sound.
                const int got = swr_convert(d.resampler, &outPlanes,
                                            static_cast<int>(kConvertFrames), input, inputSamples);
                inputSamples = 0;  // what did not fit waits in the resampler
                if (got <= 0)
                    break;
                if (!Push(d.converted.data(), static_cast<std::size_t>(got), nextFrame,
                          generation)) {
                    overtaken = true;
                    break;
                }
                nextFrame += got;
                if (got < static_cast<int>(kConvertFrames))
                    break;
            }
            av_frame_unref(d.frame);
            if (overtaken)
                break;
        }
        if (code < 0) {
            std::lock_guard lock(mutex_);
            // A seek made during the draining has already cleared eof_; this end belongs to the
            // old place and must not set it again.
            if (generation == generation_)
                eof_ = true;
            decoding = false;
            changed_.notify_all();
        }
    }
}

}  // namespace velmora::media
