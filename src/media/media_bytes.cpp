/*
 * Feeds FFmpeg from an open file or from a copy in memory. FFmpeg calls Read and SeekTo with a
 * Cursor, which holds this demuxer's own offset and a shared reference to the bytes; ReadAt takes
 * its offset as an argument and changes no state, so cursors over the same bytes do not disturb
 * each other. Demuxer::Open builds the I/O context, puts the format context on top of it and
 * probes the streams. SelectStream needs a demuxer that Open returned, since it walks the streams
 * found there.
 */
#include "media/media_bytes.h"

#include "base/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace velmora::media {

std::shared_ptr<MediaBytes> MediaBytes::FromFile(const std::filesystem::path& path) {
    const auto opened = base::OpenRegularFile(path);
    if (!opened)
        return nullptr;
    const int fd = *opened;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::shared_ptr<MediaBytes> bytes(new MediaBytes);
    // From here on the destructor closes the descriptor; the failure return above has to do it
    // itself.
    bytes->fd_ = fd;
    // ReadAt clamps to this size, so bytes appended to the file later are not read.
    bytes->size_ = info.st_size;
    bytes->name_ = path.filename().string();
    return bytes;
}

std::shared_ptr<MediaBytes> MediaBytes::FromMemory(const std::uint8_t* bytes, std::size_t size) {
    std::shared_ptr<MediaBytes> media(new MediaBytes);
    if (size > 0)
        media->memory_.assign(bytes, bytes + size);
    // fd_ stays -1, which is how ReadAt and the destructor tell memory from a file.
    media->size_ = static_cast<std::int64_t>(size);
    return media;
}

MediaBytes::~MediaBytes() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::int64_t MediaBytes::ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t count) const {
    if (offset < 0)
        return -1;
    if (offset >= size_)
        return 0;
    // With 100 bytes in all, a read of 64 at offset 90 is cut to 10, which keeps the copy below
    // inside memory_.
    count = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(count), size_ - offset));
    if (fd_ < 0) {
        std::memcpy(out, memory_.data() + offset, count);
        return static_cast<std::int64_t>(count);
    }
    ssize_t got = 0;
    // pread leaves the descriptor's own offset alone, so readers can share it; a call interrupted
    // by a signal is repeated.
    do {
        got = ::pread(fd_, out, count, offset);
    } while (got < 0 && errno == EINTR);
    return got;
}

namespace {

int RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

constexpr int kIoBufferSize = 64 * 1024;

}  // namespace

int Demuxer::Read(void* opaque, std::uint8_t* buffer, int size) {
    auto* cursor = static_cast<Cursor*>(opaque);
    const std::int64_t got =
        cursor->bytes->ReadAt(cursor->position, buffer, static_cast<std::size_t>(size));
    if (got < 0)
        return AVERROR(EIO);
    // FFmpeg wants its own end code from a read callback, not a count of 0.
    if (got == 0)
        return AVERROR_EOF;
    // Moves by what was read, not by what was asked, so a short read continues at the right byte.
    cursor->position += got;
    return static_cast<int>(got);
}

std::int64_t Demuxer::SeekTo(void* opaque, std::int64_t offset, int whence) {
    auto* cursor = static_cast<Cursor*>(opaque);
    const std::int64_t size = cursor->bytes->Size();
    // AVSEEK_FORCE is a flag added to the mode and would keep the cases from matching. AVSEEK_SIZE
    // asks for the size and leaves the position where it is.
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return size;
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += cursor->position;
            break;
        case SEEK_END:
            offset += size;
            break;
        default:
            return AVERROR(EINVAL);
    }
    // Tested before the position changes, so a refused seek leaves it as it was. An offset past
    // the end is accepted; the next Read then reports the end.
    if (offset < 0)
        return AVERROR(EINVAL);
    cursor->position = offset;
    return offset;
}

std::int64_t PixelsWithinBudget(const base::MemoryBudget* budget, std::int64_t bytesPerPixel) {
    if (budget == nullptr || budget->Limit() == base::MemoryBudget::kUnlimited)
        return 0;
    // Use may exceed the limit, and the unsigned difference would then wrap to a huge number.
    const std::uint64_t left =
        budget->Limit() > budget->Used() ? budget->Limit() - budget->Used() : 0;
    // With 1000 bytes left at 4 per pixel this gives 250. With 3 left the division gives 0, which
    // callers take as no limit, so it is raised to 1.
    return std::max<std::int64_t>(
        1, static_cast<std::int64_t>(std::min<std::uint64_t>(left, INT64_MAX)) / bytesPerPixel);
}

base::Expected<std::unique_ptr<Demuxer>> Demuxer::Open(std::shared_ptr<MediaBytes> bytes,
                                                       std::int64_t maxPixels) {
    // Damaged files are reported through result codes; FFmpeg's own warnings would only be noise.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    std::unique_ptr<Demuxer> demuxer(new Demuxer);
    demuxer->cursor_.bytes = std::move(bytes);
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
    if (buffer == nullptr) {
        return base::Unexpected{std::string("out of memory")};
    }
    demuxer->io_ = avio_alloc_context(buffer, kIoBufferSize, 0, &demuxer->cursor_, &Demuxer::Read,
                                      nullptr, &Demuxer::SeekTo);
    // Until the I/O context exists the buffer belongs to this function; afterwards the destructor
    // frees it through the context.
    if (demuxer->io_ == nullptr) {
        av_free(buffer);
        return base::Unexpected{std::string("out of memory")};
    }
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) {
        return base::Unexpected{std::string("out of memory")};
    }
    context->pb = demuxer->io_;
    // Tells FFmpeg that closing the input must leave io_ alone, since the destructor frees it.
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->io_open = &RefuseOpen;
    const std::string name = demuxer->cursor_.bytes->Name();
    int code = avformat_open_input(&context, name.c_str(), nullptr, nullptr);
    if (code < 0) {  // the context is freed by the failed open
        return base::Unexpected{AvErrorText(code)};
    }
    // Stored only after the open succeeded, so the destructor never closes a context already
    // freed.
    demuxer->context_ = context;
    // Probing decodes a few pictures at the size the stream declares, with buffers of FFmpeg's
    // own: a picture the Work's budget cannot hold would be allocated there before the movie's
    // decoder could refuse it.
    std::vector<AVDictionary*> probeOptions(context->nb_streams, nullptr);
    if (maxPixels > 0) {
        for (AVDictionary*& options : probeOptions) {
            av_dict_set_int(&options, "max_pixels", maxPixels, 0);
        }
    }
    code = avformat_find_stream_info(context, probeOptions.empty() ? nullptr : probeOptions.data());
    // Freed before the result is looked at, so that both outcomes release them.
    for (AVDictionary*& options : probeOptions) {
        av_dict_free(&options);
    }
    if (code < 0) {
        return base::Unexpected{AvErrorText(code)};
    }
    // Encrypted media decode to garbage without their key.
    if (av_dict_get(context->metadata, "encryption", nullptr, 0) != nullptr) {
        return base::Unexpected{std::string("the media are encrypted")};
    }
    return demuxer;
}

int Demuxer::SelectStream(StreamKind kind, const AVCodec** codec) {
    const AVMediaType type = kind == StreamKind::Audio ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
    *codec = nullptr;
    const int index = av_find_best_stream(context_, type, -1, -1, codec, 0);
    if (index < 0 || *codec == nullptr)
        return -1;
    // Reached only with a usable stream, so a failed call discards nothing. A successful second
    // call for the other kind would discard the first choice: one demuxer serves one stream.
    for (unsigned i = 0; i < context_->nb_streams; ++i) {
        if (static_cast<int>(i) != index)
            context_->streams[i]->discard = AVDISCARD_ALL;
    }
    return index;
}

Demuxer::~Demuxer() {
    // The format context goes first because it still points to io_.
    if (context_ != nullptr)
        avformat_close_input(&context_);
    if (io_ != nullptr) {
        // FFmpeg may have replaced the buffer given at creation, so the one now in the context is
        // freed.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

std::string AvErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace velmora::media
