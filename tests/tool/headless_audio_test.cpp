// The commands that only read or draw a Work leave the sound card alone: a Work with a sound
// neither opens the audio device nor prints a notice about one, even where none can be opened.

#include <gtest/gtest.h>

#include <cstdlib>

#include "../package/table_test_support.h"
#include "package/key_script_writer.h"
#include "package/object_data_writer.h"
#include "package/work_words.h"
#include "package/work_writer.h"
#include "platform/wav_header.h"
#include "tool_process.h"

namespace velmora::package {
namespace {

namespace fs = std::filesystem;

TEST(HeadlessCommands, OpenNoAudioDeviceAndSayNothingOfOne) {
    // Where the device is chosen from the environment, CI=true makes any opening say so.
    const char* ci = std::getenv("CI");
    const std::string savedCi = ci != nullptr ? ci : "";
    unsetenv("VELMORA_AUDIO");
    setenv("CI", "true", 1);
    velmora::package::testing::TempFolder temp;
    const fs::path dir = temp.path();

    const auto header = platform::WavHeader({platform::kWavPcm, 1, 8000, 16}, 16000);
    std::vector<uint8_t> wav(header.begin(), header.end());
    wav.resize(wav.size() + 16000, 0);  // one second of silence
    WorkContent work;
    EnvironmentRecord environment;
    environment.frameCount = 20;
    environment.displayMode = DisplayModeText(160, 120, 32);
    environment.speed = "10";
    work.environment = {{environment}};
    work.objects = {
        {{0, "bg", BackgroundColourData(0x00402010), std::string(kBackgroundColourKind), ""},
         {1, "chime", wav, "wav", MotionSettings(0)}}};
    KeyCommands key;
    key.frame = 1;
    key.show = true;
    work.world = {{{0, "s", "chime", "", VisualKeyLine(key), {}}}};
    const fs::path spv = dir / "chime.spv";
    WriteFileBytes(spv, EncodeWorkPackage(EncodeTableFile(WorkTables(work))));

    const std::vector<std::vector<std::string>> commands = {
        {"info", spv.string()},
        {"render", spv.string(), "--frames", "1,5", "--out", (dir / "f%d.png").string()},
        {"thumbnail", spv.string(), (dir / "thumb.png").string()},
        {"dump", spv.string()},
    };
    for (const auto& command : commands) {
        ToolResult r = RunTool(command, dir);
        EXPECT_EQ(r.status, 0) << command[0] << ": " << r.err;
        EXPECT_EQ(r.err.find("Velmora:"), std::string::npos) << command[0] << ": " << r.err;
    }
    if (ci != nullptr) {
        setenv("CI", savedCi.c_str(), 1);
    } else {
        unsetenv("CI");
    }
}

}  // namespace
}  // namespace velmora::package
