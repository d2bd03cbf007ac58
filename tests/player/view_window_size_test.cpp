#include "player/view_window_size.h"

#include <gtest/gtest.h>

#include <climits>

namespace velmora::player {
namespace {

TEST(ViewWindowSize, ContentPlusTheWindowsPartsWithinTheWorkArea) {
    const WindowSize chrome{16, 120};
    const WindowSize area{1600, 960};
    const WindowSize minimum{320, 240};
    const WindowSize current{1200, 750};
    struct Case {
        int width, height;
        WindowSize expected;
    };
    const Case cases[] = {
        // Fits: exactly the content and the parts around it.
        {640, 480, {640 + 16, 480 + 120}},
        // Small content: the window keeps its minimum.
        {160, 120, {320, 240}},
        // One axis too large: that axis is the work area, the other still fits the content.
        {2000, 300, {1600, 300 + 120}},
        {800, 900, {800 + 16, 960}},
        // Exactly the work area once the parts are added.
        {1600 - 16, 960 - 120, {1600, 960}},
        // Huge content does not overflow the sum.
        {INT_MAX, INT_MAX, {1600, 960}},
        // No content: the window stays as it is.
        {0, 480, current},
        {640, -1, current},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FittedWindowSize(c.width, c.height, chrome, area, minimum, current), c.expected)
            << c.width << " x " << c.height;
    }
}

TEST(ViewWindowSize, AWorkAreaSmallerThanTheMinimumWins) {
    EXPECT_EQ(FittedWindowSize(640, 480, {10, 100}, {300, 200}, {320, 240}, {1, 1}),
              (WindowSize{300, 200}));
    // A negative size of the parts (a window not laid out yet) counts as none.
    EXPECT_EQ(FittedWindowSize(640, 480, {-5, -5}, {1600, 1000}, {1, 1}, {1, 1}),
              (WindowSize{640, 480}));
}

}  // namespace
}  // namespace velmora::player
