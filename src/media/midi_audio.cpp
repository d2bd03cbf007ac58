#include "media/midi_audio.h"

#include <fluidsynth.h>

#include <algorithm>
#include <chrono>

#include "media/midi_normaliser.h"

namespace velmora::media {

namespace {

void QuietFluidSynth() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A damaged file is reported by our result codes, not by FluidSynth's own messages.
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

}  // namespace

struct MidiAudio::Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    ~Synth() {
        if (player != nullptr)
            delete_fluid_player(player);
        if (synth != nullptr)
            delete_fluid_synth(synth);
        if (settings != nullptr)
            delete_fluid_settings(settings);
    }
};

std::shared_ptr<MidiAudio> MidiAudio::Open(const std::vector<std::uint8_t>& midi,
                                           const std::filesystem::path& soundFont, int sampleRate,
                                           std::int64_t lengthMs, std::string& error) {
    QuietFluidSynth();
    std::shared_ptr<MidiAudio> audio(new MidiAudio);
    audio->synth_ = std::make_unique<Synth>();
    Synth& s = *audio->synth_;
    s.settings = new_fluid_settings();
    if (s.settings == nullptr) {
        error = "no synthesizer settings";
        return nullptr;
    }
    fluid_settings_setnum(s.settings, "synth.sample-rate", sampleRate);
    fluid_settings_setstr(s.settings, "player.timing-source", "sample");
    fluid_settings_setint(s.settings, "synth.lock-memory", 0);
    s.synth = new_fluid_synth(s.settings);
    if (s.synth == nullptr || fluid_synth_sfload(s.synth, soundFont.c_str(), 1) == FLUID_FAILED) {
        error = "the SoundFont cannot be loaded";
        return nullptr;
    }
    audio->midi_ = NormaliseMidi(midi.data(), midi.size());  // FluidSynth reads the song from here
    s.player = new_fluid_player(s.synth);
    if (s.player == nullptr || audio->midi_.empty() ||
        fluid_player_add_mem(s.player, audio->midi_.data(), audio->midi_.size()) != FLUID_OK ||
        fluid_player_play(s.player) != FLUID_OK) {
        error = "not a playable MIDI file";
        return nullptr;
    }
    audio->rate_ = sampleRate;
    const std::int64_t songFrames = std::max<std::int64_t>(lengthMs, 0) * sampleRate / 1000;
    audio->maxFrames_ = static_cast<std::size_t>(
        std::min<std::int64_t>(songFrames + std::int64_t{kTailSeconds} * sampleRate,
                               std::int64_t{kMaxMidiSeconds} * sampleRate));
    audio->thread_ = std::thread([raw = audio.get()] { raw->Run(); });
    return audio;
}

MidiAudio::~MidiAudio() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void MidiAudio::Run() {
    constexpr int kBlock = 1024;
    std::int16_t block[kBlock * 2];
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (quit_)
                return;
            if (samples_.size() / 2 >= maxFrames_ ||
                fluid_player_get_status(synth_->player) != FLUID_PLAYER_PLAYING) {
                done_ = true;
                changed_.notify_all();
                return;
            }
        }
        if (fluid_synth_write_s16(synth_->synth, kBlock, block, 0, 2, block, 1, 2) != FLUID_OK) {
            std::lock_guard lock(mutex_);
            done_ = true;
            changed_.notify_all();
            return;
        }
        std::lock_guard lock(mutex_);
        if (samples_.capacity() == 0)
            samples_.reserve(std::min<std::size_t>(maxFrames_, 1u << 22) * 2);
        samples_.insert(samples_.end(), block, block + kBlock * 2);
        changed_.notify_all();
    }
}

std::size_t MidiAudio::Pull(float* out, std::size_t frames, bool mayWait) {
    std::unique_lock lock(mutex_);
    if (!running_)
        return 0;
    const auto available = [&] { return static_cast<std::int64_t>(samples_.size() / 2) - frame_; };
    if (mayWait) {
        changed_.wait_for(lock, std::chrono::seconds(10), [&] {
            return quit_ || done_ || available() >= static_cast<std::int64_t>(frames);
        });
    }
    const std::size_t n =
        static_cast<std::size_t>(std::clamp<std::int64_t>(available(), 0, frames));
    const std::int16_t* in = samples_.data() + 2 * frame_;
    constexpr float kScale = 1.0f / 32768.0f;
    for (std::size_t i = 0; i < 2 * n; ++i)
        out[i] = in[i] * kScale;
    frame_ += static_cast<std::int64_t>(n);
    return n;
}

void MidiAudio::Start() {
    std::lock_guard lock(mutex_);
    running_ = true;
}

void MidiAudio::Stop() {
    std::lock_guard lock(mutex_);
    running_ = false;
}

bool MidiAudio::Running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void MidiAudio::Seek(std::int64_t ms) {
    std::lock_guard lock(mutex_);
    frame_ = std::clamp<std::int64_t>(ms * rate_ / 1000, 0, static_cast<std::int64_t>(maxFrames_));
}

std::int64_t MidiAudio::PositionMs() const {
    std::lock_guard lock(mutex_);
    return frame_ * 1000 / rate_;
}

bool MidiAudio::Ended() const {
    std::lock_guard lock(mutex_);
    return done_ && frame_ >= static_cast<std::int64_t>(samples_.size() / 2);
}

}  // namespace velmora::media
