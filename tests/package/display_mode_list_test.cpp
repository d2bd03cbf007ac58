/*
 * Checks that DisplayModeList sorts modes by width, then height, then bits, and that it holds at
 * most 128 of them.
 */
#include "render/display_mode_list.h"

#include <gtest/gtest.h>

namespace velmora::render {
namespace {

using Modes = std::vector<DisplayMode>;

TEST(DisplayModeList, SortsByWidthHeightAndBits) {
    DisplayModeList list(Modes{{640, 480, 16}, {640, 480, 8}, {320, 240, 32}});
    EXPECT_EQ(Modes(list.Modes().begin(), list.Modes().end()),
              (Modes{{320, 240, 32}, {640, 480, 8}, {640, 480, 16}}));
    DisplayModeList mixed(Modes{{800, 600, 32}, {800, 480, 16}, {640, 900, 8}, {800, 600, 16}});
    EXPECT_EQ(Modes(mixed.Modes().begin(), mixed.Modes().end()),
              (Modes{{640, 900, 8}, {800, 480, 16}, {800, 600, 16}, {800, 600, 32}}));
}

TEST(DisplayModeList, KeepsOnlyTheFirst128ReportedModes) {
    Modes reported;
    for (int i = 200; i > 0; --i) {
        reported.push_back({i * 8, 600, 32});
    }
    DisplayModeList list(reported);
    ASSERT_EQ(list.Count(), 128u);
    // The limit is applied in the order of reporting, before sorting: the widths arrive falling
    // from 1600, so the first 128 end at 73 * 8 = 584 and the narrower ones are dropped, although
    // they would sort to the front.
    EXPECT_EQ(list[0].width, (200 - 127) * 8);  // the smallest of the first 128 reported
    EXPECT_EQ(list[127].width, 200 * 8);
    EXPECT_FALSE(DisplayModeList(reported).Add({1, 1, 1}));
    EXPECT_TRUE(DisplayModeList().Empty());
}

}  // namespace
}  // namespace velmora::render
