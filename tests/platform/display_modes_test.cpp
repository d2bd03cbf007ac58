/*
 * Checks two sources of display modes behind the same EnumDisplayModes call. The virtual one
 * returns the list it was given, unsorted and unfiltered. The XRandR one is asked for a display
 * that should not exist, then for the running X server, where its list must come in groups of
 * three depths per size.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/linux/xrandr_display_modes.h"
#include "platform/null/virtual_display_modes.h"

namespace velmora::platform {
namespace {

TEST(VirtualDisplayModesTest, OffersItsModesInTheGivenOrder) {
    const std::vector<ReportedDisplayMode> given = {{640, 480, 16}, {320, 240, 32}, {640, 480, 8}};
    VirtualDisplayModes modes(given);
    EXPECT_EQ(modes.EnumDisplayModes(), given);
    EXPECT_TRUE(VirtualDisplayModes({}).EnumDisplayModes().empty());
}

TEST(XRandRDisplayModesTest, NoDisplayGivesNoSource) {
    EXPECT_EQ(XRandRDisplayModes::Open(":31999"), nullptr);
}

// Run under xvfb-run by ctest (see CMakeLists.txt); skipped without an X display.
TEST(XRandRDisplayModesTest, EverySizeOfTheOutputAtThreeDepths) {
    const char* name = std::getenv("DISPLAY");
    // An empty variable counts as no display, like one that is not set.
    if (name == nullptr || *name == '\0') {
        GTEST_SKIP() << "no X display";
    }
    auto source = XRandRDisplayModes::Open("");
    ASSERT_NE(source, nullptr);
    const std::vector<ReportedDisplayMode> modes = source->EnumDisplayModes();
    ASSERT_FALSE(modes.empty());
    // Sizes come as runs of three entries, so a count that does not divide by 3 would put the
    // indices below out of step.
    ASSERT_EQ(modes.size() % 3, 0u);
    for (std::size_t i = 0; i < modes.size(); i += 3) {
        EXPECT_EQ(modes[i].bits, 16);
        EXPECT_EQ(modes[i + 1].bits, 24);
        EXPECT_EQ(modes[i + 2].bits, 32);
        EXPECT_EQ(modes[i].width, modes[i + 2].width);
        EXPECT_GT(modes[i].width, 0);
        // Comparing the first entry of each earlier group is enough, because the depths of a size
        // stand together.
        for (std::size_t j = 0; j < i; j += 3) {
            EXPECT_FALSE(modes[j].width == modes[i].width && modes[j].height == modes[i].height)
                << "size listed twice";
        }
    }
    const char* expected = std::getenv("VELMORA_XVFB_SIZE");  // "WxH" of the server's screen
    if (expected != nullptr) {
        const std::string size(expected);
        const auto x = size.find('x');
        const ReportedDisplayMode screen{std::atoi(size.substr(0, x).c_str()),
                                         std::atoi(size.substr(x + 1).c_str()), 24};
        // The search compares width, height and depth, so it has to name one of the three depths,
        // here 24.
        EXPECT_NE(std::find(modes.begin(), modes.end(), screen), modes.end());
    }
}

}  // namespace
}  // namespace velmora::platform
