// velmora-tool export and render as a user runs them: clocks in rendered and exported frames show
// the time the Work would have played to reach each frame, counted from --time (frame n of a start
// time T looks like frame 1 of T plus that time), and a GIF keeps the colours of the frames.

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <sstream>

#include "../package/table_test_support.h"
#include "../render/bmp_file.h"
#include "package/key_script_writer.h"
#include "package/object_data_writer.h"
#include "package/work_words.h"
#include "package/work_writer.h"
#include "render/surface.h"
#include "tool_process.h"

namespace velmora::package {
namespace {

namespace fs = std::filesystem;

// The start times given to --time, and the same plus whole seconds.
constexpr std::time_t kStart = 1714557600;  // 2024-05-01T10:00:00Z

std::string IsoTime(std::time_t time) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

class ExportCommand : public ::testing::Test {
  protected:
    void SetUp() override { setenv("VELMORA_AUDIO", "null", 1); }

    // A 160 x 120 Work of 400 frames at `speed` frames a second: a clock (hours, minutes,
    // seconds) in the middle of a colour background.
    fs::path ClockWork(int speed) {
        WorkContent work;
        EnvironmentRecord environment;
        environment.frameCount = 400;
        environment.displayMode = DisplayModeText(160, 120, 32);
        environment.speed = std::to_string(speed);
        work.environment = {{environment}};
        LogFont font;
        font.height = -16;
        font.faceName = "MS Gothic";
        work.objects = {
            {{0, "bg", BackgroundColourData(0x00402010), std::string(kBackgroundColourKind), ""},
             {1, "clock", ClockObjectData(font, 0x00FFFFFF, 0, 0), "watch", MotionSettings(0)}}};
        KeyCommands key;
        key.show = true;
        key.frame = 0;
        std::string keys = VisualKeyLine(key);
        key.frame = 1;
        keys += VisualKeyLine(key);
        work.world = {{{0, "c", "clock", "", keys, {}}}};
        return Write("clock" + std::to_string(speed) + ".spv", work);
    }

    fs::path Write(const std::string& name, const WorkContent& work) {
        fs::path path = dir_ / name;
        WriteFileBytes(path, EncodeWorkPackage(EncodeTableFile(WorkTables(work))));
        return path;
    }

    // The pixels of the frames, rendered with the clocks started at `start`.
    std::vector<std::vector<uint32_t>> Render(const fs::path& work, const std::string& frames,
                                              std::time_t start) {
        const std::string name = "r" + std::to_string(++outputs_);
        ToolResult r = RunTool({"render", work.string(), "--frames", frames, "--out",
                                (dir_ / (name + "-%d.png")).string(), "--modes", "160x120x32",
                                "--time", IsoTime(start)},
                               dir_);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::vector<uint32_t>> pictures;
        std::stringstream list(frames);
        for (std::string frame; std::getline(list, frame, ',');)
            pictures.push_back(Pixels(dir_ / (name + "-" + frame + ".png")));
        return pictures;
    }

    // The pixels of every frame of a GIF export of the frames.
    std::vector<std::vector<uint32_t>> Export(const fs::path& work, const std::string& frames,
                                              std::time_t start) {
        const std::string name = "e" + std::to_string(++outputs_);
        const fs::path gif = dir_ / (name + ".gif");
        ToolResult r = RunTool({"export", work.string(), "-o", gif.string(), "--frames", frames,
                                "--modes", "160x120x32", "--time", IsoTime(start)},
                               dir_);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string pattern = (dir_ / (name + "-%d.png")).string();
        EXPECT_TRUE(RunProgram(
            {"ffmpeg", "-v", "error", "-nostdin", "-i", gif.string(), "-vsync", "0", pattern}));
        std::vector<std::vector<uint32_t>> pictures;
        for (int i = 1; fs::exists(dir_ / (name + "-" + std::to_string(i) + ".png")); ++i)
            pictures.push_back(Pixels(dir_ / (name + "-" + std::to_string(i) + ".png")));
        return pictures;
    }

    static std::vector<uint32_t> Pixels(const fs::path& png) {
        render::CSurface surface;
        EXPECT_EQ(surface.LoadPictureFile(png.string(), 32), 0) << png;
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < surface.Height(); ++y)
            pixels.insert(pixels.end(), surface.Row(y), surface.Row(y) + surface.Width());
        return pixels;
    }

    static bool RunProgram(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return false;
        int status = 0;
        return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    velmora::package::testing::TempFolder temp_;
    fs::path dir_ = temp_.path();
    int outputs_ = 0;
};

TEST_F(ExportCommand, RenderedClocksFollowTheFrames) {
    struct Case {
        int speed;
        int32_t frame;
    };
    // Frames that reach 10 s exactly, and one just short of it (149 x 1000/15 ms = 9.93 s).
    const Case cases[] = {{10, 101}, {15, 151}, {15, 150}, {7, 71}, {10, 1}};
    for (const Case& c : cases) {
        const fs::path work = ClockWork(c.speed);
        const double msPerFrame = 1000.0 / c.speed;
        const auto ahead =
            static_cast<std::time_t>(std::floor((c.frame - 1) * msPerFrame / 1000.0));
        const auto frames = Render(work, "1," + std::to_string(c.frame), kStart);
        ASSERT_EQ(frames.size(), 2u);
        const auto later = Render(work, "1", kStart + ahead);
        ASSERT_EQ(later.size(), 1u);
        EXPECT_EQ(frames[1], later[0]) << c.speed << " frames a second, frame " << c.frame;
        EXPECT_EQ(frames[0] == frames[1], ahead == 0) << c.speed << ", frame " << c.frame;
    }
}

TEST_F(ExportCommand, ExportedClocksTenSecondsApartShowTenSecondsApart) {
    const fs::path work = ClockWork(10);  // frame 101 is played 10 s after frame 1
    const auto exported = Export(work, "1,101", kStart);
    ASSERT_EQ(exported.size(), 2u);
    const auto shifted = Export(work, "1", kStart + 10);
    ASSERT_EQ(shifted.size(), 1u);
    EXPECT_NE(exported[0], exported[1]);
    EXPECT_EQ(exported[1], shifted[0]);
}

TEST_F(ExportCommand, AGifKeepsTheColoursOfItsFrames) {
    // 48 colours off the grid of a fixed 256-colour cube, in 2-pixel columns of a 96 x 40
    // picture that moves 4 pixels a frame over a background of another colour.
    const auto bands = render::testing::BmpFile(96, 40, [](int x, int) {
        const uint32_t i = static_cast<uint32_t>(x / 2);
        return 0x00123456u + i * 0x00050307u;
    });
    WorkContent work;
    EnvironmentRecord environment;
    environment.frameCount = 12;
    environment.displayMode = DisplayModeText(160, 120, 32);
    environment.speed = "10";
    work.environment = {{environment}};
    work.objects = {
        {{0, "bg", BackgroundColourData(0x00402010), std::string(kBackgroundColourKind), ""},
         {1, "bands", bands, "bmp", MotionSettings(0)}}};
    std::string keys;
    for (const auto& [frame, x] : {std::pair{0, -20.0}, {1, -20.0}, {11, 20.0}}) {
        KeyCommands key;
        key.frame = frame;
        key.show = true;
        key.move = {x, 0};
        keys += VisualKeyLine(key);
    }
    work.world = {{{0, "b", "bands", "", keys, {}}}};
    const fs::path spv = Write("bands.spv", work);
    const auto rendered = Render(spv, "1,2,3,4,5,6,7,8", kStart);
    const auto exported = Export(spv, "1-8", kStart);
    ASSERT_EQ(exported.size(), rendered.size());
    for (size_t i = 0; i < rendered.size(); ++i)
        EXPECT_EQ(exported[i], rendered[i]) << "frame " << i + 1;
}

}  // namespace
}  // namespace velmora::package
