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

    // Each codec sees every input, not only those its sniffing would give it, and every frame
    // it reports is asked for.
    for (const r::PictureCodec& codec : r::PictureCodecs()) {
        auto opened = codec.open(bytes.data(), bytes.size(), &budget);
        if (!opened) {
            if (opened.error().empty()) {
                velmora::fuzz::CheckFailed("a refused picture says why");
            }
            continue;
        }
        r::PictureReader& reader = *opened.value();
        const int32_t frames = reader.FrameCount() < 4 ? reader.FrameCount() : 4;
        for (int32_t i = 0; i < frames; ++i) {
            auto frame = reader.Frame(i);
            if (frame &&
                frame->pixels.size() != static_cast<size_t>(frame->width) * frame->height) {
                velmora::fuzz::CheckFailed("a decoded picture has not width x height pixels");
            }
        }
    }
    return 0;
}
