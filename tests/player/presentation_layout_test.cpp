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
            LayoutWindowFrame(c.contentW, c.contentH, c.ox, c.oy, c.viewW, c.viewH, c.zoom);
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
