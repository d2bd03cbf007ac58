#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/expected.h"
#include "base/memory_budget.h"

struct AVCodec;
struct AVFormatContext;
struct AVIOContext;

namespace velmora::media {

// The bytes of a movie or sound: a file read in place through an open descriptor (it keeps
// working when the file is renamed or removed meanwhile) or a copy held in memory.
class MediaBytes {
  public:
    // nullptr when the file cannot be opened or is not a regular file.
    static std::shared_ptr<MediaBytes> FromFile(const std::filesystem::path& path);
    static std::shared_ptr<MediaBytes> FromMemory(const std::uint8_t* bytes, std::size_t size);
    ~MediaBytes();
    MediaBytes(const MediaBytes&) = delete;
    MediaBytes& operator=(const MediaBytes&) = delete;

    std::int64_t Size() const { return size_; }
    // Reads up to `count` bytes at `offset`; the count read, 0 at the end, -1 on an error.
    std::int64_t ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t count) const;
    // The name given for format probing (the file's name, or empty for memory).
    const std::string& Name() const { return name_; }

  private:
    MediaBytes() = default;
    int fd_ = -1;
    std::vector<std::uint8_t> memory_;
    std::int64_t size_ = 0;
    std::string name_;
};

// The most pixels of a picture costing `bytesPerPixel` that what is left of the budget can hold
// (at least 1); 0, no limit, without a budget or with an unlimited one.
std::int64_t PixelsWithinBudget(const base::MemoryBudget* budget, std::int64_t bytesPerPixel);

// A demuxer over media bytes with its own read position, so several can read the same bytes.
// Demuxers that would open further files (playlists, image sequences) are refused those files.
class Demuxer {
  public:
    // The demuxer, or why FFmpeg cannot read the bytes as a media file. With `maxPixels` the
    // decoders that probe the streams refuse pictures larger than that before allocating them, as
    // the movie's own decoder will.
    static base::Expected<std::unique_ptr<Demuxer>> Open(std::shared_ptr<MediaBytes> bytes,
                                                         std::int64_t maxPixels = 0);
    ~Demuxer();
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;
    AVFormatContext* Context() const { return context_; }
    // The index of the best stream of `kind`, its decoder in `codec`; every other stream is
    // dropped, so that reading skips its packets. -1 when there is no such stream to decode.
    enum class StreamKind { Audio, Video };
    int SelectStream(StreamKind kind, const AVCodec** codec);

  private:
    Demuxer() = default;
    struct Cursor {
        std::shared_ptr<MediaBytes> bytes;
        std::int64_t position = 0;
    };
    static int Read(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t SeekTo(void* opaque, std::int64_t offset, int whence);
    Cursor cursor_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* context_ = nullptr;
};

// Text of an FFmpeg error code.
std::string AvErrorText(int code);

}  // namespace velmora::media
