#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::render {

// Result codes of the GIF decoder.
namespace gif_result {
inline constexpr std::int32_t kStopped = 0;   // stopped after the image of the stop index
inline constexpr std::int32_t kNotGif = 1;    // no GIF header, or a colour table cut short
inline constexpr std::int32_t kBadImage = 2;  // an image's data is faulty
inline constexpr std::int32_t kEnd = 10;      // end of the file, or faulty extension data
}  // namespace gif_result

// The most images a GIF's frames are counted up to: an animation longer than this is cut.
inline constexpr std::int32_t kMostGifFrames = 30000;

// Decodes GIF data held in memory into 8-bit frames of the bitmap frame-store layout: a 40-byte
// header and 256 colour entries (the header block), then bottom-up rows of the frame stride.
// Every frame has the first image's size; later images are drawn over the previous pixels.
// Extension blocks are skipped. One decode runs at a time per decoder.
class CGifDecoder {
  public:
    // Reads the header and global colour table, then images up to and including the stop index.
    // With a target, the first image's pixels are written into it; without one the images are
    // only counted. frameCount receives the number of images met; headerBlock (1064 bytes, may
    // be none) the first image's header and colour table.
    std::int32_t DecodeGIF(const std::uint8_t* data, std::size_t size, std::uint8_t* target,
                           std::size_t targetSize, std::int32_t stopIndex, std::int32_t& frameCount,
                           std::uint8_t* headerBlock);
    // Continues after the previous call and decodes the next image (number index) over the
    // pixels already in target, with its own colour table in the header block.
    std::int32_t DecodeNextGIFFrame(std::uint8_t* target, std::size_t targetSize,
                                    std::int32_t index, std::uint8_t* headerBlock);

    std::int32_t FrameWidth() const { return frameWidth; }
    std::int32_t FrameHeight() const { return frameHeight; }
    std::uint32_t FrameStride() const { return frameStride; }
    // Images of the last calls whose data decoded without a fault.
    std::int32_t DecodedImages() const { return decodedImages; }
    // Whether the first image's data could fill the frame at all: n bits of codes give at most
    // n / (code size) codes of at most 4096 pixels each. A header may claim 65535 x 65535 over a
    // few bytes; such a frame is refused before anything is allocated for it.
    bool FrameReachable() const {
        return frameKnown &&
               static_cast<std::uint64_t>(frameWidth) * frameHeight <= firstImageReach;
    }

  private:
    std::int32_t BlockLoop(std::uint8_t* target, std::size_t targetSize, std::int32_t stopIndex,
                           std::int32_t& frameCount, std::uint8_t* headerBlock);
    std::int32_t DecodeImage(std::uint8_t* target, std::size_t targetSize,
                             std::uint8_t* headerBlock);
    bool SkipSubBlocks();

    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t readPos = 0;
    std::int32_t frameWidth = 0;
    std::int32_t frameHeight = 0;
    std::uint32_t frameStride = 0;
    bool frameKnown = false;
    std::uint8_t globalTable[256 * 3] = {};
    std::int32_t globalCount = 0;
    std::int32_t imageIndex = 0;
    std::int32_t decodedImages = 0;
    std::uint64_t firstImageReach = 0;  // most pixels the first image's data can give
    std::vector<std::uint8_t> indices;  // one image's pixel indices in stream order
};

}  // namespace velmora::render
