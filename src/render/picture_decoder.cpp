/*
 * Recognises a picture by its first bytes, passes it to the matching codec and supplies the
 * readers that later produce its frames. Opening only checks that the data are plausible and
 * returns a reader holding the caller's pointer; pixels for the caller are made when Frame is
 * called, charged to the budget given at the open. The still reader decodes afresh on each
 * request. The GIF reader keeps its decoder, index canvas and colour table between requests, so
 * what a request costs depends on the frame asked for before it.
 */
#include "render/picture_decoder.h"

#include <array>
#include <cstring>
#include <new>
#include <string>

#include "render/dib_bitmap.h"
#include "render/gif_decoder.h"
#include "render/picture_codecs.h"
#include "render/surface.h"

namespace velmora::render {

namespace {

bool SniffBmp(const std::uint8_t* bytes, std::size_t size) {
    return size >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}
bool SniffJpeg(const std::uint8_t* bytes, std::size_t size) {
    return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}
bool SniffPng(const std::uint8_t* bytes, std::size_t size) {
    // The size test comes first, so memcmp never reads past the end of shorter data.
    return size >= 8 && std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0;
}
bool SniffGif(const std::uint8_t* bytes, std::size_t size) {
    return size >= 3 && std::memcmp(bytes, "GIF", 3) == 0;
}

// The four signatures differ in their first byte, so at most one entry matches and the order of
// the table does not affect the result.
constexpr std::array<PictureCodec, 4> kCodecs = {{
    {PictureFormat::kBmp, SniffBmp, OpenBmp},
    {PictureFormat::kJpeg, SniffJpeg, OpenJpeg},
    {PictureFormat::kPng, SniffPng, OpenPng},
    {PictureFormat::kGif, SniffGif, OpenGif},
}};

class StillPictureReader final : public PictureReader {
  public:
    StillPictureReader(PictureFormat format, const std::uint8_t* bytes, std::size_t size,
                       base::MemoryBudget* budget, StillDecoder decode)
        : format_(format), bytes_(bytes), size_(size), budget_(budget), decode_(decode) {}
    PictureFormat Format() const override { return format_; }
    std::int32_t FrameCount() const override { return 1; }
    PictureResult Frame(std::int32_t index) override {
        if (index != 0) {
            return base::Unexpected{"a still picture has only frame 0"};
        }
        return decode_(bytes_, size_, budget_);
    }

  private:
    PictureFormat format_;
    const std::uint8_t* bytes_;
    std::size_t size_;
    base::MemoryBudget* budget_;
    StillDecoder decode_;
};

// The images of a GIF drawn over each other in the first image's frame, as the bitmap class's
// frame store holds them. The decoder goes forward only, so an earlier frame starts it again.
class GifPictureReader final : public PictureReader {
  public:
    // Only the frame's measures are taken from the counting decoder; decoder_ starts fresh and
    // first reads the data in DecodeFrame.
    GifPictureReader(const std::uint8_t* bytes, std::size_t size, base::MemoryBudget* budget,
                     std::int32_t frameCount, const CGifDecoder& counted)
        : bytes_(bytes),
          size_(size),
          budget_(budget),
          frameCount_(frameCount),
          width_(counted.FrameWidth()),
          height_(counted.FrameHeight()),
          stride_(counted.FrameStride()) {}
    PictureFormat Format() const override { return PictureFormat::kGif; }
    std::int32_t FrameCount() const override { return frameCount_; }

    PictureResult Frame(std::int32_t index) override {
        if (index < 0 || index >= frameCount_) {
            return base::Unexpected{"the GIF has no frame " + std::to_string(index)};
        }
        try {
            return DecodeFrame(index);
        } catch (const std::bad_alloc&) {
            // The exception may have left the canvas and the decoder out of step, so the next
            // request must start again from the first image.
            decoded_ = -1;
            return base::Unexpected{"the GIF frame is too large for the memory left"};
        }
    }

  private:
    PictureResult DecodeFrame(std::int32_t index) {
        // With frame 5 on the canvas, a request for 7 decodes 6 and 7, a request for 5 decodes
        // nothing and only converts the colours again, and a request for 3 restarts and decodes 0
        // to 3.
        if (decoded_ < 0 || index < decoded_) {
            std::int32_t seen = 0;
            // A restart must clear what later images drew, since the decoder draws over the pixels
            // it finds.
            indices_.assign(static_cast<std::size_t>(stride_) * height_, 0);
            decoder_.DecodeGIF(bytes_, size_, indices_.data(), indices_.size(), 0, seen,
                               block_.data());
            decoded_ = 0;
        }
        while (decoded_ < index) {
            // Advanced before the call, because the decoder expects the number of the image it is
            // about to draw. No image can be skipped: each one builds on the canvas left by the
            // one before.
            ++decoded_;
            decoder_.DecodeNextGIFFrame(indices_.data(), indices_.size(), decoded_, block_.data());
        }
        DecodedPicture picture;
        // Reserved before the resize below, so a refusal costs no pixel memory; the reservation
        // then leaves with the returned picture.
        if (!ReservePicturePixels(picture, width_, height_, budget_)) {
            return base::Unexpected{"the memory budget refuses the GIF frame"};
        }
        std::uint32_t colours[256];
        for (std::size_t i = 0; i < 256; ++i) {
            // Colour entries follow the info header as four bytes each, blue first: 10 20 30 00 in
            // hex becomes 0x00302010. The table is rebuilt for every request because each decoded
            // image can replace the one in block_.
            const std::uint8_t* e = block_.data() + kInfoHeaderSize + 4 * i;
            colours[i] = static_cast<std::uint32_t>(e[2]) << 16 |
                         static_cast<std::uint32_t>(e[1]) << 8 | e[0];
        }
        picture.width = width_;
        picture.height = height_;
        picture.pixels.resize(static_cast<std::size_t>(width_) * height_);
        for (std::int32_t y = 0; y < height_; ++y) {
            // Turns the bottom-up canvas into top-down rows: with a height of 3, output row 0
            // reads stored row 2. Stepping by the stride passes over any padding after the width.
            const std::uint8_t* row =
                indices_.data() + static_cast<std::size_t>(height_ - 1 - y) * stride_;
            std::uint32_t* out = picture.pixels.data() + static_cast<std::size_t>(y) * width_;
            for (std::int32_t x = 0; x < width_; ++x) {
                // The index is a byte, so it cannot run past the 256 colours.
                out[x] = colours[row[x]];
            }
        }
        return picture;
    }

    const std::uint8_t* bytes_;
    std::size_t size_;
    base::MemoryBudget* budget_;
    std::int32_t frameCount_;
    std::int32_t width_;
    std::int32_t height_;
    std::uint32_t stride_;
    CGifDecoder decoder_;
    std::int32_t decoded_ = -1;          // the frame now in indices_, -1 none
    std::vector<std::uint8_t> indices_;  // bottom-up rows of the frame stride
    std::array<std::uint8_t, kHeaderBlockSize> block_{};
};

}  // namespace

PictureFormat SniffPictureFormat(const std::uint8_t* bytes, std::size_t size) {
    if (bytes == nullptr) {
        return PictureFormat::kUnknown;
    }
    for (const PictureCodec& codec : kCodecs) {
        if (codec.sniff(bytes, size)) {
            return codec.format;
        }
    }
    return PictureFormat::kUnknown;
}

const char* PictureFormatName(PictureFormat format) {
    switch (format) {
        case PictureFormat::kBmp:
            return "BMP";
        case PictureFormat::kJpeg:
            return "JPEG";
        case PictureFormat::kPng:
            return "PNG";
        case PictureFormat::kGif:
            return "GIF";
        case PictureFormat::kUnknown:
            break;
    }
    return "unknown";
}

std::span<const PictureCodec> PictureCodecs() {
    return kCodecs;
}

// Leaves the picture's width, height and pixels untouched; the caller sets them once this
// succeeds.
bool ReservePicturePixels(DecodedPicture& picture, std::int64_t width, std::int64_t height,
                          base::MemoryBudget* budget) {
    if (width <= 0 || height <= 0 || width * height > CSurface::kMaxSurfacePixels) {
        return false;
    }
    // Four bytes a pixel: 640 x 480 reserves 1,228,800 bytes.
    picture.reservation =
        base::BudgetReservation(budget, static_cast<std::uint64_t>(width * height) * 4);
    return picture.reservation.Held();
}

OpenedPicture OpenStill(PictureFormat format, const std::uint8_t* bytes, std::size_t size,
                        base::MemoryBudget* budget, StillDecoder decode) {
    return std::unique_ptr<PictureReader>(
        std::make_unique<StillPictureReader>(format, bytes, size, budget, decode));
}

OpenedPicture OpenGif(const std::uint8_t* bytes, std::size_t size, base::MemoryBudget* budget) {
    if (bytes == nullptr || !SniffGif(bytes, size)) {
        return base::Unexpected{"not a GIF"};
    }
    CGifDecoder decoder;
    std::int32_t count = 0;
    // Without a target this pass only counts images and learns the first one's size, so no canvas
    // is needed yet.
    decoder.DecodeGIF(bytes, size, nullptr, 0, kMostGifFrames, count, nullptr);
    if (count <= 0) {
        return base::Unexpected{"the GIF has no image"};
    }
    // The count includes images whose data proved faulty, so a positive count alone does not show
    // that anything decoded.
    if (decoder.DecodedImages() == 0) {
        return base::Unexpected{"the GIF's first image is damaged"};
    }
    if (!decoder.FrameReachable()) {
        return base::Unexpected{"the GIF claims more pixels than its data can hold"};
    }
    // Widened before multiplying: 65535 x 65535 does not fit in 32 bits.
    const std::int64_t pixels =
        static_cast<std::int64_t>(decoder.FrameWidth()) * decoder.FrameHeight();
    if (pixels <= 0 || pixels > CSurface::kMaxSurfacePixels) {
        return base::Unexpected{"the GIF's size is beyond any surface"};
    }
    return std::unique_ptr<PictureReader>(
        std::make_unique<GifPictureReader>(bytes, size, budget, count, decoder));
}

OpenedPicture OpenPicture(const std::uint8_t* bytes, std::size_t size, base::MemoryBudget* budget) {
    if (bytes == nullptr || size == 0) {
        return base::Unexpected{"no picture data"};
    }
    for (const PictureCodec& codec : kCodecs) {
        if (codec.sniff(bytes, size)) {
            // The signature settles the choice: if this codec refuses the data, its error is
            // returned and no other codec is tried.
            return codec.open(bytes, size, budget);
        }
    }
    return base::Unexpected{"not a picture of a known format (BMP, JPEG, PNG or GIF)"};
}

PictureResult DecodePicture(const std::uint8_t* bytes, std::size_t size,
                            base::MemoryBudget* budget) {
    auto opened = OpenPicture(bytes, size, budget);
    if (!opened) {
        return base::Unexpected{opened.error()};
    }
    // The reader is destroyed on return, but the picture owns its pixels and reservation.
    return opened.value()->Frame(0);
}

}  // namespace velmora::render
