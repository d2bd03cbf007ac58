// Picture loading into a surface from arbitrary bytes (JPEG, PNG, BMP, GIF, sniffed by content)
// at each display depth, and every decoder on its own.
//
// Input: one byte choosing the depth, then the picture's bytes.

#include <cstdint>

#include "base/memory_budget.h"
#include "fuzz_support.h"
#include "render/picture_decoder.h"
#include "render/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace r = velmora::render;
    velmora::fuzz::FuzzInput input(data, size);
    constexpr int32_t kDepths[] = {0, 8, 16, 24, 32};
    const int32_t depth = kDepths[input.TakeByte() % 5];
    const auto bytes = input.Rest();

    // A budget like a Work's, so the budget's refusals are walked too.
    velmora::base::MemoryBudget budget(std::uint64_t{64} << 20);
    r::CSurface surface;
    surface.SetMemoryBudget(&budget);
    if (surface.LoadPictureBytes(bytes.data(), bytes.size(), depth) == 0) {
        if (surface.Width() <= 0 || surface.Height() <= 0) {
            velmora::fuzz::CheckFailed("a loaded picture has pixels");
        }
        surface.GetPixel(surface.Width() - 1, surface.Height() - 1);
    }

    // Each decoder sees every input, not only those its sniffing would give it.
    r::DecodedPicture picture;
    using Decoder =
        bool (*)(const uint8_t*, size_t, r::DecodedPicture&, velmora::base::MemoryBudget*);
    for (Decoder decode : {r::DecodeJpeg, r::DecodePng, r::DecodeGifFirstFrame, r::DecodeBmp}) {
        picture = {};
        if (decode(bytes.data(), bytes.size(), picture, &budget) &&
            picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height) {
            velmora::fuzz::CheckFailed("a decoded picture has not width x height pixels");
        }
    }
    return 0;
}
