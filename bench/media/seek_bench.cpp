// DrawFrame at random positions of 640x480 clips of every format, against the bare cost of a seek
// and decode: (frames since the previous key frame) / (sequential decode rate) + 1 ms. Each
// position's frame is checked against its number, drawn into the picture.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "bare_decoder.h"
#include "clip_maker.h"
#include "media/movie.h"
#include "media_bench.h"
#include "platform/audio_output.h"

namespace velmora::bench {
namespace {

// For each clip format, sets a computed seek cost beside the measured time of real seeks. One
// preparation step decodes the clip, notes its key frames and speed, and picks the positions; it
// is cached by format name, so both benchmarks of a format work on the same positions. Both report
// the median of one seek as manual time, and the goals registered at start-up compare the two.
constexpr int kSeeks = 100;

// Takes its own copy because it sorts. With an even count it returns the upper middle value: of
// 100 values, the 51st smallest.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct SeekClip {
    std::filesystem::path path;
    // Left empty when the clip could not be prepared; both benchmarks test this to skip.
    std::vector<bool> key;  // per frame in display order
    double framesPerMs = 0;
    std::vector<int> positions;
};

const SeekClip& Prepare(const media::testing::ClipFormat& format) {
    static std::map<std::string, SeekClip> clips;
    auto [found, added] = clips.try_emplace(format.name);
    SeekClip& clip = found->second;
    // A failed preparation stays in the map too, so a later call returns the same empty clip
    // without trying again.
    if (!added)
        return clip;
    clip.path = media::testing::Clip(format, 640, 480, 10, false);
    BareDecoder decoder(clip.path.string());
    if (clip.path.empty() || !decoder.Ok())
        return clip;
    decoder.DecodeAll();  // warm up
    const auto start = std::chrono::steady_clock::now();
    const int frames = decoder.DecodeAll([&](const AVFrame& frame) {
        clip.key.push_back(frame.key_frame != 0 || frame.pict_type == AV_PICTURE_TYPE_I);
    });
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    clip.framesPerMs = frames / ms;
    std::mt19937 random(7);
    // A frame lasts 40 ms, so 250 frames give positions 0 to 9999, the last millisecond of the
    // last frame included.
    std::uniform_int_distribution<int> pick(0, frames * 40 - 1);
    for (int i = 0; i < kSeeks; ++i)
        clip.positions.push_back(pick(random));
    return clip;
}

void BareSeekCost(benchmark::State& state, const media::testing::ClipFormat& format) {
    const SeekClip& clip = Prepare(format);
    if (clip.key.empty()) {
        state.SkipWithError("no clip");
        return;
    }
    for (auto _ : state) {
        std::vector<double> costs;
        for (int p : clip.positions) {
            int frame = std::min<int>(p / 40, static_cast<int>(clip.key.size()) - 1);
            int since = 0;
            // Walks back to the nearest key frame, or to frame 0 if none is marked. Position 1000
            // is frame 25; with a key frame at 12, since is 13, and at 2 frames per ms the cost is
            // 13 / 2 + 1 = 7.5 ms.
            while (frame - since > 0 && !clip.key[frame - since])
                ++since;
            costs.push_back(since / clip.framesPerMs + 1.0);
        }
        state.SetIterationTime(Median(costs) / 1000.0);
    }
}

void DrawFrameAtRandom(benchmark::State& state, const media::testing::ClipFormat& format) {
    const SeekClip& clip = Prepare(format);
    // Declared before the movie that uses its services, so it is destroyed after it.
    const media::OwnedMediaServices silent(platform::OpenAudioOutput("null"));
    media::CMovie movie(silent.services);
    if (clip.key.empty() || movie.OpenFile(clip.path) != 0) {
        state.SkipWithError("no clip");
        return;
    }
    render::CSurface target;
    target.CreateBlank(movie.Width(), movie.Height(), 32);
    const render::Rect all{0, 0, movie.Width(), movie.Height()};
    const int last = static_cast<int>(clip.key.size()) - 1;
    int wrong = 0;
    for (auto _ : state) {
        std::vector<double> times;
        for (int p : clip.positions) {
            const auto start = std::chrono::steady_clock::now();
            movie.DrawFrame(target, all, all, false, p, 1.0f, 0, 0);
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            // Runs after the clock is read, so reading the number back adds nothing to the
            // measured time.
            if (media::testing::FrameNumber(target) != std::min(p / 40, last))
                ++wrong;
        }
        state.SetIterationTime(Median(times) / 1000.0);
    }
    ReportCount(std::string("drawframe_wrong_frames_in_100_seeks_") + format.name, wrong, 0);
}

const bool registered = [] {
    for (const auto& format : media::testing::ClipFormats()) {
        const std::string bare = std::string("BM_BareSeek_") + format.name;
        const std::string ours = std::string("BM_DrawFrameRandom_") + format.name;
        benchmark::RegisterBenchmark(bare.c_str(), BareSeekCost, format)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(ours.c_str(), DrawFrameAtRandom, format)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
        // Both names must match what the library builds from the settings above: changing
        // Iterations(3) or the manual timing means changing these suffixes too.
        AddMediaGoal({std::string("drawframe_random_median_vs_bare_seek_") + format.name,
                      ours + "/iterations:3/manual_time", bare + "/iterations:3/manual_time", 0,
                      true, 1.2});
    }
    return true;
}();

}  // namespace
}  // namespace velmora::bench
