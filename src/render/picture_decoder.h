#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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
};

// Each decoder returns true and fills the picture, or false and leaves it empty. Pictures larger
// than a surface may be are refused. PNG transparency is composited over black (surfaces are
// opaque); a GIF gives its first image.
bool DecodeJpeg(const std::uint8_t* bytes, std::size_t size, DecodedPicture& picture);
bool DecodePng(const std::uint8_t* bytes, std::size_t size, DecodedPicture& picture);
bool DecodeGifFirstFrame(const std::uint8_t* bytes, std::size_t size, DecodedPicture& picture);
// Every BMP layout met in practice: core (OS/2) and info headers up to V5, 1 to 32 bits,
// run-length encoded 4- and 8-bit data, bit-field masks, top-down rows.
bool DecodeBmp(const std::uint8_t* bytes, std::size_t size, DecodedPicture& picture);

// Sniffs the format and runs its decoder.
bool DecodePicture(const std::uint8_t* bytes, std::size_t size, DecodedPicture& picture);

}  // namespace velmora::render
