/*
 * Picks a picture's decoder from its leading bytes, so DecodePicture can take data of unknown
 * format. The size and budget check of ReservePicturePixels has to succeed before pixels are
 * allocated. GIF data are adapted here: one pass of CGifDecoder learns the frame's size, a second
 * fills a palette-index bitmap, and the palette then turns indices into 32-bit pixels.
 */
#include "render/picture_decoder.h"

#include <cstring>

#include "render/dib_bitmap.h"
#include "render/gif_decoder.h"
#include "render/surface.h"

namespace velmora::render {

// The length is tested before the bytes in each case, so data shorter than a signature fall
// through to kUnknown without being read past their end.
PictureFormat SniffPictureFormat(const std::uint8_t* bytes, std::size_t size) {
    if (bytes == nullptr) {
        return PictureFormat::kUnknown;
    }
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        return PictureFormat::kBmp;
    }
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        return PictureFormat::kJpeg;
    }
    if (size >= 8 && std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0) {
        return PictureFormat::kPng;
    }
    if (size >= 3 && std::memcmp(bytes, "GIF", 3) == 0) {
        return PictureFormat::kGif;
    }
    return PictureFormat::kUnknown;
}

bool ReservePicturePixels(DecodedPicture& picture, std::int64_t width, std::int64_t height,
                          base::MemoryBudget* budget) {
    if (width <= 0 || height <= 0 || width * height > CSurface::kMaxSurfacePixels) {
        return false;
    }
    // Four bytes per pixel: a 100 x 50 picture asks the budget for 20000 bytes.
    picture.reservation =
        base::BudgetReservation(budget, static_cast<std::uint64_t>(width * height) * 4);
    return picture.reservation.Held();
}

bool DecodeGifFirstFrame(const std::uint8_t* bytes, std::size_t size, DecodedPicture& picture,
                         base::MemoryBudget* budget) {
    picture = DecodedPicture{};
    CGifDecoder decoder;
    std::int32_t count = 0;
    // Without an output buffer this pass only yields the image count and the frame's measures,
    // which size the buffer for the second pass.
    decoder.DecodeGIF(bytes, size, nullptr, 0, 0, count, nullptr);
    const std::int32_t width = decoder.FrameWidth();
    const std::int32_t height = decoder.FrameHeight();
    if (count <= 0 || decoder.DecodedImages() == 0 || !decoder.FrameReachable() ||
        !ReservePicturePixels(picture, width, height, budget)) {
        picture = DecodedPicture{};
        return false;
    }
    const std::uint32_t stride = decoder.FrameStride();
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(stride) * height, 0);
    std::uint8_t block[kHeaderBlockSize] = {};
    decoder.DecodeGIF(bytes, size, indices.data(), indices.size(), 0, count, block);
    std::uint32_t colours[256];
    // Palette entries follow the info header as four bytes each, blue first, so e[2] becomes the
    // red byte of 0x00RRGGBB.
    for (std::size_t i = 0; i < 256; ++i) {
        const std::uint8_t* e = block + kInfoHeaderSize + 4 * i;
        colours[i] =
            static_cast<std::uint32_t>(e[2]) << 16 | static_cast<std::uint32_t>(e[1]) << 8 | e[0];
    }
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::int32_t y = 0; y < height; ++y) {
        // Index rows lie bottom-up and are stride bytes apart: with height 3, output row 0 reads
        // index row 2.
        const std::uint8_t* row =
            indices.data() + static_cast<std::size_t>(height - 1 - y) * stride;
        std::uint32_t* out = picture.pixels.data() + static_cast<std::size_t>(y) * width;
        for (std::int32_t x = 0; x < width; ++x) {
            out[x] = colours[row[x]];
        }
    }
    return true;
}

bool DecodePicture(const std::uint8_t* bytes, std::size_t size, DecodedPicture& picture,
                   base::MemoryBudget* budget) {
    switch (SniffPictureFormat(bytes, size)) {
        case PictureFormat::kBmp:
            return DecodeBmp(bytes, size, picture, budget);
        case PictureFormat::kJpeg:
            return DecodeJpeg(bytes, size, picture, budget);
        case PictureFormat::kPng:
            return DecodePng(bytes, size, picture, budget);
        case PictureFormat::kGif:
            return DecodeGifFirstFrame(bytes, size, picture, budget);
        case PictureFormat::kUnknown:
            break;
    }
    // An unknown format must not leave an earlier picture behind in the caller's object.
    picture = DecodedPicture{};
    return false;
}

}  // namespace velmora::render
