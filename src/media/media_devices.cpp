/*
 * Reports the device counts, deriving the MIDI count from a SoundFont search.
 */
#include "media/media_devices.h"

#include "media/sound_font.h"

namespace velmora::media {

std::uint32_t MidiOutCount() {
    return FindSoundFont() ? 1 : 0;
}

MediaDevices FoundMediaDevices() {
    return {1, MidiOutCount(), 1};
}

}  // namespace velmora::media
