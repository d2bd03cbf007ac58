/*
 * Pins down the zoom steps, which are tenths below 1.0 and whole units above it with a floor at
 * 0.0, and the conversion between a zoom factor and a whole percentage.
 */
#include "player/view_zoom.h"

#include <gtest/gtest.h>

namespace velmora::player {
namespace {

TEST(ViewZoom, ReduceWalksDownInTenthsToZeroAndStops) {
    double zoom = 1.0;
    for (int step = 1; step <= 9; ++step) {
        zoom = ReducedZoom(zoom);
        EXPECT_NEAR(zoom, 1.0 - step * 0.1, 1e-9) << "step " << step;
        EXPECT_GT(zoom, 0.05);
    }
    // Repeated subtraction of 0.1 leaves a tiny remainder before the floor at 0.0.
    zoom = ReducedZoom(zoom);
    EXPECT_GT(zoom, 0.0);
    EXPECT_LT(zoom, 1e-15);
    // The remainder is smaller than a step, so plain subtraction would give about -0.1; the exact
    // comparison shows that the result is clamped to 0.0.
    EXPECT_EQ(ReducedZoom(zoom), 0.0);
    EXPECT_EQ(ReducedZoom(0.0), 0.0);
    EXPECT_NEAR(EnlargedZoom(0.0), 0.1, 1e-12);
}

TEST(ViewZoom, WholeStepsAboveOneTenthsBelow) {
    struct Case {
        double zoom, reduced, enlarged;
    };
    // 1.5 takes whole steps both ways and so lands on 0.5, while 1.0 goes down by a tenth but up
    // by one.
    for (Case c : {Case{3.0, 2.0, 4.0}, Case{2.0, 1.0, 3.0}, Case{1.5, 0.5, 2.5},
                   Case{1.0, 0.9, 2.0}, Case{0.5, 0.4, 0.6}}) {
        EXPECT_NEAR(ReducedZoom(c.zoom), c.reduced, 1e-12) << c.zoom;
        EXPECT_NEAR(EnlargedZoom(c.zoom), c.enlarged, 1e-12) << c.zoom;
    }
    // 0.9 + 0.1 must reach 1.0 exactly enough for the next step to be a whole one.
    EXPECT_EQ(EnlargedZoom(EnlargedZoom(0.9)), 2.0);
}

TEST(ViewZoom, PercentFieldTruncatesAndNeverGoesNegative) {
    EXPECT_EQ(ZoomPercent(1.0), 100);
    EXPECT_EQ(ZoomPercent(2.0), 200);
    EXPECT_EQ(ZoomPercent(0.5), 50);
    EXPECT_EQ(ZoomPercent(0.123), 12);
    EXPECT_EQ(ZoomPercent(-1.0), 0);
    EXPECT_EQ(ZoomFromPercent(-5), 0.0);
    EXPECT_NEAR(ZoomFromPercent(150), 1.5, 1e-12);
}

}  // namespace
}  // namespace velmora::player
