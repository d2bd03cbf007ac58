/*
 * Draws into X windows through X11WindowTarget and reads the result back through XTestWindow,
 * which stands for the other client that owns the window. The usual path is to open a target, fill
 * its pixel buffer, call Present and compare the grabbed pixels with the same colour function,
 * rounded to the window's depth. Further tests cover resizing, a window that disappears, the root
 * window, an own window, alpha and a display that cannot be opened. Without a usable X window, the
 * tests that need one are skipped.
 */
#include "platform/linux/x11_window_target.h"

#include <gtest/gtest.h>

#include <chrono>

#include "x_test_window.h"

namespace velmora::platform {
namespace {

using Kind = X11WindowRequest::Kind;

// A picture in which every 8-bit level of every channel occurs, so a wrong channel table or
// byte order shows.
uint32_t Pattern(int x, int y) {
    // The masks wrap each channel at 256. At (40, 60) red is 280 - 256 = 24, green 300 - 256 = 44
    // and blue 40 + 180 = 220, which gives 0x182CDC.
    return static_cast<uint32_t>((x * 7) & 0xFF) << 16 |
           static_cast<uint32_t>((y * 5) & 0xFF) << 8 | static_cast<uint32_t>((x + 3 * y) & 0xFF);
}

// Pixels are written as 0x00RRGGBB, whatever the window's depth; converting them is left to the
// target. The colour function is a plain pointer, so a lambda passed here cannot capture anything.
void Fill(X11WindowTarget& target, uint32_t (*colour)(int, int)) {
    for (int y = 0; y < target.Height(); ++y) {
        // Pitch counts bytes and may exceed four times the width, so rows are stepped through a
        // char pointer.
        auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(target.Pixels()) +
                                                static_cast<ptrdiff_t>(y) * target.Pitch());
        for (int x = 0; x < target.Width(); ++x) {
            row[x] = colour(x, y);
        }
    }
}

// Waits up to a second for something other than Unchanged.
X11WindowEvents NextEvents(X11WindowTarget& target) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) {
        // Asked before waiting, so events that are already there are returned without delay.
        const X11WindowEvents events = target.HandleEvents();
        if (events != X11WindowEvents::Unchanged) {
            return events;
        }
        target.WaitForEvents(50);
    }
    // Running out of time looks like "nothing happened", so a caller expecting an event fails
    // instead of hanging.
    return X11WindowEvents::Unchanged;
}

void ExpectPattern(const XTestWindow::Grab& grab, int depth, uint32_t (*colour)(int, int)) {
    int wrong = 0;
    for (int y = 0; y < grab.height; ++y) {
        for (int x = 0; x < grab.width; ++x) {
            const uint32_t expected = AsStoredAtDepth(colour(x, y), depth);
            // Each wrong pixel is counted but only the first three are printed, so a wholly wrong
            // picture of 200 x 150 does not produce 30000 messages.
            if (grab.At(x, y) != expected && ++wrong <= 3) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << grab.At(x, y)
                              << ", not " << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

class X11WindowTargetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!window.Ok()) {
            // A skip in SetUp also keeps the test body from running, so the tests can use the
            // window without checking it again.
            GTEST_SKIP() << "no X display (these tests run under xvfb-run)";
        }
    }
    // Built anew for each test, so one test may resize or destroy it without affecting the next.
    XTestWindow window{200, 150};
};

TEST_F(X11WindowTargetTest, DrawsEveryPixelOfAForeignWindowInItsOwnPixelFormat) {
    auto targetOpened = X11WindowTarget::Open("", {.kind = Kind::Foreign, .windowId = window.Id()});
    ASSERT_TRUE(targetOpened) << targetOpened.error();
    auto& target = *targetOpened;
    EXPECT_EQ(target->WindowId(), window.Id());
    EXPECT_EQ(target->Width(), 200);
    EXPECT_EQ(target->Height(), 150);
    EXPECT_EQ(target->Depth(), window.Depth());
    // Shared memory must be used exactly when the server offers it; falling back silently would
    // still draw correctly and go unnoticed otherwise.
    EXPECT_EQ(target->UsesSharedMemory(), window.ServerHasSharedMemory());
    // Fill writes four bytes per pixel, so a smaller pitch would make the rows overlap.
    ASSERT_GE(target->Pitch(), 200 * 4);

    Fill(*target, Pattern);
    ASSERT_TRUE(target->Present());
    const XTestWindow::Grab grab = window.Read();
    // ExpectPattern walks the grab's own size and would pass on an empty one, so the width is
    // checked first.
    ASSERT_EQ(grab.width, 200);
    ExpectPattern(grab, window.Depth(), Pattern);
}

TEST_F(X11WindowTargetTest, FollowsAResizeWithABufferOfTheNewSize) {
    auto targetOpened = X11WindowTarget::Open("", {.kind = Kind::Foreign, .windowId = window.Id()});
    ASSERT_TRUE(targetOpened) << targetOpened.error();
    auto& target = *targetOpened;
    // Two resizes before the events are read: one new buffer, of the last size.
    window.Resize(90, 40);
    window.Resize(320, 100);
    ASSERT_EQ(NextEvents(*target), X11WindowEvents::Resized);
    EXPECT_EQ(target->Width(), 320);
    EXPECT_EQ(target->Height(), 100);
    // Nothing may be left over: a second Resized would mean that the two resizes were handled one
    // by one.
    EXPECT_EQ(target->HandleEvents(), X11WindowEvents::Unchanged);

    // Full red and full blue survive a 16-bit visual exactly, so the values below need no
    // rounding. The pixels on both sides of the edge at 160 and in the far corner would be wrong
    // if the rows still had the old width.
    Fill(*target, [](int x, int) -> uint32_t { return x < 160 ? 0xFF0000 : 0x0000FF; });
    ASSERT_TRUE(target->Present());
    const XTestWindow::Grab grab = window.Read();
    ASSERT_EQ(grab.width, 320);
    ASSERT_EQ(grab.height, 100);
    EXPECT_EQ(grab.At(0, 0), 0xFF0000u);
    EXPECT_EQ(grab.At(159, 99), 0xFF0000u);
    EXPECT_EQ(grab.At(160, 0), 0x0000FFu);
    EXPECT_EQ(grab.At(319, 99), 0x0000FFu);
}

TEST_F(X11WindowTargetTest, TellsWhenTheForeignWindowIsGone) {
    auto targetOpened = X11WindowTarget::Open("", {.kind = Kind::Foreign, .windowId = window.Id()});
    ASSERT_TRUE(targetOpened) << targetOpened.error();
    auto& target = *targetOpened;
    // Read before Destroy, so the second Open does not depend on what Id() returns afterwards.
    const unsigned long id = window.Id();
    window.Destroy();
    EXPECT_EQ(NextEvents(*target), X11WindowEvents::Closed);
    // Xlib's default error handler ends the process when a request names a window that no longer
    // exists; here the failure has to come back as false.
    EXPECT_FALSE(target->Present());

    // The same id now names nothing.
    auto again = X11WindowTarget::Open("", {.kind = Kind::Foreign, .windowId = id});
    ASSERT_FALSE(again);
    EXPECT_NE(again.error().find("no X window"), std::string::npos) << again.error();
}

TEST_F(X11WindowTargetTest, TakesTheRootWindowOrMakesItsOwn) {
    auto rootOpened = X11WindowTarget::Open("", {.kind = Kind::Root});
    ASSERT_TRUE(rootOpened) << rootOpened.error();
    auto& root = *rootOpened;
    EXPECT_EQ(root->Width(), window.ScreenWidth());
    EXPECT_EQ(root->Height(), window.ScreenHeight());

    auto ownOpened = X11WindowTarget::Open("", {.kind = Kind::Own, .width = 64, .height = 48});
    ASSERT_TRUE(ownOpened) << ownOpened.error();
    auto& own = *ownOpened;
    EXPECT_NE(own->WindowId(), window.Id());
    EXPECT_EQ(own->Width(), 64);
    Fill(*own, Pattern);
    ASSERT_TRUE(own->Present());
    // Read over the test window's connection, as another client sees it. The expected colours use
    // that window's depth, so both windows must have the same one.
    ExpectPattern(window.ReadWindow(own->WindowId()), window.Depth(), Pattern);
}

TEST(X11WindowTargetAlpha, SetsTheAlphaOfA32BitWindowSoItShowsUnderACompositor) {
    XTestWindow argb(64, 32, true);
    if (!argb.Ok()) {
        GTEST_SKIP() << "no X display, or no 32-bit visual";
    }
    auto targetOpened = X11WindowTarget::Open("", {.kind = Kind::Foreign, .windowId = argb.Id()});
    ASSERT_TRUE(targetOpened) << targetOpened.error();
    auto& target = *targetOpened;
    EXPECT_EQ(target->Depth(), 32);
    Fill(*target, Pattern);
    ASSERT_TRUE(target->Present());
    // The grab holds colour without alpha, and the colour channels of this visual are compared at
    // their full 8 bits, hence 24 and not 32.
    ExpectPattern(argb.Read(), 24, Pattern);
    for (int x : {0, 31, 63}) {
        // The top byte is the alpha. Pattern leaves it at 0, so 0xFF can only come from the
        // target. The columns are the first, one in the middle and the last of 64.
        EXPECT_EQ(argb.RawPixel(x, 5) >> 24, 0xFFu) << x;
    }
}

TEST(X11WindowTargetOpen, RefusesADisplayThatIsNotThere) {
    auto target = X11WindowTarget::Open(":4711", {.kind = Kind::Root});
    ASSERT_FALSE(target);
    // The message must name the display, so that a user can tell which one was tried.
    EXPECT_NE(target.error().find(":4711"), std::string::npos) << target.error();
}

}  // namespace
}  // namespace velmora::platform
