/*
 * Renders a song offline: it sets up a FluidSynth synthesizer and player, then pulls fixed blocks
 * of samples until the player finishes or a limit is reached. On the way it notes the frame at
 * which the last tick was reached, which separates the song from its dying notes.
 */
#include "media/midi_renderer.h"

#include <fluidsynth.h>

#include <memory>
#include <mutex>

namespace velmora::media {

namespace {

struct SettingsDeleter {
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
struct SynthDeleter {
    void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};
struct PlayerDeleter {
    void operator()(fluid_player_t* p) const { delete_fluid_player(p); }
};

// The log functions belong to the whole process, so they are set once, even when several threads
// render.
void QuietFluidSynth() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A damaged file is reported by our result codes, not by FluidSynth's own messages.
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

}  // namespace

bool RenderMidi(const std::vector<std::uint8_t>& midi, const std::filesystem::path& soundFont,
                int sampleRate, std::vector<std::int16_t>& stereo, std::size_t& songFrames,
                std::string& error) {
    QuietFluidSynth();
    stereo.clear();
    // The three owners are destroyed in reverse order: the player before the synthesizer it
    // drives, and that before the settings it was made from. Keep the declarations in this order.
    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings(new_fluid_settings());
    if (!settings) {
        error = "no synthesizer settings";
        return false;
    }
    fluid_settings_setnum(settings.get(), "synth.sample-rate", sampleRate);
    // The player's time advances with the samples rendered, not with the system clock; otherwise
    // rendering faster than real time would misplace the notes.
    fluid_settings_setstr(settings.get(), "player.timing-source", "sample");
    fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
    fluid_settings_setint(settings.get(), "synth.cpu-cores", 1);
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth(new_fluid_synth(settings.get()));
    if (!synth) {
        error = "no synthesizer";
        return false;
    }
    if (fluid_synth_sfload(synth.get(), soundFont.c_str(), 1) == FLUID_FAILED) {
        error = "the SoundFont cannot be loaded";
        return false;
    }
    std::unique_ptr<fluid_player_t, PlayerDeleter> player(new_fluid_player(synth.get()));
    if (!player || midi.empty() ||
        fluid_player_add_mem(player.get(), midi.data(), midi.size()) != FLUID_OK ||
        fluid_player_play(player.get()) != FLUID_OK) {
        error = "not a playable MIDI file";
        return false;
    }
    constexpr int kBlock = 64;
    const std::size_t maxFrames = static_cast<std::size_t>(kMaxMidiSeconds) * sampleRate;
    const std::size_t maxTail = static_cast<std::size_t>(kMaxMidiTailSeconds) * sampleRate;
    songFrames = 0;
    bool songEnded = false;
    std::int16_t block[kBlock * 2];
    // The player reports its end only when the last notes have died away; the song ends at the
    // tick of its last event, which is what the length counts.
    while (fluid_player_get_status(player.get()) == FLUID_PLAYER_PLAYING &&
           stereo.size() / 2 < maxFrames) {
        // The player loads the song with its first block; only then are the ticks known.
        const int totalTicks = fluid_player_get_total_ticks(player.get());
        // The check runs once per block, so `songFrames` is a multiple of 64 frames, a grain of
        // about 1.3 ms at 48 kHz.
        if (!songEnded && !stereo.empty() && totalTicks > 0 &&
            fluid_player_get_current_tick(player.get()) >= totalTicks) {
            songEnded = true;
            songFrames = stereo.size() / 2;
        }
        if (songEnded && stereo.size() / 2 >= songFrames + maxTail)
            break;
        // Left and right go into the same buffer at offsets 0 and 1 with a step of 2, which
        // interleaves them.
        if (fluid_synth_write_s16(synth.get(), kBlock, block, 0, 2, block, 1, 2) != FLUID_OK) {
            error = "the synthesizer failed";
            return false;
        }
        stereo.insert(stereo.end(), block, block + kBlock * 2);
    }
    // Reached when the song was cut at the limit, or the player finished before the check above
    // saw the last tick; everything rendered then counts as song.
    if (!songEnded)
        songFrames = stereo.size() / 2;
    fluid_player_stop(player.get());
    return true;
}

}  // namespace velmora::media
