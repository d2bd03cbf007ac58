// Mixing 16 streams at once: processor time per second of audio, against the goal of 2 % of one
// core (20 ms per second).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "media_bench.h"
#include "platform/audio_output.h"

namespace velmora::bench {
namespace {

constexpr int kRate = 48000;
constexpr int kStreams = 16;

// A decoded sound held in memory, as a sound's ring of decoded samples hands it out.
class ToneSource : public platform::AudioSource {
  public:
    explicit ToneSource(std::vector<float> stereo) : samples_(std::move(stereo)) {}
    std::size_t Pull(float* out, std::size_t frames, bool /*mayWait*/) override {
        const std::size_t total = samples_.size() / 2;
        const std::size_t n = std::min(frames, total - at_);
        std::copy_n(samples_.data() + 2 * at_, 2 * n, out);
        at_ += n;
        if (at_ == total)
            at_ = 0;
        return n;
    }

  private:
    std::vector<float> samples_;
    std::size_t at_ = 0;
};

void BM_Mix16Streams_OneSecond(benchmark::State& state) {
    platform::AudioMixer mixer;
    for (int s = 0; s < kStreams; ++s) {
        std::vector<float> tone(static_cast<std::size_t>(kRate) * 2);
        for (std::size_t i = 0; i < tone.size() / 2; ++i) {
            const auto v = static_cast<float>(
                0.1 * std::sin(2 * M_PI * (220 + 40 * s) * static_cast<double>(i) / kRate));
            tone[2 * i] = tone[2 * i + 1] = v;
        }
        auto stream = mixer.AddStream(std::make_shared<ToneSource>(std::move(tone)));
        stream->SetVolume(-100 * s);
        stream->SetBalance(s % 2 == 0 ? -1000 * s : 1000 * s);
    }
    std::vector<float> block(1024 * 2);
    for (auto _ : state) {
        for (int done = 0; done < kRate; done += 1024) {
            mixer.Mix(block.data(), std::min(1024, kRate - done), false);
            benchmark::DoNotOptimize(block.data());
        }
    }
}
BENCHMARK(BM_Mix16Streams_OneSecond)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Processor time per second of audio over 1000 ms: the share of one core.
const bool registered =
    AddMediaGoal({"mix_16_streams_share_of_one_core", "BM_Mix16Streams_OneSecond/process_time#cpu",
                  "", 1000.0, true, 0.02});

}  // namespace
}  // namespace velmora::bench
