#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/memory_budget.h"
#include "render/pixel_store.h"

namespace velmora::render {

// The picture formats told apart by their first bytes (file names do not decide).
enum class PictureFormat { kUnknown, kBmp, kJpeg, kPng, kGif };
PictureFormat SniffPictureFormat(const std::uint8_t* bytes, std::size_t size);

// A decoded picture: width x height pixels of 0x00RRGGBB, top row first, no gaps between rows.
struct DecodedPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    PixelStore pixels;
    base::BudgetReservation reservation;  // the pixels' bytes, held from the budget given
};

// Each decoder returns true and fills the picture, or false and leaves it empty. Pictures larger
// than a surface may be are refused. PNG transparency is composited over black (surfaces are
// opaque); a GIF gives its first image; a JPEG is turned and mirrored as its Exif orientation
// asks, as cameras expect of a viewer.
//
// A file pays for its pixels with its bytes: a header may claim any size, so each decoder
// allocates only what the data can fill. Sizes the compressed data cannot reach are refused
// before anything is allocated, and a picture whose data stop short fails after holding no more
// than its decoded part. With a budget the picture's bytes are reserved from it before they are
// allocated; a refused reservation fails the decode.
bool DecodeJpeg(const std::uint8_t* bytes, std::size_t size, DecodedPicture& picture,
                base::MemoryBudget* budget = nullptr);
bool DecodePng(const std::uint8_t* bytes, std::size_t size, DecodedPicture& picture,
               base::MemoryBudget* budget = nullptr);
bool DecodeGifFirstFrame(const std::uint8_t* bytes, std::size_t size, DecodedPicture& picture,
                         base::MemoryBudget* budget = nullptr);
// Every BMP layout met in practice: core (OS/2) and info headers up to V5, 1 to 32 bits,
// run-length encoded 4- and 8-bit data, bit-field masks, top-down rows. Uncompressed rows must
// all be there (the last row may lack its padding); run-length data must reach the last row.
bool DecodeBmp(const std::uint8_t* bytes, std::size_t size, DecodedPicture& picture,
               base::MemoryBudget* budget = nullptr);

// Sniffs the format and runs its decoder.
bool DecodePicture(const std::uint8_t* bytes, std::size_t size, DecodedPicture& picture,
                   base::MemoryBudget* budget = nullptr);

// Checks a picture size against the largest surface and reserves its 32-bit pixels from the
// budget (none = unlimited) into picture.reservation. False when either refuses.
bool ReservePicturePixels(DecodedPicture& picture, std::int64_t width, std::int64_t height,
                          base::MemoryBudget* budget);

}  // namespace velmora::render
