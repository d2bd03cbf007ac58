// The scratch space of mirrored, translucent and scaled draws belongs to the surface drawn onto:
// canvases of two engines on two threads never see each other's intermediate pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>

#include "render/surface.h"

namespace velmora::render {
namespace {

constexpr std::int32_t kWidth = 96;
constexpr std::int32_t kHeight = 64;
constexpr std::uint32_t kKey = 0;

// Every third pixel is the key; the rest differ per engine, so a borrowed pixel shows.
std::uint32_t SourcePixel(std::uint32_t engine, std::int32_t x, std::int32_t y) {
    if ((x + 2 * y) % 3 == 0) {
        return kKey;
    }
    return (engine * 0x00500000u + static_cast<std::uint32_t>(x) * 0x0100u +
            static_cast<std::uint32_t>(y)) &
           0x00FFFFFFu;
}

// Per channel: (t * (256 - a) + s * a) >> 8 with a = round(opacity * 256).
std::uint32_t Blend(std::uint32_t target, std::uint32_t source, float opacity) {
    const auto a = static_cast<std::uint32_t>(std::lround(opacity * 256.0f));
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t t = (target >> shift) & 0xFF;
        const std::uint32_t s = (source >> shift) & 0xFF;
        out |= ((t * (256 - a) + s * a) >> 8) << shift;
    }
    return out;
}

// Draws, on one engine's own surfaces, a keyed translucent mirrored picture and a scaled copy
// again and again; returns how many pixels ever differed from the formulas.
std::int64_t DrawAndCount(std::uint32_t engine, int rounds) {
    CSurface picture;
    CSurface half;
    CSurface canvas;
    if (picture.CreateBlank(kWidth, kHeight, 32) != 0 ||
        half.CreateBlank(kWidth / 2, kHeight / 2, 32) != 0 ||
        canvas.CreateBlank(kWidth, kHeight, 32) != 0) {
        return -1;
    }
    for (std::int32_t y = 0; y < kHeight; ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            picture.SetPixel(x, y, SourcePixel(engine, x, y));
        }
    }
    for (std::int32_t y = 0; y < kHeight / 2; ++y) {
        for (std::int32_t x = 0; x < kWidth / 2; ++x) {
            half.SetPixel(x, y, SourcePixel(engine, x, y) | 0x00010101u);
        }
    }
    const std::uint32_t background = 0x00204060u + engine;
    const float opacity = engine == 1 ? 0.25f : 0.75f;
    std::int64_t wrong = 0;
    for (int round = 0; round < rounds; ++round) {
        canvas.FillColour(background);
        if (picture.DrawSurface(canvas, {kWidth, 0, -kWidth, kHeight}, {0, 0, kWidth, kHeight},
                                true, kKey, 0, opacity) != 0) {
            return -1;
        }
        for (std::int32_t y = 0; y < kHeight; ++y) {
            for (std::int32_t x = 0; x < kWidth; ++x) {
                const std::uint32_t s = SourcePixel(engine, kWidth - 1 - x, y);
                const std::uint32_t want = s == kKey ? background : Blend(background, s, opacity);
                wrong += canvas.GetPixel(x, y) != want;
            }
        }
        if (half.CopyRect(canvas, {0, 0, kWidth, kHeight}, {0, 0, kWidth / 2, kHeight / 2}, false,
                          0) != 0) {
            return -1;
        }
        for (std::int32_t y = 0; y < kHeight; ++y) {
            for (std::int32_t x = 0; x < kWidth; ++x) {
                wrong += canvas.GetPixel(x, y) != (SourcePixel(engine, x / 2, y / 2) | 0x00010101u);
            }
        }
    }
    return wrong;
}

TEST(SurfaceScratchTest, TwoEnginesDrawingAtOnceGetTheirOwnPixels) {
    constexpr int kRounds = 150;
    std::int64_t wrong[2] = {0, 0};
    std::thread other([&] { wrong[1] = DrawAndCount(1, kRounds); });
    wrong[0] = DrawAndCount(2, kRounds);
    other.join();
    EXPECT_EQ(wrong[0], 0);
    EXPECT_EQ(wrong[1], 0);
}

}  // namespace
}  // namespace velmora::render
