#include "player/presentation_layout.h"

#include <gtest/gtest.h>

namespace velmora::player {
namespace {

TEST(PresentationLayout, WindowCentresSmallContentAndScrollsLargeContent) {
    struct Case {
        int32_t contentW, contentH, ox, oy, viewW, viewH;
        double zoom;
        LayoutRect source, destination;
    } cases[] = {
        {320, 240, 0, 0, 800, 600, 1.0, {0, 0, 320, 240}, {240, 180, 320, 240}},
        {320, 240, 100, 50, 400, 300, 2.0, {50, 25, 320, 240}, {0, 0, 640, 480}},
        // Centred on one axis, scrolled on the other.
        {320, 240, 30, 70, 500, 300, 1.5, {0, 46, 320, 240}, {10, 0, 480, 360}},
        // Exactly the view's size is not "smaller": the origin applies.
        {400, 300, 0, 0, 400, 300, 1.0, {0, 0, 400, 300}, {0, 0, 400, 300}},
        // Odd sizes halve by truncation.
        {101, 51, 0, 0, 200, 100, 1.0, {0, 0, 101, 51}, {50, 25, 101, 51}},
        // Zoom 0 draws an empty rectangle in the middle: only the background shows.
        {320, 240, 10, 10, 800, 600, 0.0, {0, 0, 320, 240}, {400, 300, 0, 0}},
        {320, 240, 10, 10, 0, 0, 0.0, {0, 0, 320, 240}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        WindowLayout layout =
            LayoutWindowFrame(c.contentW, c.contentH, {c.ox, c.oy, c.viewW, c.viewH, c.zoom});
        EXPECT_EQ(layout.source, c.source) << c.viewW << "x" << c.viewH << " zoom " << c.zoom;
        EXPECT_EQ(layout.destination, c.destination)
            << c.viewW << "x" << c.viewH << " zoom " << c.zoom;
    }
}

TEST(PresentationLayout, FullScreenShrinksToFitKeepingProportions) {
    struct Case {
        int32_t screenW, screenH, canvasW, canvasH;
        double zoom;
        LayoutRect expected;
    } cases[] = {
        {1024, 768, 640, 480, 2.0, {0, 0, 1024, 768}},
        {1024, 768, 640, 480, 1.0, {192, 144, 640, 480}},
        // Too wide: the width fits first, the height follows it.
        {800, 600, 1600, 400, 1.0, {0, 200, 800, 200}},
        // Too tall after the width step: the height decides.
        {800, 600, 400, 1200, 1.0, {300, 0, 200, 600}},
        // Both: 2000x1500 → 800x600 by the width, already fitting.
        {800, 600, 1000, 750, 2.0, {0, 0, 800, 600}},
        {1024, 768, 640, 480, 0.0, {512, 384, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LayoutFullScreenFrame(c.screenW, c.screenH, c.canvasW, c.canvasH, c.zoom),
                  c.expected)
            << c.canvasW << "x" << c.canvasH << " on " << c.screenW << "x" << c.screenH;
    }
}

}  // namespace
}  // namespace velmora::player

namespace velmora::player {
namespace {

// The zoom for each scaling, laid out by the full-screen rule: the rectangle the canvas gets.
TEST(PresentationLayout, FullScreenScalingFillsOrKeepsWholeMultiples) {
    struct Case {
        ScreenScaling scaling;
        int32_t screenW, screenH, canvasW, canvasH;
        LayoutRect expected;
    };
    const Case cases[] = {
        // As large as fits, keeping proportions: 160 x 120 on 1600 x 1000 is limited by the
        // height, 1000 / 120, so 1333 x 1000 in the middle (at half the screen less half of it).
        {ScreenScaling::Nearest, 1600, 1000, 160, 120, {1600 / 2 - 1333 / 2, 0, 1333, 1000}},
        {ScreenScaling::Smooth, 1600, 1000, 160, 120, {1600 / 2 - 1333 / 2, 0, 1333, 1000}},
        // Exactly a multiple: the whole screen.
        {ScreenScaling::Nearest, 1024, 768, 320, 240, {0, 0, 1024, 768}},
        {ScreenScaling::Nearest, 1920, 1080, 640, 480, {240, 0, 1440, 1080}},
        // Whole multiples: the largest that fits, 8 x for 160 x 120 on 1600 x 1000
        // (1000 / 120 = 8.33), 1280 x 960 with a border all round.
        {ScreenScaling::WholeMultiples, 1600, 1000, 160, 120, {160, 20, 1280, 960}},
        {ScreenScaling::WholeMultiples, 1024, 768, 320, 240, {32, 24, 960, 720}},
        {ScreenScaling::WholeMultiples, 1920, 1080, 640, 480, {320, 60, 1280, 960}},
        // A canvas larger than the screen shrinks to fit whatever the scaling.
        {ScreenScaling::WholeMultiples, 800, 600, 1024, 768, {0, 0, 800, 600}},
        {ScreenScaling::Nearest, 800, 600, 1024, 768, {0, 0, 800, 600}},
    };
    for (const Case& c : cases) {
        const double zoom = FullScreenZoom(c.scaling, c.screenW, c.screenH, c.canvasW, c.canvasH);
        EXPECT_EQ(LayoutFullScreenFrame(c.screenW, c.screenH, c.canvasW, c.canvasH, zoom),
                  c.expected)
            << static_cast<int>(c.scaling) << ": " << c.canvasW << " x " << c.canvasH << " on "
            << c.screenW << " x " << c.screenH;
    }
    // Nothing to scale: zoom 1.
    EXPECT_EQ(FullScreenZoom(ScreenScaling::Nearest, 1600, 1000, 0, 120), 1.0);
    EXPECT_EQ(FullScreenZoom(ScreenScaling::WholeMultiples, 0, 0, 160, 120), 1.0);
}

}  // namespace
}  // namespace velmora::player
