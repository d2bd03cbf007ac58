// Our GIF decoder on arbitrary bytes, used the way a bitmap uses it: count the images, then decode
// the first into a frame and each later one over it, with its header block.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "render/dib_bitmap.h"
#include "render/gif_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace r = velmora::render;
    r::CGifDecoder counter;
    int32_t count = 0;
    counter.DecodeGIF(data, size, nullptr, 0, 100000, count, nullptr);
    const uint64_t pixelBytes =
        uint64_t{counter.FrameStride()} * static_cast<uint64_t>(std::max(counter.FrameHeight(), 0));
    if (count <= 0 || pixelBytes == 0 || pixelBytes > (uint64_t{16} << 20)) {
        return 0;
    }
    if (counter.FrameStride() < static_cast<uint32_t>(counter.FrameWidth())) {
        velmora::fuzz::CheckFailed("a row must hold the frame's width of 8-bit pixels");
    }
    r::CGifDecoder decoder;
    std::vector<uint8_t> pixels(pixelBytes);
    std::array<uint8_t, r::kHeaderBlockSize> block{};
    int32_t seen = 0;
    decoder.DecodeGIF(data, size, pixels.data(), pixels.size(), 0, seen, block.data());
    for (int32_t i = 1; i < std::min(count, 32); ++i) {
        decoder.DecodeNextGIFFrame(pixels.data(), pixels.size(), i, block.data());
    }
    return 0;
}
