/*
 * Plays a MIDI song through a ring that one thread fills with synthesized blocks and Pull empties.
 * Open checks and measures the song, reserves the memory and starts the thread, which sleeps until
 * the first Start. Seek clears the ring and leaves a placement pending, which Run carries out
 * before it makes more sound. mutex_ guards the shared play state but is not held during
 * synthesis; generation_ tells Run whether a seek came in meanwhile.
 */
#include "media/midi_audio.h"

#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <system_error>

#include "media/midi_normaliser.h"

namespace velmora::media {

namespace {

// The log functions belong to the whole process, so setting them once is enough; a null function
// drops the messages of its level.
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
    // The player uses the synthesizer and the synthesizer uses the settings, so they are deleted
    // in that order.
    ~Synth() {
        DropPlayer();
        if (synth != nullptr)
            delete_fluid_synth(synth);
        if (settings != nullptr)
            delete_fluid_settings(settings);
    }
    // Also called for each new placement; clearing the pointer makes a repeated call harmless.
    void DropPlayer() {
        if (player != nullptr) {
            fluid_player_stop(player);
            delete_fluid_player(player);
        }
        player = nullptr;
    }
};

base::Expected<std::shared_ptr<MidiAudio>> MidiAudio::Open(const std::vector<std::uint8_t>& midi,
                                                           const std::filesystem::path& soundFont,
                                                           int sampleRate,
                                                           base::MemoryBudget* budget) {
    std::shared_ptr<MidiAudio> audio(new MidiAudio);
    audio->midi_ = NormaliseMidi(midi.data(), midi.size());  // FluidSynth reads the song from here
    if (audio->midi_.empty() || !audio->tempo_.Read(audio->midi_.data(), audio->midi_.size())) {
        return base::Unexpected{std::string("not a playable MIDI file")};
    }
    audio->soundFont_ = soundFont;
    audio->rate_ = sampleRate;
    audio->songMs_ = audio->tempo_.LengthMs();
    // A song of 10000 ms at 48000 Hz ends at frame (10000 + 2000) * 48000 / 1000 = 576000.
    audio->endFrame_ = (audio->songMs_ + std::int64_t{kTailSeconds} * 1000) * sampleRate / 1000;
    const auto ringFrames = static_cast<std::size_t>(std::max(sampleRate * kAheadMs / 1000, 1024));
    // The ring, and the synthesizer's copy of the SoundFont once it plays.
    std::error_code ignored;
    const auto fontBytes = std::filesystem::file_size(soundFont, ignored);
    // At 48000 Hz the ring takes 48000 * 2 * 4 = 384000 bytes. A font whose size cannot be read
    // counts as 0.
    audio->reservation_ =
        base::BudgetReservation(budget, ringFrames * 2 * sizeof(float) + (ignored ? 0 : fontBytes));
    if (!audio->reservation_.Held()) {
        return base::Unexpected{std::string("the synthesizer passes the memory budget")};
    }
    audio->ring_ = StereoRing(ringFrames);
    try {
        // Started last, when the fields it reads are set. The raw pointer stays valid because the
        // destructor joins the thread.
        audio->thread_ = std::thread([raw = audio.get()] { raw->Run(); });
    } catch (const std::system_error&) {
        return base::Unexpected{std::string("no thread can be started to play the song")};
    }
    return audio;
}

MidiAudio::~MidiAudio() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so the thread cannot miss it between testing its condition and
        // falling asleep.
        quit_ = true;
    }
    changed_.notify_all();
    // Not joinable when Open gave up before the thread started.
    if (thread_.joinable())
        thread_.join();
}

bool MidiAudio::PlaceSynth(std::int64_t frame) {
    if (!synth_) {
        QuietFluidSynth();
        synth_ = std::make_unique<Synth>();
        Synth& s = *synth_;
        s.settings = new_fluid_settings();
        if (s.settings == nullptr)
            return false;
        fluid_settings_setnum(s.settings, "synth.sample-rate", rate_);
        // The player's time advances with the samples rendered, not with the clock, so filling the
        // ring ahead of playback keeps the tempo.
        fluid_settings_setstr(s.settings, "player.timing-source", "sample");
        fluid_settings_setint(s.settings, "synth.lock-memory", 0);
        s.synth = new_fluid_synth(s.settings);
        if (s.synth == nullptr ||
            fluid_synth_sfload(s.synth, soundFont_.c_str(), 1) == FLUID_FAILED) {
            return false;
        }
    }
    Synth& s = *synth_;
    // synth_ stays set after a build that made no synthesizer, so later placements end here too.
    if (s.synth == nullptr)
        return false;
    // A new player reads the song from its start: the programs and controllers before the
    // target tick are applied, its notes are not, and nothing of the old place sounds on.
    s.DropPlayer();
    // The reset alone lets the voices it ends ring out; sounding them off after it silences
    // them at once.
    fluid_synth_system_reset(s.synth);
    fluid_synth_all_sounds_off(s.synth, -1);
    s.player = new_fluid_player(s.synth);
    if (s.player == nullptr ||
        fluid_player_add_mem(s.player, midi_.data(), midi_.size()) != FLUID_OK) {
        return false;
    }
    // Only a player that has not started takes a tick beyond what it has loaded.
    const std::uint64_t tick = tempo_.TickAt(frame * 1000 / rate_);
    // Frame 96000 at 48000 Hz asks the tempo map for the tick at 2000 ms. Tick 0 needs no seek, as
    // a new player already stands there.
    if (tick > 0 && fluid_player_seek(s.player, static_cast<int>(std::min<std::uint64_t>(
                                                    tick, INT_MAX))) != FLUID_OK) {
        return false;
    }
    return fluid_player_play(s.player) == FLUID_OK;
}

void MidiAudio::Run() {
    constexpr std::size_t kBlock = 512;
    float block[kBlock * 2];
    std::int64_t synthFrame = 0;  // output frame of the next sample synthesized
    std::uint64_t generation = 0;
    while (true) {
        std::size_t room = 0;
        {
            std::unique_lock lock(mutex_);
            // A pending seek wakes the thread even when the ring is full or done_ is set. As
            // seekPending_ starts out true, the first pass places the synthesizer before anything
            // below uses it.
            changed_.wait(lock, [&] {
                return quit_ || (wanted_ && (seekPending_ || (!done_ && ring_.Room() > 0)));
            });
            if (quit_)
                return;
            if (seekPending_) {
                seekPending_ = false;
                done_ = false;
                generation = generation_;
                synthFrame = playFrame_;
                // Placing may load a whole SoundFont, so it runs unlocked and Pull and Seek are
                // not held up.
                lock.unlock();
                const bool placed = PlaceSynth(synthFrame);
                lock.lock();
                // If the generation moved on, a newer seek is pending and gets its own try, so
                // this failure does not end the song.
                if (!placed && generation == generation_) {
                    done_ = true;
                    changed_.notify_all();
                }
                continue;
            }
            generation = generation_;
            // Only this thread writes to the ring, so the room can grow but not shrink once the
            // lock is released.
            room = ring_.Room();
        }
        const bool playing = fluid_player_get_status(synth_->player) == FLUID_PLAYER_PLAYING;
        const std::int64_t left = endFrame_ - synthFrame;
        // With 300 frames of room and 1000 left this gives 300; at the end frame it gives 0, which
        // finishes the song below.
        const std::size_t n = static_cast<std::size_t>(
            std::clamp<std::int64_t>(left, 0, static_cast<std::int64_t>(std::min(room, kBlock))));
        // Both channels go into one block, at offsets 0 and 1 with a step of 2, which interleaves
        // them as left, right.
        if (n == 0 || !playing ||
            fluid_synth_write_float(synth_->synth, static_cast<int>(n), block, 0, 2, block, 1, 2) !=
                FLUID_OK) {
            std::lock_guard lock(mutex_);
            // A seek during the block has already cleared done_ for the new place, and that must
            // stand.
            if (generation == generation_)
                done_ = true;
            changed_.notify_all();
            continue;
        }
        std::lock_guard lock(mutex_);
        // synthFrame may stay behind here, since the pending placement sets it anew.
        if (generation != generation_)
            continue;  // a seek overtook what was just made
        ring_.Write(block, n);
        synthFrame += static_cast<std::int64_t>(n);
        changed_.notify_all();
    }
}

std::size_t MidiAudio::Pull(float* out, std::size_t frames, bool mayWait) {
    std::unique_lock lock(mutex_);
    if (!running_)
        return 0;
    if (mayWait) {
        // done_ ends the wait at the song's end, where the ring may never reach `frames`. After
        // ten seconds whatever is there is handed out.
        changed_.wait_for(lock, std::chrono::seconds(10), [&] {
            return quit_ || !running_ || (!seekPending_ && (ring_.Count() >= frames || done_));
        });
        // The lock was released during the wait, so playback may have been stopped meanwhile.
        if (!running_)
            return 0;
    }
    const std::size_t n = ring_.Read(out, frames);
    // Counts only frames handed out, so the position stands still when the ring runs dry.
    playFrame_ += static_cast<std::int64_t>(n);
    lock.unlock();
    // The read made room, which the thread may be waiting for.
    changed_.notify_all();
    return n;
}

void MidiAudio::Start() {
    {
        std::lock_guard lock(mutex_);
        running_ = true;
        wanted_ = true;
    }
    changed_.notify_all();
}

void MidiAudio::Stop() {
    std::lock_guard lock(mutex_);
    // wanted_, the ring and the position stay, so the thread can go on filling and Start resumes
    // at the next sample.
    running_ = false;
}

bool MidiAudio::Running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void MidiAudio::Seek(std::int64_t ms) {
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        seekPending_ = true;
        // At 48000 Hz, 1500 ms becomes frame 72000; times outside the song and its tail go to the
        // nearer end. Run takes its target from here, and PositionMs reports it at once.
        playFrame_ = std::clamp<std::int64_t>(ms * rate_ / 1000, 0, endFrame_);
        // Samples of the old place must not reach Pull after the seek.
        ring_.Clear();
        done_ = false;
    }
    changed_.notify_all();
}

std::int64_t MidiAudio::PositionMs() const {
    std::lock_guard lock(mutex_);
    return playFrame_ * 1000 / rate_;
}

bool MidiAudio::Ended() const {
    std::lock_guard lock(mutex_);
    // done_ only says that synthesis has stopped; the ring may still hold samples to play.
    return done_ && ring_.Count() == 0 && !seekPending_;
}

}  // namespace velmora::media
