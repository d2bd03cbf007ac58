#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::media {

// Renders a standard MIDI file through FluidSynth with a SoundFont into 16-bit stereo at
// `sampleRate`. Songs are cut at kMaxMidiSeconds so a damaged or endless file cannot take all
// memory or time. False with `error` set when FluidSynth cannot play the bytes.
constexpr int kMaxMidiSeconds = 8 * 60;
bool RenderMidi(const std::vector<std::uint8_t>& midi, const std::filesystem::path& soundFont,
                int sampleRate, std::vector<std::int16_t>& stereo, std::string& error);

}  // namespace velmora::media
