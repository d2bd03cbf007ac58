#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/expected.h"
#include "base/memory_budget.h"
#include "media/audio_track.h"
#include "media/midi_length.h"
#include "media/stereo_ring.h"

namespace velmora::media {

// A MIDI song synthesized by FluidSynth with a SoundFont into stereo at the output rate. A thread
// of its own keeps a short ring ahead of the play position filled, so a song of any length plays
// whole in a fixed amount of memory; a seek re-positions the synthesizer at the tick of that time.
// The synthesizer (and its SoundFont) is made only when the song is first played, so opening a
// song to learn its length costs no synthesis.
class MidiAudio : public AudioTrack {
  public:
    // Notes still sounding at the end of the song play on for at most this long.
    static constexpr int kTailSeconds = 2;
    // How far ahead of the play position the ring is filled.
    static constexpr int kAheadMs = 1000;

    // The song, or why the bytes are no MIDI song or the ring and the SoundFont do not fit in
    // `budget` (when given). The song is rewritten first (NormaliseMidi), so FluidSynth reads the
    // events the length was computed from.
    static base::Expected<std::shared_ptr<MidiAudio>> Open(const std::vector<std::uint8_t>& midi,
                                                           const std::filesystem::path& soundFont,
                                                           int sampleRate,
                                                           base::MemoryBudget* budget = nullptr);
    ~MidiAudio() override;

    // The song's length from its tempo map.
    std::int64_t SongLengthMs() const { return songMs_; }
    // Bytes of samples the ring holds at most.
    std::size_t RingBytes() const { return ring_.Bytes(); }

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
    // Builds the synthesizer and places its player at `frame`; false when it cannot play.
    bool PlaceSynth(std::int64_t frame);

    std::unique_ptr<Synth> synth_;  // touched by the render thread only
    std::vector<std::uint8_t> midi_;
    std::filesystem::path soundFont_;
    MidiTempoMap tempo_;
    std::int64_t songMs_ = 0;
    int rate_ = 48000;
    std::int64_t endFrame_ = 0;
    base::BudgetReservation reservation_;  // where synthesis stops: the song and its tail

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    StereoRing ring_;
    std::int64_t playFrame_ = 0;  // output frame of the next sample handed out
    bool wanted_ = false;         // played once: synthesis may begin
    bool seekPending_ = true;
    std::uint64_t generation_ = 0;
    bool done_ = false;  // nothing more will be synthesized from the last placement
    bool running_ = false;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace velmora::media
