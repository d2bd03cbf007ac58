/*
 * Opens a file's best video stream once and can then run it from start to end repeatedly, to give
 * a time to compare with. Packets flow from the demuxer into the decoder, and each frame that
 * comes out is converted into one buffer that the next frame overwrites. The callback receives the
 * decoder's own frame, not the converted pixels. Ok must hold before DecodeAll is called, since
 * that uses the opened contexts without checking them.
 */
#pragma once

// The reference: a bare FFmpeg loop that demuxes, decodes and converts every frame of a file to
// 32-bit pixels, with the same decoder threads as the player.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace velmora::bench {

class BareDecoder {
  public:
    explicit BareDecoder(const std::string& path) {
        if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0)
            return;
        avformat_find_stream_info(format_, nullptr);
        const AVCodec* codec = nullptr;
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (stream_ < 0)
            return;
        codec_ = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(codec_, format_->streams[stream_]->codecpar);
        // Between 1 and 4 threads: 16 cores give 4, and an unknown count of 0 gives 1. Thread
        // settings take effect only if made before avcodec_open2.
        codec_->thread_count =
            static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
        codec_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        avcodec_open2(codec_, codec, nullptr);
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
    }
    // These calls accept null pointers, so an object whose constructor returned early is released
    // the same way.
    ~BareDecoder() {
        sws_freeContext(scaler_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        avformat_close_input(&format_);
    }
    // The frame is allocated last, so it is still null after either early return of the
    // constructor.
    bool Ok() const { return frame_ != nullptr; }

    // Decodes (and converts) from the start to the end; `onFrame` sees each frame in display
    // order. Returns the number of frames.
    int DecodeAll(const std::function<void(const AVFrame&)>& onFrame = {}) {
        av_seek_frame(format_, stream_, 0, AVSEEK_FLAG_BACKWARD);
        // Drops frames left from before the seek and ends the drained state of an earlier pass;
        // without it a second call would get only end-of-file.
        avcodec_flush_buffers(codec_);
        int frames = 0;
        bool draining = false;
        while (true) {
            if (!draining) {
                if (av_read_frame(format_, packet_) < 0) {
                    // A null packet starts draining, which brings out the frames still held for
                    // reordering or by decoder threads.
                    avcodec_send_packet(codec_, nullptr);
                    draining = true;
                } else {
                    if (packet_->stream_index == stream_)
                        avcodec_send_packet(codec_, packet_);
                    av_packet_unref(packet_);
                }
            }
            int got = 0;
            // Takes out all ready frames before the next packet is sent, so the decoder does not
            // refuse input because its output is full.
            while ((got = avcodec_receive_frame(codec_, frame_)) == 0) {
                Convert(*frame_);
                if (onFrame)
                    onFrame(*frame_);
                ++frames;
            }
            if (draining && got == AVERROR_EOF)
                return frames;
            if (draining && got != AVERROR(EAGAIN) && got != 0)
                return frames;
        }
    }

  private:
    void Convert(const AVFrame& frame) {
        // The scaler is reused while size and format stay the same and is rebuilt when they
        // change.
        scaler_ = sws_getCachedContext(
            scaler_, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
            frame.width, frame.height, AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
        // Rounds the row up to a multiple of 64 bytes: a width of 854 needs 3416 bytes and gets
        // 3456.
        const int stride = (frame.width * 4 + 63) / 64 * 64;
        pixels_.resize(static_cast<std::size_t>(stride) * (frame.height + 1));
        std::uint8_t* planes[4] = {pixels_.data(), nullptr, nullptr, nullptr};
        int pitches[4] = {stride, 0, 0, 0};
        sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, planes, pitches);
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwsContext* scaler_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int stream_ = -1;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace velmora::bench
