#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::media {

// Renders a standard MIDI file through FluidSynth with a SoundFont into 16-bit stereo at
// `sampleRate`: the song (`songFrames` frames, up to its last event) and the dying notes after it
// (at most kMaxMidiTailSeconds). Songs are cut at kMaxMidiSeconds so a damaged or endless file
// cannot take all memory or time (about 92 MB at 48 kHz). False with `error` set when
// FluidSynth cannot play the bytes.
constexpr int kMaxMidiSeconds = 8 * 60;
constexpr int kMaxMidiTailSeconds = 2;
bool RenderMidi(const std::vector<std::uint8_t>& midi, const std::filesystem::path& soundFont,
                int sampleRate, std::vector<std::int16_t>& stereo, std::size_t& songFrames,
                std::string& error);

}  // namespace velmora::media
