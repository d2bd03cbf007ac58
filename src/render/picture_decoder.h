#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/expected.h"
#include "base/memory_budget.h"
#include "render/pixel_store.h"

namespace velmora::render {

// The picture formats told apart by their first bytes (file names do not decide).
enum class PictureFormat { kUnknown, kBmp, kJpeg, kPng, kGif };
PictureFormat SniffPictureFormat(const std::uint8_t* bytes, std::size_t size);
const char* PictureFormatName(PictureFormat format);

// A decoded picture: width x height pixels of 0x00RRGGBB, top row first, no gaps between rows.
struct DecodedPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    PixelStore pixels;
    base::BudgetReservation reservation;  // the pixels' bytes, held from the budget given
};
using PictureResult = base::Expected<DecodedPicture>;

// An opened picture: its header has been read and found possible, its frames decode on request.
// It reads the bytes it was opened from, which must outlive it. Every frame has the size of the
// first; a still picture has one frame.
//
// A file pays for its pixels with its bytes: a header may claim any size, so a decoder allocates
// only what the data can fill. Sizes the compressed data cannot reach are refused before anything
// is allocated, and a picture whose data stop short fails after holding no more than its decoded
// part. The budget given at the open (none = unlimited) sees every frame's bytes before they are
// allocated; a refused reservation fails the frame.
class PictureReader {
  public:
    virtual ~PictureReader() = default;
    virtual PictureFormat Format() const = 0;
    virtual std::int32_t FrameCount() const = 0;
    // Frames of an animation build on the ones before, so asking for them in order is cheapest.
    virtual PictureResult Frame(std::int32_t index) = 0;
};
using OpenedPicture = base::Expected<std::unique_ptr<PictureReader>>;

// One format: how its bytes are told and how they are opened. PNG transparency is composited
// over black (surfaces are opaque); a JPEG is turned and mirrored as its Exif orientation asks,
// as cameras expect of a viewer; a GIF's frames are its images drawn over each other. BMP covers
// every layout met in practice: core (OS/2) and info headers up to V5, 1 to 32 bits, run-length
// encoded 4- and 8-bit data, bit-field masks, top-down rows; uncompressed rows must all be there
// (the last row may lack its padding), run-length data must reach the last row.
struct PictureCodec {
    PictureFormat format;
    bool (*sniff)(const std::uint8_t* bytes, std::size_t size);
    OpenedPicture (*open)(const std::uint8_t* bytes, std::size_t size, base::MemoryBudget* budget);
};
std::span<const PictureCodec> PictureCodecs();

// Sniffs the format and opens the picture with its codec.
OpenedPicture OpenPicture(const std::uint8_t* bytes, std::size_t size,
                          base::MemoryBudget* budget = nullptr);
// Opens the picture and decodes its first frame.
PictureResult DecodePicture(const std::uint8_t* bytes, std::size_t size,
                            base::MemoryBudget* budget = nullptr);

}  // namespace velmora::render
