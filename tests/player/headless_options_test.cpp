/*
 * Runs tables of accepted and rejected option texts through the parsers for frames, modes, view
 * sizes, times and output names. Each result is tested for success before its value is compared,
 * and the frame specs must also explain a refusal with a message that isn't empty. The rejected
 * texts matter as much as the accepted ones, since they fix how strict each parser has to stay.
 */
#include "player/headless_options.h"

#include <gtest/gtest.h>

namespace velmora::player {
namespace {

// The result is sorted and free of duplicates, whatever order the text has: "5,3,4-5" gives 3, 4,
// 5. A minus at the start of a number is its sign and one after a number makes a range, so "-2--1"
// runs from -2 to -1.
TEST(HeadlessOptions, FrameSpecsSelectFramesAndRanges) {
    struct Case {
        std::string_view text;
        std::vector<int32_t> frames;
    } cases[] = {
        {"1,40,100-103", {1, 40, 100, 101, 102, 103}},
        {"5,3,4-5", {3, 4, 5}},
        {"7", {7}},
        {"-2--1,0", {-2, -1, 0}},
        {"2-2", {2}},
    };
    for (const Case& c : cases) {
        auto frames = ParseFrameSpec(c.text);
        ASSERT_TRUE(frames) << c.text << ": " << frames.error();
        EXPECT_EQ(*frames, c.frames) << c.text;
    }
    // "0-2000000000" has valid ends that fit 32 bits; it is refused although it is well formed, as
    // it would select over two billion frames.
    for (std::string_view bad :
         {"", "1,,2", "a", "3-1", "1-", "+4", "1.5", "0-2000000000", "99999999999"}) {
        auto frames = ParseFrameSpec(bad);
        ASSERT_FALSE(frames) << bad;
        EXPECT_FALSE(frames.error().empty()) << bad;
    }
}

TEST(HeadlessOptions, ModeListsAndViewSizes) {
    auto modes = ParseModeList("640x480x16,1024x768x32");
    ASSERT_TRUE(modes) << modes.error();
    EXPECT_EQ(*modes, (std::vector<ModeSize>{{640, 480, 16}, {1024, 768, 32}}));
    for (std::string_view bad :
         {"", "640x480", "640x480x16,", "0x480x16", "640x-480x16", "640x480x16x2", "axbxc"}) {
        EXPECT_FALSE(ParseModeList(bad)) << bad;
    }
    EXPECT_EQ(DefaultModeList().size(), 18u);
    EXPECT_EQ(DefaultModeList().front(), (ModeSize{640, 480, 16}));
    EXPECT_EQ(DefaultModeList().back(), (ModeSize{1920, 1080, 32}));

    auto view = ParseViewSize("1280x1024");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->width, 1280);
    EXPECT_EQ(view->height, 1024);
    EXPECT_FALSE(ParseViewSize("1280"));
    EXPECT_FALSE(ParseViewSize("1280x0"));
}

// An offset is subtracted to reach UTC: 21:34:56+09:00 and 07:34:56-0500 are both 12:34:56Z.
// Seconds may be left out and count as 0, hence the value 56 lower.
TEST(HeadlessOptions, IsoTimesWithAndWithoutOffsets) {
    struct Case {
        std::string_view text;
        std::time_t expected;
    } cases[] = {
        {"2024-05-01T12:34:56Z", 1714566896},
        {"2024-05-01T21:34:56+09:00", 1714566896},
        {"2024-05-01T07:34:56-0500", 1714566896},
        {"2024-05-01 12:34Z", 1714566840},
        {"1970-01-01T00:00:00Z", 0},
    };
    for (const Case& c : cases) {
        auto t = ParseIsoTime(c.text);
        ASSERT_TRUE(t) << c.text << ": " << t.error();
        EXPECT_EQ(*t, c.expected) << c.text;
    }
    // Without an offset the time is local: it must come back the same through localtime.
    auto local = ParseIsoTime("2023-11-02T08:09:10");
    ASSERT_TRUE(local);
    std::tm tm{};
    localtime_r(&*local, &tm);
    EXPECT_EQ(tm.tm_hour, 8);
    EXPECT_EQ(tm.tm_min, 9);
    EXPECT_EQ(tm.tm_sec, 10);
    // Dates must exist: the C library's mktime would roll 30 February 2024 over to 1 March instead
    // of failing.
    for (std::string_view bad : {"2024-05-01", "2024-13-01T00:00", "2024-02-30T00:00Z",
                                 "2024-05-01T24:00", "2024-05-01T12:00+9", "2024-05-01T12:00:5",
                                 "2024/05/01T12:00", "2024-05-01T12:00Zjunk"}) {
        EXPECT_FALSE(ParseIsoTime(bad)) << bad;
    }
}

// The width is a minimum, so 12345 under %02d keeps all its digits. With -5, %03d counts the sign
// and gives "-05", after "%%" has become a single percent sign.
TEST(HeadlessOptions, FramePatternsTakeOnlyOneNumber) {
    struct Case {
        std::string_view pattern;
        int32_t frame;
        std::string expected;
    } cases[] = {
        {"out/f%04d.png", 7, "out/f0007.png"},  {"f%d.png", 123, "f123.png"},
        {"f%5d.png", 42, "f   42.png"},         {"f%-4d|", 3, "f3   |"},
        {"100%%-%03d.png", -5, "100%--05.png"}, {"still.png", 9, "still.png"},
        {"f%02d.png", 12345, "f12345.png"},
    };
    for (const Case& c : cases) {
        auto pattern = FramePathPattern::Parse(c.pattern);
        ASSERT_TRUE(pattern) << c.pattern << ": " << pattern.error();
        EXPECT_EQ(pattern->Format(c.frame), c.expected) << c.pattern;
    }
    // Format supplies one integer, so conversions wanting another type or a second argument, such
    // as %s or %*d, must fail at Parse.
    for (std::string_view bad : {"f%s.png", "%d%d", "%n", "f%", "%x", "%.3d", "%*d", "%1000d"}) {
        EXPECT_FALSE(FramePathPattern::Parse(bad)) << bad;
    }
    // A name without a number is valid, but it is the same for every frame; this query tells the
    // two kinds apart.
    EXPECT_FALSE(FramePathPattern::Parse("still.png")->HasFrameNumber());
}

}  // namespace
}  // namespace velmora::player
