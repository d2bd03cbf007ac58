// Sequential decoding of a 640x480 movie into the movie's surface, against the bare FFmpeg loop.

#include <benchmark/benchmark.h>

#include "bare_decoder.h"
#include "clip_maker.h"
#include "media/movie.h"
#include "media/video_decoder.h"
#include "media_bench.h"
#include "platform/audio_output.h"

namespace velmora::bench {
namespace {

const std::filesystem::path& SequentialClip() {
    static const auto path =
        media::testing::Clip(media::testing::ClipFormats()[1], 640, 480, 10, false);
    return path;
}

void BM_Ffmpeg_Sequential640(benchmark::State& state) {
    BareDecoder decoder(SequentialClip().string());
    if (!decoder.Ok()) {
        state.SkipWithError("no clip");
        return;
    }
    int frames = 0;
    for (auto _ : state)
        frames = decoder.DecodeAll();
    state.counters["frames"] = frames;
}
// The machine is shared: the median of five runs of each.
BENCHMARK(BM_Ffmpeg_Sequential640)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_Movie_Sequential640(benchmark::State& state) {
    const media::OwnedMediaServices silent(platform::OpenAudioOutput("null"));
    media::CMovie movie(silent.services);
    if (movie.OpenFile(SequentialClip()) != 0) {
        state.SkipWithError("no clip");
        return;
    }
    int frames = 0;
    for (auto _ : state) {
        frames = 0;
        // Every frame in turn, as the timeline asks for them while stepping through.
        for (int p = 0; p < movie.Length(); p += 40, ++frames)
            movie.stream->ShowFrameAt(p, movie.frameSurface);
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_Movie_Sequential640)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Bare time over ours: the share of the bare loop's speed that the player keeps.
const bool registered =
    AddMediaGoal({"sequential_decode_640x480_vs_ffmpeg",
                  "BM_Ffmpeg_Sequential640/min_time:1.000/repeats:5_median",
                  "BM_Movie_Sequential640/min_time:1.000/repeats:5_median", 0, false, 0.9});

}  // namespace
}  // namespace velmora::bench
