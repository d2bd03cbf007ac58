// The native half of make bench-web: writes the engine benchmark's heavy Work and a Work of about
// 50 MB into FOLDER, and prints (as JSON) what the native build takes for each, measured the way
// the browser half measures the WebAssembly build: the median time of one stepped frame of the
// heavy Work, and the extraction of the large Work on one thread.
//   velmora-web-bench-native FOLDER

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "../engine/heavy_work.h"
#include "media/media_services.h"
#include "package/work_package.h"
#include "platform/audio_output.h"
#include "player/headless_player.h"

namespace {

namespace fs = std::filesystem;
namespace pkg = velmora::package;
using velmora::player::HeadlessPlayer;

constexpr int kFrames = 200;

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Pictures of noise, which do not compress: 40 of 800 x 600 (1.4 MB each) make about 55 MB.
pkg::WorkContent LargeWork() {
    pkg::WorkContent work;
    pkg::EnvironmentRecord environment;
    environment.frameCount = 10;
    environment.displayMode = pkg::DisplayModeText(800, 600, 32);
    work.environment = {{environment}};
    work.objects = {
        {{0, "bg", pkg::BackgroundColourData(0), std::string(pkg::kBackgroundColourKind), ""}}};
    work.world = std::vector<pkg::WorldRecord>{};
    std::mt19937 noise(7);
    for (int i = 0; i < 40; ++i) {
        auto picture = velmora::render::testing::BmpFile(
            800, 600, [&noise](int, int) { return static_cast<uint32_t>(noise()) & 0xFFFFFF; });
        std::string name = velmora::bench::Numbered("n", i);
        work.objects->push_back({i + 1, name, picture, "bmp", pkg::MotionSettings(0)});
    }
    return work;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora-web-bench-native FOLDER\n");
        return 2;
    }
    fs::path folder = argv[1];
    fs::create_directories(folder);
    fs::path heavy = folder / "heavy.spv";
    fs::path large = folder / "large.spv";
    pkg::WriteFileBytes(
        heavy,
        pkg::EncodeWorkPackage(pkg::EncodeTableFile(pkg::WorkTables(velmora::bench::HeavyWork()))));
    pkg::WriteFileBytes(large,
                        pkg::EncodeWorkPackage(pkg::EncodeTableFile(pkg::WorkTables(LargeWork()))));

    // The browser half's options: the default modes, seed 1, the clocks at 0.
    HeadlessPlayer::Options options;
    options.time = 0;
    options.package.workFolder = folder / "work";
    options.package.threads = 1;
    const velmora::media::OwnedMediaServices silent(velmora::platform::OpenAudioOutput("null"));
    HeadlessPlayer player(options, silent.services);
    if (!player.Open(heavy.string()).opened) {
        std::fprintf(stderr, "velmora-web-bench-native: the heavy Work did not open\n");
        return 1;
    }
    std::vector<double> frames;
    for (int f = 2; f <= kFrames; ++f) {
        int result = 0;
        auto start = std::chrono::steady_clock::now();
        if (!player.StepTo(f, result))
            return 1;
        frames.push_back(Seconds(std::chrono::steady_clock::now() - start));
    }
    std::sort(frames.begin(), frames.end());

    // One thread, into a work folder of its own each time, as the page's worker extracts.
    std::vector<double> extractions;
    for (int run = 0; run < 3; ++run) {
        pkg::PackageSettings settings{.workFolder = folder / ("extract" + std::to_string(run)),
                                      .threads = 1};
        auto start = std::chrono::steady_clock::now();
        auto prepared = pkg::PrepareTableFile(large, settings);
        extractions.push_back(Seconds(std::chrono::steady_clock::now() - start));
        if (!prepared)
            return 1;
        fs::remove_all(settings.workFolder);
    }
    std::sort(extractions.begin(), extractions.end());
    std::printf(
        "{\"frameMs\": %.4f, \"heavyFrameTimeMs\": %.3f, \"extractMs\": %.3f, "
        "\"largeBytes\": %lld}\n",
        frames[frames.size() / 2] * 1000, player.Engine().state.msPerFrame, extractions[1] * 1000,
        static_cast<long long>(fs::file_size(large)));
    return 0;
}
