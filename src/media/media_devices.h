#pragma once

#include <cstdint>

namespace velmora::media {

// The device facts the players go by: without a mixer sounds do not open and movies play
// without sound; without a MIDI output MIDI files do not open; without a display movies do not
// open (they need it to draw into).
struct MediaDevices {
    std::uint32_t mixerCount = 1;
    std::uint32_t midiOutCount = 0;
    std::uint32_t displayCount = 1;
};

// The facts before a front end knows better: a mixer (our audio output always has its master
// control), a display (every front end has one) and a MIDI output exactly when a SoundFont is
// found.
MediaDevices FoundMediaDevices();
// 1 when a usable SoundFont is installed, else 0.
std::uint32_t MidiOutCount();

}  // namespace velmora::media
