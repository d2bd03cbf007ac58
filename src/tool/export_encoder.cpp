/*
 * Encodes surfaces and interleaved stereo samples into a video file with FFmpeg's libraries, and
 * gathers one palette for a GIF beforehand. Pictures reach the video encoder through a scaler or,
 * for a GIF, through a filter graph that maps them to the palette; sound passes a resampler and a
 * fifo that cuts it into the encoder's frame size. Both end in State::Encode, which writes the
 * packets to one muxer. Open comes first, then frames and sound, then Finish. An empty string
 * means success, and the State destructors release whatever a failed setup left behind.
 */
#include "tool/export_encoder.h"

#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace velmora::tool {
namespace {

// Joins the step that failed and the library's own text, as in "cannot encode: Invalid argument".
std::string AvError(const char* what, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

// The names are in order of preference: the first encoder the installed libavcodec has wins, and
// null means it has none of them.
const AVCodec* FirstEncoder(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (const AVCodec* codec = avcodec_find_encoder_by_name(name)) {
            return codec;
        }
    }
    return nullptr;
}

// How a frame is mapped to the export's palette. Ordered dithering depends only on a pixel's
// place and colour, and only the rectangle that changed since the last frame is mapped again,
// so what did not change maps as before and the encoder leaves it out of the frame.
constexpr const char* kPaletteUse = "paletteuse=dither=bayer:bayer_scale=5:diff_mode=rectangle";

// A filter graph fed by buffer sources (in the order the description names them) and read from
// one buffer sink.
struct FilterGraph {
    // Owns the filters, so the pointers in sources and sink are borrowed and end with it. It stays
    // null until Build, which ExportEncoder uses to tell a GIF export from the others.
    AVFilterGraph* graph = nullptr;
    std::vector<AVFilterContext*> sources;
    AVFilterContext* sink = nullptr;

    ~FilterGraph() { avfilter_graph_free(&graph); }

    std::string Build(const std::string& description) {
        graph = avfilter_graph_alloc();
        if (!graph) {
            return "out of memory";
        }
        graph->nb_threads = 1;
        AVFilterInOut* inputs = nullptr;
        AVFilterInOut* outputs = nullptr;
        int code = avfilter_graph_parse2(graph, description.c_str(), &inputs, &outputs);
        // Both lists belong to the caller after parsing, so they are freed before the result is
        // looked at.
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        if (code < 0) {
            return AvError("cannot set up the palette", code);
        }
        // Collects the ends of the graph by filter type. The order of the sources fixes the index
        // that Push takes.
        for (unsigned i = 0; i < graph->nb_filters; ++i) {
            AVFilterContext* filter = graph->filters[i];
            if (std::strcmp(filter->filter->name, "buffer") == 0) {
                sources.push_back(filter);
            } else if (std::strcmp(filter->filter->name, "buffersink") == 0) {
                sink = filter;
            }
        }
        code = avfilter_graph_config(graph, nullptr);
        if (code < 0 || sources.empty() || !sink) {
            return AvError("cannot set up the palette", code);
        }
        return {};
    }

    // Sends a frame (none: the end) into source `index`.
    std::string Push(std::size_t index, AVFrame* frame) {
        // KEEP_REF makes the graph take a reference of its own, so the caller keeps its frame and
        // can fill it again for the next picture.
        int code = av_buffersrc_add_frame_flags(sources[index], frame, AV_BUFFERSRC_FLAG_KEEP_REF);
        return code < 0 ? AvError("cannot map the colours", code) : std::string();
    }
};

// The description of a buffer source of frames of the size and format.
std::string BufferSource(int32_t width, int32_t height, AVPixelFormat format, AVRational timeBase) {
    // For a 640 by 480 canvas this reads
    // "buffer=video_size=640x480:pix_fmt=bgr0:time_base=1/1:pixel_aspect=1/1".
    return "buffer=video_size=" + std::to_string(width) + "x" + std::to_string(height) +
           ":pix_fmt=" + av_get_pix_fmt_name(format) +
           ":time_base=" + std::to_string(timeBase.num) + "/" + std::to_string(timeBase.den) +
           ":pixel_aspect=1/1";
}

// A copy of the surface's pixels in a frame of FFmpeg's (BGR0: the surfaces' byte order).
std::string FillFrame(AVFrame* frame, const render::CSurface& surface) {
    // The frame's buffer was allocated for one size, so a surface of another size must not be
    // copied into it.
    if (frame->width != surface.Width() || frame->height != surface.Height()) {
        return "a frame changed its size during the export";
    }
    // The filter graph may still hold the previous picture through this buffer; the frame then
    // gets a new one instead of overwriting pixels in use.
    if (av_frame_make_writable(frame) < 0) {
        return "out of memory";
    }
    // Copies row by row, as the surface's pitch and the frame's line size may differ; a row holds
    // 4 bytes per pixel.
    av_image_copy_plane(frame->data[0], frame->linesize[0],
                        reinterpret_cast<const uint8_t*>(surface.Row(0)), surface.Pitch(),
                        surface.Width() * 4, surface.Height());
    return {};
}

// Gives null when either allocation fails: av_frame_free also resets the pointer that is returned.
AVFrame* SurfaceFrame(int32_t width, int32_t height) {
    AVFrame* frame = av_frame_alloc();
    if (frame) {
        frame->format = AV_PIX_FMT_BGR0;
        frame->width = width;
        frame->height = height;
        if (av_frame_get_buffer(frame, 0) < 0) {
            av_frame_free(&frame);
        }
    }
    return frame;
}

}  // namespace

struct ExportPalette::State {
    FilterGraph graph;
    AVFrame* input = nullptr;
    AVFrame* palette = nullptr;
    // Counts pictures; with the source's time base of 1/1 each lasts one tick, which keeps the
    // timestamps rising.
    int64_t nextPts = 0;

    ~State() {
        av_frame_free(&input);
        av_frame_free(&palette);
    }
};

ExportPalette::ExportPalette() = default;
// Defined here because the state's unique_ptr can delete State only where that type is complete.
ExportPalette::~ExportPalette() = default;

std::string ExportPalette::Open(int32_t width, int32_t height) {
    state_ = std::make_unique<State>();
    State& s = *state_;
    s.input = SurfaceFrame(width, height);
    if (!s.input) {
        return "out of memory";
    }
    // With stats_mode=full the colours of whole frames are counted, not just those of the parts
    // that change.
    return s.graph.Build(BufferSource(width, height, AV_PIX_FMT_BGR0, {1, 1}) +
                         ",palettegen=stats_mode=full,buffersink");
}

std::string ExportPalette::AddFrame(const render::CSurface& frame) {
    State& s = *state_;
    if (std::string error = FillFrame(s.input, frame); !error.empty()) {
        return error;
    }
    s.input->pts = s.nextPts++;
    return s.graph.Push(0, s.input);
}

// palettegen gives out its single frame only once its input has ended, so the end is sent before
// the sink is read. No frame can be added after this.
std::string ExportPalette::Finish() {
    State& s = *state_;
    if (std::string error = s.graph.Push(0, nullptr); !error.empty()) {
        return error;
    }
    s.palette = av_frame_alloc();
    if (!s.palette) {
        return "out of memory";
    }
    int code = av_buffersink_get_frame(s.graph.sink, s.palette);
    return code < 0 ? AvError("cannot make the palette", code) : std::string();
}

const AVFrame* ExportPalette::Palette() const {
    // The frame exists before the sink fills it, so a failed Finish leaves one without data; the
    // test of data[0] makes that count as no palette.
    return state_ && state_->palette && state_->palette->data[0] ? state_->palette : nullptr;
}

// Owns the objects of one export except the two streams, which belong to the format context and go
// with it. Pointers stay null until Open reaches them, so a half-finished setup can be torn down
// too.
struct ExportEncoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* videoFrame = nullptr;
    AVFrame* audioFrame = nullptr;
    AVPacket* packet = nullptr;
    // A GIF's frames go through the palette: the canvas's pixels in, mapped ones out.
    FilterGraph paletteUse;
    AVFrame* mapped = nullptr;
    int64_t nextVideoPts = 0;
    int64_t nextAudioPts = 0;
    int inputRate = 48000;
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    bool headerWritten = false;
    bool finished = false;

    ~State() {
        // An export broken off after its header still gets a trailer. This has to come before the
        // file is closed, and closing before the format context that holds pb is freed.
        if (format && headerWritten && !finished) {
            av_write_trailer(format);
        }
        if (format && format->pb && !(format->oformat->flags & AVFMT_NOFILE)) {
            avio_closep(&format->pb);
        }
        avformat_free_context(format);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        sws_freeContext(scaler);
        swr_free(&resampler);
        if (fifo) {
            av_audio_fifo_free(fifo);
        }
        av_frame_free(&videoFrame);
        av_frame_free(&mapped);
        av_frame_free(&audioFrame);
        av_packet_free(&packet);
    }

    // Sends one frame (none = drain) and writes every packet the encoder gives back.
    std::string Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
        // Each call takes out every packet that is ready, so the encoder has room again when the
        // next frame is sent.
        int code = avcodec_send_frame(codec, frame);
        if (code < 0) {
            return AvError("cannot encode", code);
        }
        while (true) {
            code = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants more input before it gives another packet, EOF that
            // draining is complete; both are the normal end of the loop.
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) {
                return {};
            }
            if (code < 0) {
                return AvError("cannot encode", code);
            }
            // The encoder counts in its own time base and the muxer in the stream's, which writing
            // the header may have changed. From 1/20 to 1/1000, for example, a timestamp of 3
            // becomes 150.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank, ready for the next turn.
            code = av_interleaved_write_frame(format, packet);
            if (code < 0) {
                return AvError("cannot write the video file", code);
            }
        }
    }

    // Encodes every frame the palette mapping has ready.
    std::string EncodeMapped() {
        while (true) {
            // One picture pushed in may bring out none, one or several mapped ones, so the sink is
            // read until it has no more.
            int code = av_buffersink_get_frame(paletteUse.sink, mapped);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) {
                return {};
            }
            if (code < 0) {
                return AvError("cannot map the colours", code);
            }
            std::string error = Encode(video, videoStream, mapped);
            // Released before the error is looked at, so the frame is empty for the next read
            // whichever way this goes.
            av_frame_unref(mapped);
            if (!error.empty()) {
                return error;
            }
        }
    }

    std::string OpenPaletteUse(const AVFrame& palette) {
        const auto paletteFormat = static_cast<AVPixelFormat>(palette.format);
        // Names two sources, the pictures as index 0 and the palette as index 1, and joins them in
        // paletteuse. The pictures' source uses the video encoder's time base, so a timestamp
        // counted in frames means the same to both; the encoder's settings must therefore be made
        // before this runs.
        std::string description =
            BufferSource(sourceWidth, sourceHeight, AV_PIX_FMT_BGR0, video->time_base) +
            "[frames];" + BufferSource(palette.width, palette.height, paletteFormat, {1, 1}) +
            "[palette];[frames][palette]" + kPaletteUse + ",buffersink";
        if (std::string error = paletteUse.Build(description); !error.empty()) {
            return error;
        }
        // The palette belongs to ExportPalette and is const here; the clone shares its pixels but
        // has a timestamp that can be set.
        AVFrame* copy = av_frame_clone(&palette);
        mapped = av_frame_alloc();
        if (!copy || !mapped) {
            av_frame_free(&copy);
            return "out of memory";
        }
        copy->pts = 0;
        std::string error = paletteUse.Push(1, copy);
        av_frame_free(&copy);
        if (error.empty()) {
            error = paletteUse.Push(1, nullptr);  // one palette for the whole export
        }
        return error;
    }

    std::string OpenAudio(const AVCodec* codec, int sampleRate) {
        audio = avcodec_alloc_context3(codec);
        if (!audio) {
            return "out of memory";
        }
        // Takes the first format the encoder lists, or planar float if it lists none; the
        // resampler converts to whichever it is.
        audio->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        int rate = sampleRate;
        if (codec->supported_samplerates) {
            // Starts with the first rate of the zero-terminated list and switches to the wanted
            // one if it is listed. With 48000 wanted, a list of 44100 and 48000 gives 48000, while
            // a list of 44100 alone gives 44100 and the resampler bridges the difference.
            rate = codec->supported_samplerates[0];
            for (const int* r = codec->supported_samplerates; *r; ++r) {
                if (*r == sampleRate) {
                    rate = sampleRate;
                }
            }
        }
        audio->sample_rate = rate;
        av_channel_layout_default(&audio->ch_layout, 2);
        audio->bit_rate = 160000;
        // One tick per sample, so the timestamps in DrainFifo are plain sample counts.
        audio->time_base = {1, rate};
        // Some containers keep the codec's setup data in the file header instead of the stream;
        // the encoder has to know before it is opened.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) {
            audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        int code = avcodec_open2(audio, codec, nullptr);
        if (code < 0) {
            return AvError("cannot open the sound encoder", code);
        }
        audioStream = avformat_new_stream(format, nullptr);
        if (!audioStream) {
            return "out of memory";
        }
        audioStream->time_base = audio->time_base;
        // Copied only after the encoder is open, because opening it can fill in setup data and the
        // frame size.
        avcodec_parameters_from_context(audioStream->codecpar, audio);

        AVChannelLayout stereo;
        av_channel_layout_default(&stereo, 2);
        // Converts from interleaved float stereo at inputRate to the encoder's format and rate.
        // Open sets inputRate before it calls this.
        code = swr_alloc_set_opts2(&resampler, &audio->ch_layout, audio->sample_fmt, rate, &stereo,
                                   AV_SAMPLE_FMT_FLT, inputRate, 0, nullptr);
        if (code < 0 || swr_init(resampler) < 0) {
            return "cannot convert the sound for its encoder";
        }
        // 4096 samples is only the starting capacity; the fifo grows when more is written.
        fifo = av_audio_fifo_alloc(audio->sample_fmt, 2, 4096);
        audioFrame = av_frame_alloc();
        if (!fifo || !audioFrame) {
            return "out of memory";
        }
        return {};
    }

    // Encodes whole encoder frames from the fifo; with `flush` also the rest.
    std::string DrainFifo(bool flush) {
        // An encoder that states no frame size accepts blocks of other lengths, and 1024 is then
        // used.
        int frameSize = audio->frame_size > 0 ? audio->frame_size : 1024;
        while (av_audio_fifo_size(fifo) >= frameSize || (flush && av_audio_fifo_size(fifo) > 0)) {
            int n = std::min(frameSize, av_audio_fifo_size(fifo));
            // Clears the previous block's buffers and settings, since av_frame_get_buffer needs a
            // frame without buffers; that is why the settings are made anew each time.
            av_frame_unref(audioFrame);
            // Matters for the last, short block. With 300 samples left and a frame size of 1024,
            // an encoder that takes variable sizes gets 300, any other gets 1024.
            audioFrame->nb_samples =
                (audio->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) ? n : frameSize;
            audioFrame->format = audio->sample_fmt;
            audioFrame->sample_rate = audio->sample_rate;
            av_channel_layout_copy(&audioFrame->ch_layout, &audio->ch_layout);
            if (av_frame_get_buffer(audioFrame, 0) < 0) {
                return "out of memory";
            }
            // Written before the samples are read in, so the part of a padded block they do not
            // reach (724 of 1024 in that case) is silence and not leftover memory.
            av_samples_set_silence(audioFrame->data, 0, audioFrame->nb_samples, 2,
                                   audio->sample_fmt);
            av_audio_fifo_read(fifo, reinterpret_cast<void**>(audioFrame->data), n);
            audioFrame->pts = nextAudioPts;
            nextAudioPts += audioFrame->nb_samples;
            if (std::string error = Encode(audio, audioStream, audioFrame); !error.empty()) {
                return error;
            }
        }
        return {};
    }
};

ExportEncoder::ExportEncoder() = default;
ExportEncoder::~ExportEncoder() = default;

bool ExportEncoder::HasSound() const {
    return state_ && state_->audio;
}

// Sets up the chain from the muxer back to the inputs. Encoders are opened before their parameters
// are copied to the streams, and the streams are complete before the header is written. A failure
// leaves the state partly filled; no frames may be added then.
std::string ExportEncoder::Open(const Options& options) {
    state_ = std::make_unique<State>();
    State& s = *state_;
    std::string extension = options.path.extension().string();
    bool gif = extension == ".gif";
    // Falls through to gif for any other ending, which the next test refuses.
    const char* muxer = extension == ".mp4" ? "mp4" : extension == ".webm" ? "webm" : "gif";
    if (!gif && extension != ".mp4" && extension != ".webm") {
        return "the export file must end in .mp4, .webm or .gif";
    }
    int code = avformat_alloc_output_context2(&s.format, nullptr, muxer, nullptr);
    if (code < 0 || !s.format) {
        return AvError("cannot make the video file", code);
    }
    const AVCodec* videoCodec = gif                    ? FirstEncoder({"gif"})
                                : extension == ".webm" ? FirstEncoder({"libvpx-vp9", "libvpx"})
                                                       : FirstEncoder({"libx264", "mpeg4"});
    if (!videoCodec) {
        return "no video encoder for " + extension + " is installed";
    }
    s.sourceWidth = options.width;
    s.sourceHeight = options.height;
    s.video = avcodec_alloc_context3(videoCodec);
    s.packet = av_packet_alloc();
    s.videoFrame = av_frame_alloc();
    if (!s.video || !s.packet || !s.videoFrame) {
        return "out of memory";
    }
    // 4:2:0 video needs even sizes; a GIF keeps the canvas size.
    s.video->width = gif ? options.width : (options.width + 1) & ~1;
    // Rounds up to the next even number: 481 gives 482 & ~1 = 482, and 480 gives 481 & ~1 = 480.
    s.video->height = gif ? options.height : (options.height + 1) & ~1;
    // The palette must have been finished before Open, as the mapping graph built below takes it
    // in at once.
    if (gif && (!options.palette || !options.palette->Palette())) {
        return "a GIF export needs its palette";
    }
    s.video->pix_fmt = gif ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_YUV420P;
    // 50 ms per frame gives 1000 / 50 = 20 frames per second; a duration of zero or less falls
    // back to the same 20.
    double fps = options.msPerFrame > 0 ? 1000.0 / options.msPerFrame : 20.0;
    s.video->framerate = av_d2q(fps, 100000);
    // The inverse of the frame rate, so that one tick is one frame and the timestamps can simply
    // count frames.
    s.video->time_base = av_inv_q(s.video->framerate);
    // At most 60 frames lie between key frames, which is 3 seconds at 20 frames per second.
    s.video->gop_size = 60;
    // These options belong to the particular encoder, hence the choice by codec, and they have to
    // be set before it is opened. A lower crf means better quality and a larger file.
    if (videoCodec->id == AV_CODEC_ID_H264) {
        av_opt_set(s.video->priv_data, "preset", "medium", 0);
        av_opt_set(s.video->priv_data, "crf", "20", 0);
    } else if (videoCodec->id == AV_CODEC_ID_VP9 || videoCodec->id == AV_CODEC_ID_VP8) {
        av_opt_set(s.video->priv_data, "crf", "30", 0);
        av_opt_set(s.video->priv_data, "deadline", "good", 0);
        av_opt_set(s.video->priv_data, "cpu-used", "4", 0);
        // With libvpx-vp9, a bit rate of 0 lets crf alone govern the quality; a rate above 0 would
        // act as a limit.
        s.video->bit_rate = 0;
    } else if (videoCodec->id == AV_CODEC_ID_MPEG4) {
        s.video->bit_rate = 4000000;
    }
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER) {
        s.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    code = avcodec_open2(s.video, videoCodec, nullptr);
    if (code < 0) {
        return AvError("cannot open the video encoder", code);
    }
    s.videoStream = avformat_new_stream(s.format, nullptr);
    if (!s.videoStream) {
        return "out of memory";
    }
    s.videoStream->time_base = s.video->time_base;
    s.videoStream->avg_frame_rate = s.video->framerate;
    avcodec_parameters_from_context(s.videoStream->codecpar, s.video);

    if (gif) {
        // Replaces the blank frame from above with one that has a buffer in the surfaces' format,
        // since a GIF's pictures enter the filter graph unconverted.
        av_frame_free(&s.videoFrame);
        s.videoFrame = SurfaceFrame(options.width, options.height);
        if (!s.videoFrame) {
            return "out of memory";
        }
        if (std::string error = s.OpenPaletteUse(*options.palette->Palette()); !error.empty()) {
            return error;
        }
    } else {
        s.videoFrame->format = s.video->pix_fmt;
        s.videoFrame->width = s.video->width;
        s.videoFrame->height = s.video->height;
        if (av_frame_get_buffer(s.videoFrame, 0) < 0) {
            return "out of memory";
        }
        // Changes the colour format and stretches an odd size to the even one. Point sampling
        // takes the nearest source pixel, so edges are not blurred by that stretch.
        s.scaler =
            sws_getContext(options.width, options.height, AV_PIX_FMT_BGR0, s.video->width,
                           s.video->height, s.video->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
        if (!s.scaler) {
            return "cannot convert the frames for the video encoder";
        }
    }

    if (options.withSound && !gif) {
        s.inputRate = options.sampleRate;
        const AVCodec* audioCodec =
            extension == ".webm" ? FirstEncoder({"libopus", "libvorbis"}) : FirstEncoder({"aac"});
        if (!audioCodec) {
            return "no sound encoder for " + extension + " is installed";
        }
        if (std::string error = s.OpenAudio(audioCodec, options.sampleRate); !error.empty()) {
            return error;
        }
    }

    // The file is created only now, so a missing encoder or a failed setup neither leaves an empty
    // file nor overwrites an existing one.
    std::string path = options.path.string();
    code = avio_open(&s.format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (code < 0) {
        return AvError(("cannot create " + path).c_str(), code);
    }
    code = avformat_write_header(s.format, nullptr);
    if (code < 0) {
        return AvError("cannot write the video file", code);
    }
    // From here on the destructor owes the file a trailer.
    s.headerWritten = true;
    return {};
}

std::string ExportEncoder::AddFrame(const render::CSurface& frame) {
    State& s = *state_;
    // The scaler and the graph were built for one size, and the scaler would otherwise read rows
    // by the wrong dimensions.
    if (frame.Width() != s.sourceWidth || frame.Height() != s.sourceHeight) {
        return "a frame changed its size during the export";
    }
    if (s.paletteUse.graph) {
        if (std::string error = FillFrame(s.videoFrame, frame); !error.empty()) {
            return error;
        }
        s.videoFrame->pts = s.nextVideoPts++;
        if (std::string error = s.paletteUse.Push(0, s.videoFrame); !error.empty()) {
            return error;
        }
        return s.EncodeMapped();
    }
    // The encoder may still refer to the previous picture's buffer, so the frame must be made
    // writable before the scaler fills it.
    if (av_frame_make_writable(s.videoFrame) < 0) {
        return "out of memory";
    }
    const uint8_t* source[1] = {reinterpret_cast<const uint8_t*>(frame.Row(0))};
    const int pitch[1] = {frame.Pitch()};
    sws_scale(s.scaler, source, pitch, 0, frame.Height(), s.videoFrame->data,
              s.videoFrame->linesize);
    s.videoFrame->pts = s.nextVideoPts++;
    return s.Encode(s.video, s.videoStream, s.videoFrame);
}

// Takes a count of stereo pairs, not of single floats. Samples that do not fill an encoder frame
// stay in the fifo for the next call or for Finish.
std::string ExportEncoder::AddSound(const float* stereo, std::size_t frames) {
    State& s = *state_;
    if (!s.audio || frames == 0) {
        return {};
    }
    // An upper bound that includes what the resampler still holds; swr_convert returns the number
    // really produced.
    int outCount = swr_get_out_samples(s.resampler, static_cast<int>(frames));
    // A planar format uses both pointers, an interleaved one only the first.
    std::vector<uint8_t*> planes(2, nullptr);
    if (av_samples_alloc(planes.data(), nullptr, 2, outCount, s.audio->sample_fmt, 0) < 0) {
        return "out of memory";
    }
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(stereo)};
    int converted = swr_convert(s.resampler, planes.data(), outCount, in, static_cast<int>(frames));
    std::string error;
    if (converted < 0) {
        error = "cannot convert the sound";
    } else if (av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(planes.data()), converted) <
               converted) {
        error = "out of memory";
    } else {
        error = s.DrainFifo(false);
    }
    // The planes lie in one allocation that starts at the first, so a single free releases them
    // all.
    av_freep(&planes[0]);
    return error;
}

// Empties each stage before the one it feeds: resampler, fifo and sound encoder, then the palette
// graph and the video encoder, and last the trailer. Ending a later stage early would lose what an
// earlier one still holds. It is meant to run once, as the encoders accept nothing after their
// end.
std::string ExportEncoder::Finish() {
    State& s = *state_;
    if (s.audio) {
        // The resampler holds back a few samples for its filter; they end the sound.
        int rest = swr_get_out_samples(s.resampler, 0);
        if (rest > 0) {
            std::vector<uint8_t*> planes(2, nullptr);
            if (av_samples_alloc(planes.data(), nullptr, 2, rest, s.audio->sample_fmt, 0) >= 0) {
                // Null input asks the resampler for its remainder.
                int n = swr_convert(s.resampler, planes.data(), rest, nullptr, 0);
                if (n > 0) {
                    av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(planes.data()), n);
                }
                av_freep(&planes[0]);
            }
        }
        if (std::string error = s.DrainFifo(true); !error.empty()) {
            return error;
        }
        if (std::string error = s.Encode(s.audio, s.audioStream, nullptr); !error.empty()) {
            return error;
        }
    }
    if (s.paletteUse.graph) {
        // Ending the pictures' source makes the graph let go of any it still holds; they must be
        // encoded before the encoder itself is drained.
        if (std::string error = s.paletteUse.Push(0, nullptr); !error.empty()) {
            return error;
        }
        if (std::string error = s.EncodeMapped(); !error.empty()) {
            return error;
        }
    }
    if (std::string error = s.Encode(s.video, s.videoStream, nullptr); !error.empty()) {
        return error;
    }
    // Set before the trailer is written, so the destructor does not write a second one even if
    // this attempt fails.
    s.finished = true;
    int code = av_write_trailer(s.format);
    if (code < 0) {
        return AvError("cannot complete the video file", code);
    }
    return {};
}

}  // namespace velmora::tool
