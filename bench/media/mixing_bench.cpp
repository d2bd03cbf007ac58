// Mixing 16 streams at once: processor time per second of audio, against the goal of 2 % of one
// core (20 ms per second).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "media/pcm_audio.h"
#include "media_bench.h"
#include "platform/audio_output.h"

namespace velmora::bench {
namespace {

constexpr int kRate = 48000;
constexpr int kStreams = 16;

void BM_Mix16Streams_OneSecond(benchmark::State& state) {
    platform::AudioMixer mixer;
    std::vector<std::shared_ptr<media::PcmAudio>> sources;
    for (int s = 0; s < kStreams; ++s) {
        std::vector<std::int16_t> tone(static_cast<std::size_t>(kRate) * 2 * 10);
        for (std::size_t i = 0; i < tone.size() / 2; ++i) {
            const auto v = static_cast<std::int16_t>(
                3000 * std::sin(2 * M_PI * (220 + 40 * s) * static_cast<double>(i) / kRate));
            tone[2 * i] = tone[2 * i + 1] = v;
        }
        auto source = std::make_shared<media::PcmAudio>(std::move(tone), kRate, kRate * 10);
        source->Start();
        auto stream = mixer.AddStream(source);
        stream->SetVolume(-100 * s);
        stream->SetBalance(s % 2 == 0 ? -1000 * s : 1000 * s);
        sources.push_back(source);
    }
    std::vector<float> block(1024 * 2);
    for (auto _ : state) {
        for (int done = 0; done < kRate; done += 1024) {
            mixer.Mix(block.data(), std::min(1024, kRate - done), false);
            benchmark::DoNotOptimize(block.data());
        }
        state.PauseTiming();
        for (auto& source : sources)
            source->Seek(0);  // stay inside the 10 s of sound
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Mix16Streams_OneSecond)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Processor time per second of audio over 1000 ms: the share of one core.
const bool registered =
    AddMediaGoal({"mix_16_streams_share_of_one_core", "BM_Mix16Streams_OneSecond/process_time#cpu",
                  "", 1000.0, true, 0.02});

}  // namespace
}  // namespace velmora::bench
