#include "saver/frame_rate_overlay.h"

#include <gtest/gtest.h>

namespace velmora::app::screensaver {
namespace {

TEST(FrameRateMeter, CountsTheFramesOfEachSecond) {
    for (uint32_t start : {1000u, 0xFFFFFE00u}) {  // also across the wrap of the tick count
        FrameRateMeter meter;
        uint32_t now = start;
        meter.Frame(now);
        for (int i = 0; i < 19; ++i) {
            meter.Frame(now += 50);
        }
        EXPECT_EQ(meter.Rate(), 0.0) << "not a full second yet";
        meter.Frame(now += 50);
        EXPECT_DOUBLE_EQ(meter.Rate(), 20.0);
        // A slow second: 4 frames in 1.2 s.
        for (int i = 0; i < 4; ++i) {
            meter.Frame(now += 300);
        }
        EXPECT_NEAR(meter.Rate(), 4 / 1.2, 1e-9);
    }
    EXPECT_EQ(FrameRateText(19.96), "20.0 fps");
    EXPECT_EQ(FrameRateText(0), "0.0 fps");
}

TEST(FrameRateOverlay, WritesWhiteOnBlackInTheBottomLeftCornerOnly) {
    render::CSurface surface;
    ASSERT_EQ(surface.CreateBlank(120, 60, 32), 0);
    surface.FillColour(0x00FF0000);
    DrawOverlayText(surface, "8.8 fps");
    int white = 0, black = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 120; ++x) {
            const uint32_t p = surface.GetPixel(x, y);
            const bool inBox = y >= 60 - 18 && x < 7 * 8 + 2 + 8;
            if (!inBox) {
                ASSERT_EQ(p, 0x00FF0000u) << x << ", " << y;
            }
            white += p == 0x00FFFFFF;
            black += p == 0;
        }
    }
    // "8" lights 13 of its 3 x 5 cells, "." one, "f" 7, "p" 8, "s" 7; each cell is 2 x 2 pixels.
    EXPECT_EQ(white, 4 * (13 + 1 + 13 + 7 + 8 + 7));
    EXPECT_GT(black, 0);

    // A window smaller than the readout: clipped, not overrun.
    render::CSurface tiny;
    ASSERT_EQ(tiny.CreateBlank(5, 4, 32), 0);
    DrawOverlayText(tiny, "123.4 fps");
}

}  // namespace
}  // namespace velmora::app::screensaver
