#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "render/picture_codecs.h"
#include "render/surface.h"
#include "render/vector_clones.h"

namespace velmora::render {

namespace {

struct MemoryReader {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->pos) {
        png_error(png, "cut short");
    }
    std::memcpy(out, reader->bytes + reader->pos, length);
    reader->pos += length;
}

// Deflate turns one byte into at most about 1032; a little more leaves room for the zlib frame.
constexpr std::uint64_t kMostInflatedPerByte = 1040;

std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// The bytes of image data in the file: the IDAT chunks that lie wholly inside it.
std::uint64_t ImageDataBytes(const std::uint8_t* bytes, std::size_t size) {
    std::uint64_t total = 0;
    std::size_t at = 8;
    while (at + 12 <= size) {
        const std::uint64_t length = Be32(bytes + at);
        if (length > size - at - 12) {
            break;
        }
        if (std::memcmp(bytes + at + 4, "IDAT", 4) == 0) {
            total += length;
        }
        at += 12 + static_cast<std::size_t>(length);
    }
    return total;
}

// The fewest inflated bytes that hold every row: no filter bytes counted, so that interlaced
// pictures, whose passes have more rows, are never refused wrongly.
std::uint64_t LeastRawBytes(png_uint_32 width, png_uint_32 height, int channels, int bitDepth) {
    const std::uint64_t bits = static_cast<std::uint64_t>(width) * height * channels * bitDepth;
    return (bits + 7) / 8;
}

// Why the library gave up, for the reason.
struct PngError {
    char message[128] = {};
};

void IgnoreWarning(png_structp /*png*/, png_const_charp /*message*/) {}
[[noreturn]] void FailOnError(png_structp png, png_const_charp message) {
    auto* error = static_cast<PngError*>(png_get_error_ptr(png));
    std::snprintf(error->message, sizeof error->message, "%s", message);
    png_longjmp(png, 1);
}

// Runs the decoding, or with headerOnly only reads and checks the header; no object with a
// destructor lives in this frame, since an error leaves it by longjmp. The picture's pixel store
// is sized before the rows are read. On failure `reason` tells why (the library's own message
// when it is null).
bool ReadPng(png_structp png, png_infop info, std::uint64_t imageDataBytes, bool headerOnly,
             base::MemoryBudget* budget, DecodedPicture& picture, std::vector<png_bytep>& rows,
             const char*& reason) {
    if (setjmp(png_jmpbuf(png))) {
        reason = nullptr;
        return false;
    }
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // A size the image data cannot inflate to is refused before its rows are allocated.
    if (imageDataBytes * kMostInflatedPerByte <
        LeastRawBytes(width, height, png_get_channels(png, info), png_get_bit_depth(png, info))) {
        reason = "the PNG claims more pixels than its data can hold";
        return false;
    }
    if (static_cast<std::uint64_t>(width) * height >
        static_cast<std::uint64_t>(CSurface::kMaxSurfacePixels)) {
        reason = "the PNG's size is beyond any surface";
        return false;
    }
    if (headerOnly) {
        return true;
    }
    if (!ReservePicturePixels(picture, width, height, budget)) {
        reason = "the memory budget refuses the PNG's pixels";
        return false;
    }
    const int colour = png_get_color_type(png, info);
    // The stored values as they are: 8 bits per channel, blue first, alpha last. No gamma
    // conversion: pictures show the numbers their authors wrote.
    png_set_expand(png);
    png_set_scale_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) {
        reason = "the PNG's pixel layout cannot be read";
        return false;
    }
    picture.pixels.resize(static_cast<std::size_t>(width) * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = reinterpret_cast<png_bytep>(picture.pixels.data() +
                                              static_cast<std::size_t>(y) * width);
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    picture.width = static_cast<std::int32_t>(width);
    picture.height = static_cast<std::int32_t>(height);
    return true;
}

// Surfaces are opaque: each colour is composited over black, c * a / 255 rounded.
VELMORA_VECTOR_CLONES void CompositeOverBlack(std::uint32_t* __restrict p, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint32_t v = p[i];
        const std::uint32_t a = v >> 24;
        const std::uint32_t rb = (v & 0x00FF00FFu) * a + 0x00800080u;
        const std::uint32_t g = (v & 0x0000FF00u) * a + 0x00008000u;
        p[i] = (((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu) |
               (((g + ((g >> 8) & 0x0000FF00u)) >> 8) & 0x0000FF00u);
    }
}

// One pass of the library over the bytes: the header alone, or the whole picture.
PictureResult RunPng(const std::uint8_t* bytes, std::size_t size, bool headerOnly,
                     base::MemoryBudget* budget) {
    if (bytes == nullptr || size < 8 || png_sig_cmp(bytes, 0, 8) != 0) {
        return base::Unexpected{"not a PNG"};
    }
    PngError error;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, FailOnError, IgnoreWarning);
    if (png == nullptr) {
        return base::Unexpected{"the PNG reader cannot be made"};
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return base::Unexpected{"the PNG reader cannot be made"};
    }
    MemoryReader reader{bytes, size, 0};
    png_set_read_fn(png, &reader, ReadFromMemory);
    // Pictures from the wild may have harmless chunk damage; a bad picture CRC still fails.
    png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_DEFAULT);
    DecodedPicture picture;
    std::vector<png_bytep> rows;
    const char* reason = "the PNG is too large for the memory left";
    bool ok = false;
    try {
        ok = ReadPng(png, info, ImageDataBytes(bytes, size), headerOnly, budget, picture, rows,
                     reason);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        return base::Unexpected{reason != nullptr
                                    ? std::string(reason)
                                    : "the PNG is damaged: " + std::string(error.message)};
    }
    CompositeOverBlack(picture.pixels.data(), static_cast<std::int64_t>(picture.pixels.size()));
    return picture;
}

PictureResult DecodePng(const std::uint8_t* bytes, std::size_t size, base::MemoryBudget* budget) {
    return RunPng(bytes, size, false, budget);
}

}  // namespace

OpenedPicture OpenPng(const std::uint8_t* bytes, std::size_t size, base::MemoryBudget* budget) {
    auto header = RunPng(bytes, size, true, nullptr);
    if (!header) {
        return base::Unexpected{header.error()};
    }
    return OpenStill(PictureFormat::kPng, bytes, size, budget, DecodePng);
}

}  // namespace velmora::render
