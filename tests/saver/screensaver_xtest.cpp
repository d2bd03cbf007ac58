/*
 * Runs the screen saver as a process of its own on a real X display and judges it from outside: by
 * the pixels in a window, its exit status and the files it leaves. A typical test writes Works
 * into a temporary folder, starts the program with a controlled environment, polls the window
 * until the expected picture is there, checks single pixels and ends the program with SIGTERM.
 * Pictures are recognised by the plain blue and red of ColourWork, so colours are compared
 * exactly. The last test needs no display and covers the commands that only write a file or print
 * and exit.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// GoogleTest builds a new fixture for each test, so every test has its own window and folder and
// nothing drawn or written by one reaches the next.
class ScreenSaverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The window is a member and so was opened before SetUp runs. Skipping here also keeps the
        // test body from running.
        if (!window.Ok()) {
            GTEST_SKIP() << "no X display (these tests run under xvfb-run)";
        }
        // mkdtemp writes the final name over the X's, so this must be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/velmora-hack-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        work = folder / "colours.spv";
        ASSERT_TRUE(velmora::package::WriteFileBytes(work, ColourWork()));
    }
    void TearDown() override {
        // TearDown also runs after a skip or a failed mkdtemp, when there is no folder to remove.
        if (!folder.empty()) {
            fs::remove_all(folder);
        }
    }

    // Every run keeps its caches in the test's folder, never in the user's.
    std::vector<std::string> Environment(std::vector<std::string> more = {}) {
        // Tells whether the caller has set the variable itself, in which case its value stays. The
        // "=" belongs to the comparison, so a longer name with the same beginning does not count.
        auto given = [&](const std::string& name) {
            for (const std::string& entry : more) {
                if (entry.rfind(name + "=", 0) == 0) {
                    return true;
                }
            }
            return false;
        };
        if (!given("VELMORA_WORK_DIR")) {
            more.push_back("VELMORA_WORK_DIR=" + (folder / "cache").string());
        }
        if (!given("VELMORA_AUDIO")) {
            more.push_back("VELMORA_AUDIO=null");
        }
        return more;
    }

    // Reads the window (the test's own unless another is named) until `ready` holds for its
    // pixels, for up to ten seconds.
    XTestWindow::Grab WaitFor(const std::function<bool(const XTestWindow::Grab&)>& ready,
                              unsigned long other = 0) {
        // The last grab is returned even when the time runs out, and it may be empty. Callers
        // therefore have to check the result again instead of taking the return as success.
        XTestWindow::Grab grab;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            grab = other != 0 ? window.ReadWindow(other) : window.Read();
            // `ready` looks up pixels by position, so it is not called for a grab without a width.
            if (grab.width > 0 && ready(grab)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return grab;
    }

    // Works at any window size, because the picture is centred on the canvas and the canvas in the
    // window. The red starts with frame 1, so it also shows that the Work is playing.
    static bool CentreIsRed(const XTestWindow::Grab& grab) {
        return grab.At(grab.width / 2, grab.height / 2) == kRed;
    }

    // A clean end within a second of SIGTERM.
    static void ExpectStopsOnSigterm(ChildProcess& hack) {
        // A program that ended by itself earlier must not pass for one that obeyed the signal. A
        // failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(hack.Running());
        const auto sent = std::chrono::steady_clock::now();
        hack.Signal(SIGTERM);
        int status = 0;
        ASSERT_TRUE(hack.WaitForExit(1000, status)) << "still running a second after SIGTERM";
        const auto took = std::chrono::steady_clock::now() - sent;
        EXPECT_LT(took, std::chrono::seconds(1));
        // Without a handler the signal itself would end the process, and WIFEXITED would be false.
        // Only a program that catches SIGTERM and then exits by itself gets past this line.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    XTestWindow window{320, 200};
    fs::path folder;
    fs::path work;
};

// The 640 x 480 canvas fills the 320 x 200 window keeping its proportions: 266 x 200 at x 27.
void ExpectLayoutIn320x200(const XTestWindow::Grab& grab) {
    // Leaves before the fixed positions below are looked up in a grab that is empty or of another
    // size.
    ASSERT_EQ(grab.width, 320);
    ASSERT_EQ(grab.height, 200);
    // The canvas covers columns 27 to 292 over the full height, so 25 and 295 are in the bars and
    // 29 and 290 on the blue. Staying two pixels or so off the edges allows for rounding and
    // blending there.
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
    // The picture spans about x 127 to 193 and y 75 to 125. Each point from here on lies three
    // pixels inside or outside one of these edges.
    EXPECT_EQ(grab.At(130, 78), kRed);
    EXPECT_EQ(grab.At(190, 122), kRed);
    EXPECT_EQ(grab.At(124, 100), kBlue);
    EXPECT_EQ(grab.At(196, 100), kBlue);
    EXPECT_EQ(grab.At(160, 72), kBlue);
    EXPECT_EQ(grab.At(160, 128), kBlue);
}

TEST_F(ScreenSaverTest, PlaysIntoTheGivenWindowFollowsItsSizeAndStopsOnSigterm) {
    // The display named on the command line, not in the environment.
    const std::string display = getenv("DISPLAY");
    // The id has to win over the -root that follows it. Both variables are removed, so the command
    // line alone can name the display and the window.
    ChildProcess hack(VELMORA_SAVER_PROGRAM,
                      {"--screensaver", "-display", display, "-window-id", window.HexId(), "-root",
                       work.string()},
                      Environment(), {"XSCREENSAVER_WINDOW", "DISPLAY"});
    ASSERT_TRUE(hack.Started());
    ExpectLayoutIn320x200(WaitFor(CentreIsRed));

    // Taller than wide now: 400 x 300 at y 50.
    window.Resize(400, 400);
    // The new size alone proves nothing, as the window has it before the program has redrawn. The
    // point (5, 60) lay in the black left bar of the old layout, so blue there means the new one
    // is drawn.
    const XTestWindow::Grab grab = WaitFor([](const XTestWindow::Grab& g) {
        return g.width == 400 && g.height == 400 && g.At(200, 200) == kRed && g.At(5, 60) == kBlue;
    });
    ASSERT_EQ(grab.width, 400);
    EXPECT_EQ(grab.At(200, 20), kBlack);
    // The canvas now covers rows 50 to 349: 48 and 352 are in the bars, 52 and 347 just inside.
    EXPECT_EQ(grab.At(200, 48), kBlack);
    EXPECT_EQ(grab.At(5, 52), kBlue);
    EXPECT_EQ(grab.At(395, 347), kBlue);
    EXPECT_EQ(grab.At(200, 352), kBlack);
    EXPECT_EQ(grab.At(200, 200), kRed);
    ExpectStopsOnSigterm(hack);
}

TEST_F(ScreenSaverTest, StopsWithinASecondEvenWhileAWorkLoads) {
    // Loading ten thousand objects takes seconds; the stop comes in the middle of it.
    const fs::path crowded = folder / "crowded.spv";
    ASSERT_TRUE(velmora::package::WriteFileBytes(crowded, CrowdedWork(10000)));
    ChildProcess hack(VELMORA_SAVER_PROGRAM, {"--screensaver", crowded.string()},
                      Environment({"XSCREENSAVER_WINDOW=" + window.HexId()}));
    ASSERT_TRUE(hack.Started());
    // Past its start-up (which a loaded machine can make slow), into the load.
    for (int wait = 0; wait < 200 && hack.Running() && !hack.Handles(SIGTERM); ++wait) {
        // At most 200 rounds of 25 ms, five seconds in all; the loop also ends when the program
        // does.
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // A SIGTERM sent before the handler is in place would simply kill the process and fail the
    // exit check for the wrong reason.
    ASSERT_TRUE(hack.Handles(SIGTERM)) << "the screen saver never took SIGTERM";
    // Gives the load time to get under way, so that the signal arrives during it and not before
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ExpectStopsOnSigterm(hack);
}

TEST_F(ScreenSaverTest, DrawsIntoTheSaverWindowOfTheEnvironmentAlone) {
    // No window switch at all: the variable by itself has to be enough.
    ChildProcess hack(VELMORA_SAVER_PROGRAM, {"--screensaver", work.string()},
                      Environment({"XSCREENSAVER_WINDOW=" + window.HexId()}));
    ASSERT_TRUE(hack.Started());
    ExpectLayoutIn320x200(WaitFor(CentreIsRed));
    ExpectStopsOnSigterm(hack);
}

TEST_F(ScreenSaverTest, PassesOverADamagedWorkOfTheFolder) {
    const fs::path works = folder / "works";
    fs::create_directory(works);
    // The first half of a real Work: it begins correctly and then breaks off, unlike the next
    // file, which is wrong from its first byte.
    Bytes damaged = ColourWork();
    damaged.resize(damaged.size() / 2);
    ASSERT_TRUE(velmora::package::WriteFileBytes(works / "a-damaged.spv", damaged));
    ASSERT_TRUE(velmora::package::WriteFileBytes(works / "b-empty.sav", Bytes(64, 0)));
    // The names put the good Work last when the folder is read in name order. In any other order
    // it still has to be the one that shows.
    fs::copy_file(work, works / "c-good.spv");
    ChildProcess hack(VELMORA_SAVER_PROGRAM, {"--screensaver", "--dir", works.string()},
                      Environment({"XSCREENSAVER_WINDOW=" + window.HexId()}));
    ASSERT_TRUE(hack.Started());
    ExpectLayoutIn320x200(WaitFor(CentreIsRed));
    ExpectStopsOnSigterm(hack);
}

TEST_F(ScreenSaverTest, MovesToAnotherWorkOfTheFolderAfterEachPass) {
    // Two Works of half a second each, told apart by their background; one is a program.
    constexpr uint32_t kGreen = 0x00FF00;
    const fs::path works = folder / "works";
    fs::create_directory(works);
    // Ten frames at 20 per second make the half second, which is long against the 50 ms between
    // two looks at the window.
    ASSERT_TRUE(velmora::package::WriteFileBytes(works / "blue.spv", ColourWork(10)));
    ASSERT_TRUE(
        velmora::package::WriteFileBytes(works / "green.scr", ColourWork(10, false, kGreen, true)));
    ChildProcess hack(VELMORA_SAVER_PROGRAM, {"--screensaver", "--dir", works.string()},
                      Environment({"XSCREENSAVER_WINDOW=" + window.HexId()}));
    ASSERT_TRUE(hack.Started());
    int changes = 0;
    uint32_t shown = kBlack;
    WaitFor([&](const XTestWindow::Grab& grab) {
        // Column 40 lies between the canvas edge at 27 and the picture at 127, so it shows the
        // background whichever frame is on.
        const uint32_t now = grab.At(40, 100);
        // Other colours, such as black between two Works, are passed over. The first colour seen
        // is not counted as a change, so blue, green, blue, green makes three.
        if ((now == kBlue || now == kGreen) && now != shown) {
            changes += shown != kBlack;
            shown = now;
        }
        // The answer comes from the counters kept across calls, not from this grab alone; the grab
        // WaitFor returns is not needed.
        return changes >= 3;
    });
    EXPECT_GE(changes, 3) << "the Works did not take turns";
    ExpectStopsOnSigterm(hack);
}

TEST_F(ScreenSaverTest, EndsWhenItsWindowIsGoneAndRefusesAWindowThatIsNot) {
    // The id is given in decimal here, in hex in the other tests.
    ChildProcess hack(VELMORA_SAVER_PROGRAM,
                      {"--screensaver", "-window-id", std::to_string(window.Id()), work.string()},
                      Environment());
    ASSERT_TRUE(hack.Started());
    WaitFor(CentreIsRed);
    // Kept because the second run is pointed at the same id after the window is gone.
    const unsigned long id = window.Id();
    window.Destroy();
    int status = 0;
    // No signal is sent: the program has to notice the loss by itself and treat it as a normal
    // end.
    ASSERT_TRUE(hack.WaitForExit(2000, status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // A window that is missing from the start is an error, with exit code 1, unlike one that
    // disappears during play.
    ChildProcess refused(VELMORA_SAVER_PROGRAM,
                         {"--screensaver", "-window-id", std::to_string(id), work.string()},
                         Environment());
    ASSERT_TRUE(refused.WaitForExit(5000, status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// The loudest sample of a 32-bit float WAV file; -1 when there is no such file.
float Loudest(const fs::path& wav) {
    const auto bytes = velmora::package::ReadFileBytes(wav);
    if (!bytes) {
        return -1;
    }
    const std::string text(bytes->begin(), bytes->end());
    const size_t data = text.find("data");
    float loudest = 0;
    // The samples start 8 bytes after the find: 4 for the "data" tag and 4 for the length. Without
    // a tag the loop starts at the end of the text and the result is 0.
    for (size_t at = data == std::string::npos ? text.size() : data + 8; at + 4 <= text.size();
         at += 4) {
        float sample = 0;
        // Copied, because a position in the byte buffer need not be aligned for a float.
        std::memcpy(&sample, bytes->data() + at, 4);
        loudest = std::max(loudest, std::fabs(sample));
    }
    return loudest;
}

TEST_F(ScreenSaverTest, IsSilentUnlessAskedForSound) {
    const fs::path loud = folder / "loud.spv";
    ASSERT_TRUE(velmora::package::WriteFileBytes(loud, ColourWork(50, true)));
    for (const bool sound : {false, true}) {
        SCOPED_TRACE(sound ? "-sound" : "without -sound");
        const fs::path heard = folder / (sound ? "with.wav" : "without.wav");
        std::vector<std::string> arguments = {"--screensaver", "-window-id", window.HexId()};
        if (sound) {
            arguments.push_back("-sound");
        }
        arguments.push_back(loud.string());
        // The first run left its red picture in this window; it must not be taken for the second
        // run's.
        window.Clear();
        ChildProcess hack(VELMORA_SAVER_PROGRAM, arguments,
                          Environment({"VELMORA_AUDIO=wav:" + heard.string()}));
        ASSERT_TRUE(hack.Started());
        // Asserted, since WaitFor also returns after ten seconds without the picture.
        ASSERT_TRUE(CentreIsRed(WaitFor(CentreIsRed)));
        // The tone plays from frame 1: half a second is plenty for it to reach the output.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The file is examined only after the program has ended, when nothing writes to it any
        // more.
        ExpectStopsOnSigterm(hack);
        if (sound) {
            // A missing file gives -1 and fails here as well.
            EXPECT_GT(Loudest(heard), 0.05f);
        } else {
            // More than silence is asked for: the file must not even be created.
            EXPECT_FALSE(fs::exists(heard));
        }
    }
}

TEST_F(ScreenSaverTest, PlaysTheDemoWorkWhenNoWorkCanBePlayed) {
    if (!fs::exists(VELMORA_DEMO_WORK)) {
        GTEST_SKIP() << "the demo Work is not built";
    }
    const fs::path works = folder / "works";
    fs::create_directory(works);
    ASSERT_TRUE(velmora::package::WriteFileBytes(works / "noise.sav", Bytes(512, 0x33)));
    // With the variable set, -root means the test's window and not the real root window.
    ChildProcess hack(VELMORA_SAVER_PROGRAM, {"--screensaver", "-root", "--dir", works.string()},
                      Environment({"XSCREENSAVER_WINDOW=" + window.HexId()}));
    ASSERT_TRUE(hack.Started());
    // Whatever the demo shows, it is more than a black window.
    const auto somethingShown = [](const XTestWindow::Grab& grab) {
        int lit = 0;
        for (uint32_t pixel : grab.pixels) {
            // White is left out too, so a blank window of either colour does not pass.
            lit += pixel != kBlack && pixel != 0xFFFFFF;
        }
        // More than a tenth of the window: over 6400 of the 64000 pixels at 320 x 200. An empty
        // grab gives 0 > 0 and fails.
        return lit > static_cast<int>(grab.pixels.size() / 10);
    };
    EXPECT_TRUE(somethingShown(WaitFor(somethingShown)));
    ExpectStopsOnSigterm(hack);
}

TEST_F(ScreenSaverTest, FindsItsWorksInTheSettingsOrTheDataFolder) {
    const fs::path home = folder / "home";
    const fs::path config = folder / "config";
    const fs::path fromSettings = folder / "chosen";
    // The usual data folder below HOME, which applies because the run has XDG_DATA_HOME removed.
    const fs::path dataFolder = home / ".local" / "share" / "velmora" / "works";
    fs::create_directories(fromSettings);
    fs::create_directories(dataFolder);
    fs::create_directories(config / "velmora");
    fs::copy_file(work, fromSettings / "chosen.spv");
    fs::copy_file(work, dataFolder / "default.spv");
    for (const bool withSetting : {true, false}) {
        SCOPED_TRACE(withSetting ? "the settings' folder" : "the data folder");
        const fs::path played =
            withSetting ? fromSettings / "chosen.spv" : dataFolder / "default.spv";
        // The other one cannot be played, so the picture shows only when the right one is read.
        velmora::package::WriteFileBytes(
            withSetting ? dataFolder / "default.spv" : fromSettings / "chosen.spv", Bytes(100, 1));
        // The second round needs this: its Work was overwritten with junk in the first.
        velmora::package::WriteFileBytes(played, ColourWork());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the program starts. The second version has settings but no folder among them, which must
        // lead to the data folder.
        std::ofstream(config / "velmora" / "velmora.conf")
            << (withSetting ? "[Settings]\nScreenSaverFolder=" + fromSettings.string() + "\n"
                            : std::string("[Settings]\nPlayLoopFlag=1\n"));
        window.Clear();
        ChildProcess hack(
            VELMORA_SAVER_PROGRAM, {"--screensaver"},
            Environment({"XSCREENSAVER_WINDOW=" + window.HexId(), "HOME=" + home.string(),
                         "XDG_CONFIG_HOME=" + config.string()}),
            {"XDG_DATA_HOME"});
        ASSERT_TRUE(hack.Started());
        EXPECT_TRUE(CentreIsRed(WaitFor(CentreIsRed)));
        ExpectStopsOnSigterm(hack);
    }
}

TEST_F(ScreenSaverTest, OpensItsOwnWindowWithTheFrameRate) {
    ChildProcess hack(VELMORA_SAVER_PROGRAM, {"--screensaver", "-window", "-fps", work.string()},
                      Environment(), {"XSCREENSAVER_WINDOW"});
    ASSERT_TRUE(hack.Started());
    unsigned long own = 0;
    // Up to ten seconds for the program to open its window, which is found by its title because
    // its id is not known beforehand.
    for (int i = 0; i < 200 && own == 0; ++i) {
        own = window.FindWindowNamed("Velmora");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(own, 0u);
    EXPECT_NE(own, window.Id());
    const XTestWindow::Grab grab = WaitFor(CentreIsRed, own);
    // The window takes the size of the canvas, so there are no bars and the corners belong to the
    // Work.
    EXPECT_EQ(grab.width, 640);
    EXPECT_EQ(grab.height, 480);
    EXPECT_TRUE(CentreIsRed(grab));
    // The readout: white figures on a black box in the bottom-left corner, over the Work.
    int white = 0;
    for (int y = grab.height - 24; y < grab.height; ++y) {
        for (int x = 0; x < 100; ++x) {
            // The Work has only blue and red, so pure white can come from the readout alone.
            white += grab.At(x, y) == 0xFFFFFF;
        }
    }
    // A low bar, since the rate shown varies: one "8" already lights 13 cells of 2 x 2 pixels, 52
    // in all.
    EXPECT_GT(white, 20);
    EXPECT_EQ(grab.At(1, grab.height - 1), kBlack);
    EXPECT_EQ(grab.At(grab.width - 2, grab.height - 2), kBlue);
    ExpectStopsOnSigterm(hack);
}

// Both commands run before any Qt application object: they work without a display.
TEST(ScreenSaverCommand, RunsWithoutADisplay) {
    char pattern[] = "/tmp/velmora-install-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path home = pattern;
    const std::string kept = "timeout:\t0:10:00\nprograms:\t\\\n\t\tmaze -root\t\\n\\\n\n";
    std::ofstream(home / ".xscreensaver") << kept;
    // The second run must find its entry and leave the file alone; the text expected below has the
    // line once.
    for (int run = 0; run < 2; ++run) {
        // HOME is the temporary folder, so the user's own .xscreensaver is not touched.
        ChildProcess install(VELMORA_SAVER_PROGRAM, {"--install-screensaver"},
                             {"HOME=" + home.string()}, {"DISPLAY", "WAYLAND_DISPLAY"});
        int status = 0;
        ASSERT_TRUE(install.WaitForExit(10000, status));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    const auto text = velmora::package::ReadFileBytes(home / ".xscreensaver");
    ASSERT_TRUE(text);
    const std::string written(text->begin(), text->end());
    // Added after the program already listed, which keeps its number 0 for "selected:".
    EXPECT_EQ(written,
              "timeout:\t0:10:00\nprograms:\t\\\n\t\tmaze -root\t\\n\\\n"
              "\t\t\t\tvelmora --screensaver -root\t\\n\\\n\n");

    ChildProcess help(VELMORA_SAVER_PROGRAM, {"--screensaver", "-help"}, {},
                      {"DISPLAY", "WAYLAND_DISPLAY"});
    int status = 0;
    ASSERT_TRUE(help.WaitForExit(10000, status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // A switch the program does not know ends it with 1, while asking for help counts as success.
    ChildProcess wrong(VELMORA_SAVER_PROGRAM, {"--screensaver", "-delay", "5"}, {},
                       {"DISPLAY", "WAYLAND_DISPLAY"});
    ASSERT_TRUE(wrong.WaitForExit(10000, status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    fs::remove_all(home);
}

}  // namespace
