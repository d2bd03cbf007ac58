#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/audio_track.h"

namespace velmora::media {

// A MIDI song synthesized by FluidSynth with a SoundFont into 16-bit stereo at the output rate, on
// a thread of its own that renders ahead of playback into memory (so positions are exact and
// seeking is free once rendered). Songs are cut at kMaxMidiSeconds (about 92 MB at 48 kHz), so
// an endless or damaged file can take neither all memory nor all time.
class MidiAudio : public AudioTrack {
  public:
    static constexpr int kMaxMidiSeconds = 8 * 60;
    // Notes still sounding at the end of the song play on for at most this long.
    static constexpr int kTailSeconds = 2;

    // nullptr with `error` set when FluidSynth cannot load the SoundFont or the song. The song is
    // rewritten first (NormaliseMidi), so FluidSynth reads the events the length was computed from.
    static std::shared_ptr<MidiAudio> Open(const std::vector<std::uint8_t>& midi,
                                           const std::filesystem::path& soundFont, int sampleRate,
                                           std::int64_t lengthMs, std::string& error);
    ~MidiAudio() override;

    std::size_t Pull(float* out, std::size_t frames, bool mayWait) override;
    void Start() override;
    void Stop() override;
    bool Running() const override;
    void Seek(std::int64_t ms) override;
    std::int64_t PositionMs() const override;
    bool Ended() const override;

  private:
    struct Synth;
    MidiAudio() = default;
    void Run();

    std::unique_ptr<Synth> synth_;
    std::vector<std::uint8_t> midi_;
    int rate_ = 48000;
    std::size_t maxFrames_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::int16_t> samples_;  // rendered so far
    bool done_ = false;
    std::int64_t frame_ = 0;
    bool running_ = false;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace velmora::media
