// A long headless play with the resident memory watched: a Work is played frame by frame, around
// and around its timeline (loop on), and the resident set size is sampled at the start, after
// the first pass and at the end. Memory that still grows after the first pass is a leak of the
// playback path.
//
//   velmora-soak [--frames N] (--work FILE | --heavy FOLDER)
//
// --heavy writes a generated heavy Work (many pictures with random copies, texts, clocks,
// sequences, a looping sound) as a package into FOLDER and plays that. Prints the figures and a
// goal line; exits 1 when the Work does not open.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "media/media_services.h"
#include "package/work_writer.h"
#include "platform/audio_output.h"
#include "player/headless_player.h"
#include "sample_works.h"

namespace {

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

std::string WriteHeavyWork(const std::string& folder) {
    velmora::fuzz::SampleWorkOptions heavy;
    heavy.frameCount = 1000;
    heavy.pictures = 24;
    heavy.pictureSize = 96;
    heavy.randomCopies = 12;
    heavy.texts = 6;
    heavy.clocks = 4;
    heavy.sequences = 4;
    heavy.sequenceLength = 12;
    const auto table =
        velmora::package::EncodeTableFile(velmora::package::WorkTables(SampleWork(heavy)));
    const std::string path = folder + "/heavy.spv";
    if (!velmora::package::WriteFileBytes(path, velmora::package::EncodeWorkPackage(table))) {
        return {};
    }
    return path;
}

// The number of distinct pixel values of the canvas: shows that the frames are really drawn.
size_t CanvasColours(const velmora::render::CSurface* canvas) {
    std::set<uint32_t> colours;
    if (canvas) {
        for (int32_t y = 0; y < canvas->Height(); y += 3) {
            for (int32_t x = 0; x < canvas->Width(); x += 3) {
                colours.insert(canvas->GetPixel(x, y));
            }
        }
    }
    return colours.size();
}

}  // namespace

int main(int argc, char** argv) {
    long frames = 100000;
    std::string work;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--frames") {
            frames = std::atol(argv[i + 1]);
        } else if (option == "--work") {
            work = argv[i + 1];
        } else if (option == "--heavy") {
            work = WriteHeavyWork(argv[i + 1]);
        }
    }
    if (work.empty() || frames <= 0) {
        std::fprintf(stderr, "usage: velmora-soak [--frames N] (--work FILE | --heavy FOLDER)\n");
        return 2;
    }
    const velmora::media::OwnedMediaServices silent(velmora::platform::OpenAudioOutput("null"));
    velmora::player::HeadlessPlayer player({}, silent.services);
    const auto opened = player.Open(work);
    if (!opened.opened) {
        std::fprintf(stderr, "%s: not opened (%d) %s\n", work.c_str(), opened.loadResult,
                     opened.message.c_str());
        return 1;
    }
    auto& engine = player.Engine();
    auto& state = engine.state;
    state.loop = true;
    state.oneFramePerTick = true;
    const uint32_t step = static_cast<uint32_t>(state.msPerFrame > 1 ? state.msPerFrame : 1);

    const double start = ResidentMegabytes();
    double afterPass = 0;
    double peakAfterPass = 0;
    size_t midColours = 0;
    long passes = 0;
    velmora::player::TickResult result;
    for (long n = 0; n < frames && result.Shown(); ++n) {
        const int32_t before = state.currentFrame;
        player.Clock().Advance(step);
        result = engine.Tick(nullptr, velmora::player::Viewport{}, true);
        if (state.currentFrame < before) {
            if (++passes == 1) {
                afterPass = ResidentMegabytes();
            }
        }
        if (passes == 0 && state.currentFrame == state.lastFrame / 2) {
            midColours = CanvasColours(engine.Scene().canvas.get());
        }
        if (passes >= 1 && n % 1000 == 0) {
            const double now = ResidentMegabytes();
            peakAfterPass = now > peakAfterPass ? now : peakAfterPass;
        }
    }
    const double end = ResidentMegabytes();
    if (!result.Shown()) {
        std::fprintf(stderr, "a tick failed with %d\n", result.Code());
        return 1;
    }
    if (passes == 0) {
        std::fprintf(stderr, "the timeline never wrapped in %ld frames\n", frames);
        return 1;
    }
    peakAfterPass = end > peakAfterPass ? end : peakAfterPass;
    const double growth = 100.0 * (peakAfterPass - afterPass) / afterPass;
    std::printf(
        "soak %s: %zu objects, %zu tracks, %ld frames (%d to %d), %ld passes, %zu "
        "colours on the canvas half-way\n",
        work.c_str(), engine.Scene().items.size(), engine.Scene().tracks.size(), frames,
        state.firstFrame, state.lastFrame, passes, midColours);
    std::printf(
        "resident MB: start %.1f, after one pass %.1f, end %.1f, highest after the "
        "first pass %.1f\n",
        start, afterPass, end, peakAfterPass);
    std::printf("goal soak-memory: %.2f %% (target <= 1 %%) %s\n", growth,
                growth <= 1.0 ? "met" : "missed");
    return 0;
}
