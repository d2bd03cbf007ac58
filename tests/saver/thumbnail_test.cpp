/*
 * Runs the command-line tool's thumbnail command as a file manager would, without a home or a
 * display, and checks its exit code, the PNG it writes and what else it leaves on disk. The
 * fixture keeps input, output, temporary files and cache in separate folders, so that a leftover
 * can be traced to its place. Each test writes a Work, calls Thumbnail and then either loads the
 * picture and samples pixels or makes sure that there is none.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "colour_work.h"
#include "render/surface.h"

namespace {

namespace fs = std::filesystem;
using velmora::package::Bytes;

// File managers run thumbnailers in a sandbox: no home, no display, a private /tmp.
const std::vector<std::string> kUnsetBySandbox = {"HOME",
                                                  "DISPLAY",
                                                  "WAYLAND_DISPLAY",
                                                  "XAUTHORITY",
                                                  "XDG_RUNTIME_DIR",
                                                  "XDG_CACHE_HOME",
                                                  "XDG_CONFIG_HOME",
                                                  "XDG_DATA_HOME",
                                                  "VELMORA_WORK_DIR",
                                                  "DBUS_SESSION_BUS_ADDRESS"};

class ThumbnailTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/velmora-thumbnail-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        for (const char* name : {"in", "out", "tmp", "cache"}) {
            fs::create_directory(folder / name);
        }
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs the thumbnailer's command line; the exit code, or -1 when it did not end normally
    // within `seconds`.
    int Thumbnail(const fs::path& work, const std::string& size, int seconds = 30,
                  std::vector<std::string> environment = {}) {
        // A cache folder and a temporary folder of the test's own, so that anything the
        // command leaves behind shows.
        environment.push_back("TMPDIR=" + (folder / "tmp").string());
        environment.push_back("XDG_CACHE_HOME=" + (folder / "cache").string());
        ChildProcess tool(VELMORA_TOOL_PROGRAM,
                          {"thumbnail", "--size", size, work.string(), Output().string()},
                          environment, kUnsetBySandbox);
        int status = 0;
        // The order matters: status is filled by WaitForExit, so WIFEXITED may look at it only
        // after that has succeeded.
        if (!tool.Started() || !tool.WaitForExit(seconds * 1000, status) || !WIFEXITED(status)) {
            // A crash or a timeout is kept apart from an orderly failure; the tests for bad input
            // ask for a code above 0, which -1 does not meet.
            return -1;
        }
        return WEXITSTATUS(status);
    }

    fs::path Output() const { return folder / "out" / "thumbnail.png"; }

    // Every file under `where`.
    static std::vector<std::string> FilesIn(const fs::path& where) {
        std::vector<std::string> files;
        // Looks into subfolders as well, but reports files only, not empty folders.
        for (const auto& entry : fs::recursive_directory_iterator(where)) {
            if (!entry.is_directory()) {
                files.push_back(entry.path().string());
            }
        }
        return files;
    }

    fs::path WriteWork(const std::string& name, const Bytes& bytes) {
        const fs::path path = folder / "in" / name;
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(velmora::package::WriteFileBytes(path, bytes));
        return path;
    }

    fs::path folder;
};

TEST_F(ThumbnailTest, WritesTheWorksFrameWithoutHomeOrDisplayAndNothingElse) {
    const fs::path work = WriteWork("colours.spv", ColourWork());
    struct Case {
        std::string size;
        int width;
        int height;
    };
    // Never larger than asked on the long side, never enlarged, always in proportion.
    for (const Case& c : {Case{"128", 128, 96}, Case{"64", 64, 48}, Case{"1024", 640, 480}}) {
        SCOPED_TRACE("--size " + c.size);
        ASSERT_EQ(Thumbnail(work, c.size), 0);
        velmora::render::CSurface picture;
        ASSERT_EQ(picture.LoadPictureFile(Output().string(), 32), 0);
        ASSERT_EQ(picture.Width(), c.width);
        ASSERT_EQ(picture.Height(), c.height);
        // The red picture covers the middle quarter of each axis, the blue background the rest.
        const int w = c.width, h = c.height;
        // At 128 x 96 the red covers x 48 to 79 and y 36 to 59. The samples (49, 37) and (78, 58)
        // are just inside, (46, 48) and (64, 61) just outside, clear of pixels blended by the
        // scaling.
        EXPECT_EQ(picture.GetPixel(w / 2, h / 2), kWorkRed);
        EXPECT_EQ(picture.GetPixel(w * 3 / 8 + 1, h * 3 / 8 + 1), kWorkRed);
        EXPECT_EQ(picture.GetPixel(w * 5 / 8 - 2, h * 5 / 8 - 2), kWorkRed);
        EXPECT_EQ(picture.GetPixel(w * 3 / 8 - 2, h / 2), kWorkBlue);
        EXPECT_EQ(picture.GetPixel(w / 2, h * 5 / 8 + 1), kWorkBlue);
        EXPECT_EQ(picture.GetPixel(0, 0), kWorkBlue);
        EXPECT_EQ(picture.GetPixel(w - 1, h - 1), kWorkBlue);

        // The picture is the only new file, and the Work's folder gains nothing beside it.
        EXPECT_EQ(FilesIn(folder / "out"), std::vector<std::string>{Output().string()});
        EXPECT_EQ(FilesIn(folder / "tmp"), std::vector<std::string>{});
        EXPECT_EQ(FilesIn(folder / "cache"), std::vector<std::string>{});
        EXPECT_EQ(FilesIn(folder / "in"), std::vector<std::string>{work.string()});
        // The next size has to write its own file instead of passing with this one.
        fs::remove(Output());
    }
}

TEST_F(ThumbnailTest, NeverPlaysTheWorksSound) {
    // Even where the user's sound output is a file, a thumbnail is made without a sound.
    const fs::path heard = folder / "heard.wav";
    const fs::path work = WriteWork("tone.spv", ColourWork(50, true));
    ASSERT_EQ(Thumbnail(work, "128", 30, {"VELMORA_AUDIO=wav:" + heard.string()}), 0);
    // Shows that the command did its work, so the missing sound file is not due to an early
    // failure.
    EXPECT_TRUE(fs::exists(Output()));
    EXPECT_FALSE(fs::exists(heard));
}

TEST_F(ThumbnailTest, EndsOnAWorkOfEndlessFrames) {
    // The thumbnail's frame is found without playing up to the middle of two billion frames.
    const fs::path work = WriteWork("endless.spv", ColourWork(2000000000));
    // Allows two minutes instead of the usual 30 seconds; a command that does not finish gives -1.
    ASSERT_EQ(Thumbnail(work, "128", 120), 0);
    velmora::render::CSurface picture;
    ASSERT_EQ(picture.LoadPictureFile(Output().string(), 32), 0);
    // The middle of a 128 x 96 picture; red means a frame from 1 on was taken.
    EXPECT_EQ(picture.GetPixel(64, 48), kWorkRed);
}

TEST_F(ThumbnailTest, FailsOnADamagedWorkAndWritesNothing) {
    Bytes whole = ColourWork();
    Bytes truncated(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
    Bytes scrambled = whole;
    // Changes every seventh byte but spares the first 200 and the last 16, so the file still
    // begins and ends like a real Work and the damage has to be found further in.
    for (size_t i = 200; i < scrambled.size() - 16; i += 7) {
        scrambled[i] ^= 0x5A;
    }
    const std::pair<std::string, Bytes> cases[] = {
        {"truncated.spv", truncated},
        {"scrambled.spv", scrambled},
        {"empty.spv", Bytes{}},
        {"noise.sav", Bytes(4096, 0xA7)},
        {"program.scr", Bytes{'M', 'Z', 0x90, 0, 3, 0, 0, 0}},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const int code = Thumbnail(WriteWork(name, bytes), "128");
        // Demands an exit code of the command's own: neither success nor the -1 of a crash or
        // timeout.
        EXPECT_GT(code, 0);
        // Output() is the same path for every case, so a picture from one of them would also fail
        // those after it.
        EXPECT_FALSE(fs::exists(Output()));
        EXPECT_EQ(FilesIn(folder / "tmp"), std::vector<std::string>{});
        EXPECT_EQ(FilesIn(folder / "cache"), std::vector<std::string>{});
    }
    // A path that does not exist must fail in the same orderly way.
    EXPECT_GT(Thumbnail(folder / "in" / "missing.spv", "128"), 0);
    EXPECT_FALSE(fs::exists(Output()));
}

}  // namespace
