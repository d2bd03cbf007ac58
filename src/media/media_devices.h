#pragma once

#include <cstdint>

namespace velmora::media {

// The device facts the players go by: without a mixer sounds do not open and movies play
// without sound; without a MIDI output MIDI files do not open. The shell copies its speaker
// mixer's counts here at start-up; until then there is a mixer (our audio output always has its
// master control) and a MIDI output exactly when a SoundFont is found.
// Movies need the display object to draw into; every front end has one, so there is one until
// a front end says otherwise.
struct MediaDevices {
    std::uint32_t mixerCount = 1;
    std::uint32_t midiOutCount = 0;
    std::uint32_t displayCount = 1;
};

MediaDevices& ProcessMediaDevices();
// 1 when a usable SoundFont is installed, else 0.
std::uint32_t MidiOutCount();

}  // namespace velmora::media
