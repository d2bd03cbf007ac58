#pragma once

// What the codecs share: their openers, gathered by PictureCodecs(), the still-picture reader and
// the pixel reservation. The rest of the program opens pictures through picture_decoder.h.

#include "render/picture_decoder.h"

namespace velmora::render {

OpenedPicture OpenBmp(const std::uint8_t* bytes, std::size_t size, base::MemoryBudget* budget);
OpenedPicture OpenJpeg(const std::uint8_t* bytes, std::size_t size, base::MemoryBudget* budget);
OpenedPicture OpenPng(const std::uint8_t* bytes, std::size_t size, base::MemoryBudget* budget);
OpenedPicture OpenGif(const std::uint8_t* bytes, std::size_t size, base::MemoryBudget* budget);

// A still picture whose header has been checked: its one frame is decoded from the bytes on
// every request.
using StillDecoder = PictureResult (*)(const std::uint8_t* bytes, std::size_t size,
                                       base::MemoryBudget* budget);
OpenedPicture OpenStill(PictureFormat format, const std::uint8_t* bytes, std::size_t size,
                        base::MemoryBudget* budget, StillDecoder decode);

// Checks a picture size against the largest surface and reserves its 32-bit pixels from the
// budget (none = unlimited) into picture.reservation. False when either refuses.
bool ReservePicturePixels(DecodedPicture& picture, std::int64_t width, std::int64_t height,
                          base::MemoryBudget* budget);

}  // namespace velmora::render
