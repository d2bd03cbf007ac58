#include "player/smooth_stretch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace velmora::player {
namespace {

std::unique_ptr<render::CSurface> Surface(int32_t w, int32_t h, uint32_t fill) {
    auto surface = std::make_unique<render::CSurface>();
    EXPECT_EQ(surface->CreateBlank(w, h, 32), 0);
    surface->FillColour(fill);
    return surface;
}

bool AllPixelsAre(const render::CSurface& surface, uint32_t pixel) {
    for (int32_t y = 0; y < surface.Height(); ++y) {
        for (int32_t x = 0; x < surface.Width(); ++x) {
            if (surface.GetPixel(x, y) != pixel) {
                return false;
            }
        }
    }
    return true;
}

// The interpolation rule for one channel of a two-pixel source (a, b): the pixel centre of
// destination d maps to source (d + 0.5) * 2 / destination - 0.5, clamped to the first and last
// centre; the pixel there and the next one (b, as there are two) are mixed by the fraction, in
// 1/256 steps.
uint32_t Expected(int32_t d, int32_t destination, uint32_t a, uint32_t b) {
    const double centre = std::clamp((d + 0.5) * 2 / destination - 0.5, 0.0, 1.0);
    const double whole = std::floor(centre);
    const auto weight = static_cast<uint32_t>((centre - whole) * 256.0 + 0.5);
    const uint32_t first = whole == 0 ? a : b;
    return (first * (256 - weight) + b * weight) >> 8;
}

TEST(SmoothStretch, InterpolatesBetweenNeighboursAlongARow) {
    // Black then white, two pixels, stretched to eight.
    auto source = Surface(2, 1, 0);
    source->SetPixel(1, 0, 0x00FFFFFF);
    auto target = Surface(10, 3, 0x00123456);
    DrawSmoothStretch(*source, *target, {1, 1, 8, 1});
    for (int32_t d = 0; d < 8; ++d) {
        const uint32_t level = Expected(d, 8, 0x00, 0xFF);
        EXPECT_EQ(target->GetPixel(1 + d, 1), level * 0x010101u) << d;
    }
    // The ends keep the source's own colours; a smooth step lies between them.
    EXPECT_EQ(target->GetPixel(1, 1), 0u);
    EXPECT_EQ(target->GetPixel(8, 1), 0x00FFFFFFu);
    EXPECT_GT(target->GetPixel(4, 1) & 0xFF, 0u);
    EXPECT_LT(target->GetPixel(4, 1) & 0xFF, 0xFFu);
    // Outside the destination nothing changes.
    EXPECT_EQ(target->GetPixel(0, 1), 0x00123456u);
    EXPECT_EQ(target->GetPixel(9, 1), 0x00123456u);
    EXPECT_EQ(target->GetPixel(4, 0), 0x00123456u);
    EXPECT_EQ(target->GetPixel(4, 2), 0x00123456u);
}

TEST(SmoothStretch, ChannelsMixApartAndOneColourStaysThatColour) {
    // Red above blue, stretched to 1 x 4: red fades into blue without touching green.
    auto source = Surface(1, 2, 0x00FF0000);
    source->SetPixel(0, 1, 0x000000FF);
    auto target = Surface(1, 4, 0);
    DrawSmoothStretch(*source, *target, {0, 0, 1, 4});
    for (int32_t d = 0; d < 4; ++d) {
        const uint32_t red = Expected(d, 4, 0xFF, 0x00);
        const uint32_t blue = Expected(d, 4, 0x00, 0xFF);
        EXPECT_EQ(target->GetPixel(0, d), (red << 16) | blue) << d;
    }
    auto flat = Surface(3, 3, 0x00336699);
    auto big = Surface(17, 11, 0);
    DrawSmoothStretch(*flat, *big, {0, 0, 17, 11});
    EXPECT_TRUE(AllPixelsAre(*big, 0x00336699u));
}

TEST(SmoothStretch, ClipsToTheTargetAndIgnoresEmptyRectangles) {
    auto source = Surface(4, 4, 0x00FFFFFF);
    auto target = Surface(8, 8, 0);
    // Hanging over every edge: only the target's own pixels are written.
    DrawSmoothStretch(*source, *target, {-100, -100, 1000, 1000});
    EXPECT_EQ(target->GetPixel(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(target->GetPixel(7, 7), 0x00FFFFFFu);
    auto untouched = Surface(8, 8, 0x00000001);
    DrawSmoothStretch(*source, *untouched, {2, 2, 0, 5});
    DrawSmoothStretch(*source, *untouched, {20, 20, 5, 5});
    DrawSmoothStretch(*source, *untouched, {-10, 2, 5, 5});
    EXPECT_TRUE(AllPixelsAre(*untouched, 0x00000001u));
}

}  // namespace
}  // namespace velmora::player
