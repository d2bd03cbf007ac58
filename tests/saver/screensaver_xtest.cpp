#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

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

constexpr uint32_t kBlue = kWorkBlue;
constexpr uint32_t kRed = kWorkRed;
constexpr uint32_t kBlack = 0x000000;

class ScreenSaverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!window.Ok()) {
            GTEST_SKIP() << "no X display (these tests run under xvfb-run)";
        }
        char pattern[] = "/tmp/velmora-hack-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        work = folder / "colours.spv";
        ASSERT_TRUE(velmora::package::WriteFileBytes(work, ColourWork()));
    }
    void TearDown() override {
        if (!folder.empty()) {
            fs::remove_all(folder);
        }
    }

    // Every run keeps its caches in the test's folder, never in the user's.
    std::vector<std::string> Environment(std::vector<std::string> more = {}) {
        more.push_back("VELMORA_WORK_DIR=" + (folder / "cache").string());
        more.push_back("VELMORA_AUDIO=null");
        return more;
    }

    // Reads the window until `ready` holds for its pixels, for up to ten seconds.
    XTestWindow::Grab WaitFor(const std::function<bool(const XTestWindow::Grab&)>& ready) {
        XTestWindow::Grab grab;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            grab = window.Read();
            if (grab.width > 0 && ready(grab)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return grab;
    }

    static bool CentreIsRed(const XTestWindow::Grab& grab) {
        return grab.At(grab.width / 2, grab.height / 2) == kRed;
    }

    // A clean end within a second of SIGTERM.
    static void ExpectStopsOnSigterm(ChildProcess& hack) {
        ASSERT_TRUE(hack.Running());
        const auto sent = std::chrono::steady_clock::now();
        hack.Signal(SIGTERM);
        int status = 0;
        ASSERT_TRUE(hack.WaitForExit(1000, status)) << "still running a second after SIGTERM";
        const auto took = std::chrono::steady_clock::now() - sent;
        EXPECT_LT(took, std::chrono::seconds(1));
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    XTestWindow window{320, 200};
    fs::path folder;
    fs::path work;
};

// The 640 x 480 canvas fills the 320 x 200 window keeping its proportions: 266 x 200 at x 27.
void ExpectLayoutIn320x200(const XTestWindow::Grab& grab) {
    ASSERT_EQ(grab.width, 320);
    ASSERT_EQ(grab.height, 200);
    for (int y : {2, 100, 197}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(grab.At(0, y), kBlack);
        EXPECT_EQ(grab.At(25, y), kBlack);
        EXPECT_EQ(grab.At(29, y), kBlue);
        EXPECT_EQ(grab.At(290, y), kBlue);
        EXPECT_EQ(grab.At(295, y), kBlack);
        EXPECT_EQ(grab.At(319, y), kBlack);
    }
    // The picture is a quarter of the canvas each way: 66 x 50 around the middle.
    EXPECT_EQ(grab.At(160, 100), kRed);
    EXPECT_EQ(grab.At(130, 78), kRed);
    EXPECT_EQ(grab.At(190, 122), kRed);
    EXPECT_EQ(grab.At(124, 100), kBlue);
    EXPECT_EQ(grab.At(196, 100), kBlue);
    EXPECT_EQ(grab.At(160, 72), kBlue);
    EXPECT_EQ(grab.At(160, 128), kBlue);
}

TEST_F(ScreenSaverTest, PlaysIntoTheGivenWindowFollowsItsSizeAndStopsOnSigterm) {
    ChildProcess hack(VELMORA_SAVER_PROGRAM,
                      {"--screensaver", "-window-id", window.HexId(), "-root", work.string()},
                      Environment(), {"XSCREENSAVER_WINDOW"});
    ASSERT_TRUE(hack.Started());
    ExpectLayoutIn320x200(WaitFor(CentreIsRed));

    // Taller than wide now: 400 x 300 at y 50.
    window.Resize(400, 400);
    const XTestWindow::Grab grab = WaitFor([](const XTestWindow::Grab& g) {
        return g.width == 400 && g.height == 400 && g.At(200, 200) == kRed && g.At(5, 60) == kBlue;
    });
    ASSERT_EQ(grab.width, 400);
    EXPECT_EQ(grab.At(200, 20), kBlack);
    EXPECT_EQ(grab.At(200, 48), kBlack);
    EXPECT_EQ(grab.At(5, 52), kBlue);
    EXPECT_EQ(grab.At(395, 347), kBlue);
    EXPECT_EQ(grab.At(200, 352), kBlack);
    EXPECT_EQ(grab.At(200, 200), kRed);
    ExpectStopsOnSigterm(hack);
}

TEST_F(ScreenSaverTest, DrawsIntoTheSaverWindowOfTheEnvironmentAlone) {
    ChildProcess hack(VELMORA_SAVER_PROGRAM, {"--screensaver", work.string()},
                      Environment({"XSCREENSAVER_WINDOW=" + window.HexId()}));
    ASSERT_TRUE(hack.Started());
    ExpectLayoutIn320x200(WaitFor(CentreIsRed));
    ExpectStopsOnSigterm(hack);
}

TEST_F(ScreenSaverTest, PassesOverADamagedWorkOfTheFolder) {
    const fs::path works = folder / "works";
    fs::create_directory(works);
    Bytes damaged = ColourWork();
    damaged.resize(damaged.size() / 2);
    ASSERT_TRUE(velmora::package::WriteFileBytes(works / "a-damaged.spv", damaged));
    ASSERT_TRUE(velmora::package::WriteFileBytes(works / "b-empty.sav", Bytes(64, 0)));
    fs::copy_file(work, works / "c-good.spv");
    ChildProcess hack(VELMORA_SAVER_PROGRAM, {"--screensaver", "--dir", works.string()},
                      Environment({"XSCREENSAVER_WINDOW=" + window.HexId()}));
    ASSERT_TRUE(hack.Started());
    ExpectLayoutIn320x200(WaitFor(CentreIsRed));
    ExpectStopsOnSigterm(hack);
}

TEST_F(ScreenSaverTest, EndsWhenItsWindowIsGoneAndRefusesAWindowThatIsNot) {
    ChildProcess hack(VELMORA_SAVER_PROGRAM,
                      {"--screensaver", "-window-id", std::to_string(window.Id()), work.string()},
                      Environment());
    ASSERT_TRUE(hack.Started());
    WaitFor(CentreIsRed);
    const unsigned long id = window.Id();
    window.Destroy();
    int status = 0;
    ASSERT_TRUE(hack.WaitForExit(2000, status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    ChildProcess refused(VELMORA_SAVER_PROGRAM,
                         {"--screensaver", "-window-id", std::to_string(id), work.string()},
                         Environment());
    ASSERT_TRUE(refused.WaitForExit(5000, status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
