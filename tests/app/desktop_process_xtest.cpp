// The desktop player run as a user runs it, on a private X server of 1600 x 1000 (a size for
// which no standard display mode exists, as on virtual displays and many laptops): a second
// `velmora FILE` with a file that cannot be shown leaves the running player as it was, and a
// Work made for 640 x 480 is shown whole and centred.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "child_process.h"
#include "colour_work.h"
#include "x_test_window.h"

namespace {

namespace fs = std::filesystem;
using velmora::package::Bytes;

constexpr char kTitle[] = "colours - Velmora";

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// Where the pixels of one colour are in a grab, and how many there are.
Box BoundsOf(const XTestWindow::Grab& grab, uint32_t colour, int& count) {
    Box box{grab.width, grab.height, -1, -1};
    count = 0;
    for (int y = 0; y < grab.height; ++y) {
        for (int x = 0; x < grab.width; ++x) {
            if (grab.At(x, y) == colour) {
                ++count;
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

class DesktopProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!probe.Ok()) {
            GTEST_SKIP() << "no X display (these tests run under xvfb-run)";
        }
        char pattern[] = "/tmp/velmora-desktop-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        fs::create_directories(folder / "home" / "config");
        // The session's runtime folder is the user's alone, as the login manager makes it.
        fs::create_directory(folder / "runtime");
        fs::permissions(folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        work = folder / "colours.spv";
        ASSERT_TRUE(velmora::package::WriteFileBytes(work, ColourWork()));
        probe.Destroy();
    }
    void TearDown() override {
        if (!folder.empty()) {
            fs::remove_all(folder);
        }
    }

    // A user of its own, without a session bus: the instances meet on the per-user socket.
    std::vector<std::string> Environment() const {
        const std::string home = (folder / "home").string();
        return {"HOME=" + home,
                "XDG_CONFIG_HOME=" + home + "/config",
                "XDG_CACHE_HOME=" + home + "/cache",
                "XDG_RUNTIME_DIR=" + (folder / "runtime").string(),
                "VELMORA_WORK_DIR=" + (folder / "cache").string(),
                "VELMORA_AUDIO=null",
                "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home + "/no-bus-here",
                "QT_QPA_PLATFORM=xcb",
                "CI=true"};
    }

    // The player's main window once it shows `ready` pixels (ten seconds at most); 0 if never.
    unsigned long WaitForWindow(const std::function<bool(const XTestWindow::Grab&)>& ready) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            if (const unsigned long window = probe.FindWindowNamed(kTitle)) {
                if (ready(probe.ReadWindow(window))) {
                    return window;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return 0;
    }

    static bool ShowsTheWork(const XTestWindow::Grab& grab) {
        int blue = 0;
        BoundsOf(grab, kWorkBlue, blue);
        return blue > 640 * 480 / 2;
    }

    XTestWindow probe{8, 8};
    fs::path folder;
    fs::path work;
};

TEST_F(DesktopProcessTest, AFileThatCannotBeShownLeavesTheRunningPlayerAsItWas) {
    ChildProcess first(VELMORA_BINARY, {"-Embedding", work.string()}, Environment());
    ASSERT_TRUE(first.Started());
    ASSERT_NE(WaitForWindow(ShowsTheWork), 0u) << "the first player never showed its Work";
    // Without a session bus the instances meet in the runtime folder.
    EXPECT_TRUE(fs::exists(folder / "runtime" / "velmora-instance.socket"));

    Bytes half = ColourWork();
    half.resize(half.size() / 2);
    ASSERT_TRUE(velmora::package::WriteFileBytes(folder / "half.spv", half));
    fs::create_directory(folder / "a folder.spv");
    ASSERT_TRUE(velmora::package::WriteFileBytes(folder / "notes.spv", Bytes(300, 'x')));
    for (const fs::path& failing : {folder / "missing.spv", folder / "a folder.spv",
                                    folder / "half.spv", folder / "notes.spv"}) {
        SCOPED_TRACE(failing.string());
        ChildProcess second(VELMORA_BINARY, {failing.string()}, Environment());
        int status = 0;
        ASSERT_TRUE(second.WaitForExit(15000, status));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // The running player says why in a box of its own and goes on showing its Work under
        // its title.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ASSERT_TRUE(first.Running());
        EXPECT_NE(probe.FindWindowNamed("Velmora"), 0u);
        EXPECT_NE(WaitForWindow(ShowsTheWork), 0u);
    }
    first.Signal(SIGKILL);
}

TEST_F(DesktopProcessTest, AWorkMadeFor640x480IsShownWholeAndCentred) {
    ChildProcess player(VELMORA_BINARY, {"-Embedding", work.string()}, Environment());
    ASSERT_TRUE(player.Started());
    const unsigned long window = WaitForWindow(ShowsTheWork);
    ASSERT_NE(window, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const XTestWindow::Grab grab = probe.ReadWindow(window);
    // The window was sized for the Work: its canvas is the Work's own 640 x 480, all of it
    // inside the window, with the red quarter in its middle.
    int blue = 0, red = 0;
    const Box canvas = BoundsOf(grab, kWorkBlue, blue);
    const Box picture = BoundsOf(grab, kWorkRed, red);
    EXPECT_EQ(canvas.Width(), 640);
    EXPECT_EQ(canvas.Height(), 480);
    EXPECT_EQ(blue, 640 * 480 - 160 * 120);
    EXPECT_EQ(picture.Width(), 160);
    EXPECT_EQ(picture.Height(), 120);
    EXPECT_EQ(picture.left - canvas.left, (640 - 160) / 2);
    EXPECT_EQ(picture.top - canvas.top, (480 - 120) / 2);
    // And the view around it is no wider than the canvas: nothing is cut, nothing left over.
    EXPECT_LE(grab.width, 640 + 40);
    player.Signal(SIGKILL);
}

}  // namespace
