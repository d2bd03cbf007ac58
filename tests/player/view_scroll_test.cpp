/*
 * Checks scroll bar ranges and the moves made within them. The layout takes content size, zoom,
 * client size and the old positions, and gives each axis a visible flag, a maximum and a corrected
 * position. That maximum then bounds the position worked out for a scroll code.
 */
#include "player/view_scroll.h"

#include <gtest/gtest.h>

namespace velmora::player {
namespace {

TEST(ViewScroll, ZoomedContentLargerThanClientGetsBothBars) {
    auto layout = LayoutScrollBars(640, 480, 2.0, 500, 400, 0, 0);
    ASSERT_TRUE(layout);
    // 640 * 2 - 500 = 780 and 480 * 2 - 400 = 560. The full client size is subtracted, with
    // nothing taken off for the bars.
    EXPECT_EQ(layout->horizontal, (ScrollAxisLayout{true, 780, 0}));
    EXPECT_EQ(layout->vertical, (ScrollAxisLayout{true, 560, 0}));
}

TEST(ViewScroll, PositionsAreKeptWithinTheNewRangeAndResetWhenTheBarGoes) {
    auto layout = LayoutScrollBars(640, 480, 2.0, 500, 400, 900, 100);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->horizontal.position, 780);
    EXPECT_EQ(layout->vertical.position, 100);

    layout = LayoutScrollBars(640, 480, 1.0, 800, 400, 300, 50);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->horizontal, (ScrollAxisLayout{false, 0, 0}));
    EXPECT_EQ(layout->vertical, (ScrollAxisLayout{true, 80, 50}));
    // Exactly as wide as the client: no bar.
    layout = LayoutScrollBars(500, 400, 1.0, 500, 400, 10, 10);
    ASSERT_TRUE(layout);
    EXPECT_FALSE(layout->horizontal.visible);
    EXPECT_FALSE(layout->vertical.visible);
}

TEST(ViewScroll, NothingToLayOutLeavesTheBarsAlone) {
    // An empty result differs from a layout with hidden bars: it tells the caller there is nothing
    // to apply.
    EXPECT_FALSE(LayoutScrollBars(0, 480, 1.0, 500, 400, 0, 0));
    EXPECT_FALSE(LayoutScrollBars(640, 480, 0.0, 500, 400, 0, 0));
    EXPECT_FALSE(LayoutScrollBars(640, 480, 0.001, 500, 400, 0, 0));  // truncates to 0 x 0
    EXPECT_FALSE(LayoutScrollBars(640, 480, 1.0, 0, 400, 0, 0));
}

TEST(ViewScroll, LineAndPageAmountsAreFractionsOfTheScreen) {
    // 1024 / 50 = 20.48 and 1024 / 10 = 102.4, both cut to whole pixels.
    EXPECT_EQ(ScrollLineAmount(1024), 20);
    EXPECT_EQ(ScrollPageAmount(1024), 102);
    EXPECT_EQ(ScrollLineAmount(768), 15);
    EXPECT_EQ(ScrollPageAmount(768), 76);
}

TEST(ViewScroll, EveryScrollCodeMovesAndClamps) {
    struct Case {
        ScrollCode code;
        int position, thumb, expected;
    };
    const int screen = 1024, minimum = 0, maximum = 780;
    // PageDown from 700 reaches 802 and stops at 780; PageUp from 100 reaches -2 and stops at 0.
    // The thumb value counts just for the two thumb codes, and EndScroll leaves the position as it
    // was.
    for (Case c :
         {Case{ScrollCode::LineDown, 100, 0, 120}, Case{ScrollCode::LineUp, 100, 0, 80},
          Case{ScrollCode::LineUp, 5, 0, 0}, Case{ScrollCode::PageDown, 100, 0, 202},
          Case{ScrollCode::PageDown, 700, 0, 780}, Case{ScrollCode::PageUp, 100, 0, 0},
          Case{ScrollCode::ThumbTrack, 100, 333, 333},
          Case{ScrollCode::ThumbPosition, 100, 900, 780}, Case{ScrollCode::Top, 400, 0, 0},
          Case{ScrollCode::Bottom, 400, 0, 780}, Case{ScrollCode::EndScroll, 400, 0, 400}}) {
        EXPECT_EQ(ScrolledPosition(c.code, c.position, c.thumb, screen, minimum, maximum),
                  c.expected)
            << static_cast<int>(c.code) << " from " << c.position;
    }
}

}  // namespace
}  // namespace velmora::player
