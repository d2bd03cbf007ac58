#pragma once

// The WAV-file output the media tests listen with, on top of the clips made at test time.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "clip_maker.h"
#include "media/media_services.h"
#include "platform/audio_output.h"
#include "platform/null/wav_file_sink.h"

namespace velmora::media::testing {

// A pumped output writing a WAV file, the media services that play through it, and the samples
// written so far.
class WavListener {
    std::filesystem::path path_;  // first: the output below writes it

  public:
    WavListener()
        : path_(NextPath()),
          output(std::make_unique<platform::AudioOutput>(
              std::make_unique<platform::WavFileSink>(path_.string(), kRate, false))),
          services{*output, FoundMediaDevices()} {}
    // Mixes `ms` milliseconds and returns them (interleaved stereo).
    std::vector<float> Listen(int ms) {
        const std::size_t before = Samples().size();
        output->Pump(static_cast<std::size_t>(ms) * kRate / 1000);
        std::vector<float> all = Samples();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }
    std::vector<float> Samples() const {
        const auto bytes = ReadFile(path_);
        std::vector<float> samples(bytes.size() > 44 ? (bytes.size() - 44) / 4 : 0);
        if (!samples.empty())
            std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 4);
        return samples;
    }
    std::unique_ptr<platform::AudioOutput> output;
    MediaServices services;

  private:
    static std::filesystem::path NextPath() {
        static int count = 0;
        return ScratchFolder() / ("out" + std::to_string(++count) + ".wav");
    }
};

inline float Peak(const std::vector<float>& stereo, int channel) {
    float peak = 0;
    for (std::size_t i = static_cast<std::size_t>(channel); i < stereo.size(); i += 2)
        peak = std::max(peak, std::fabs(stereo[i]));
    return peak;
}

}  // namespace velmora::media::testing
