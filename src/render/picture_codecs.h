#pragma once

// The codecs' own openers, gathered by PictureCodecs(); the rest of the program opens pictures
// through picture_decoder.h.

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

}  // namespace velmora::render
