#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/expected.h"

namespace velmora::platform::web {

// The sounds the browser decoded for the engine, by their bytes. A sound asked for before the
// page decoded it is refused with the reason and put on the wanted list; the page decodes the
// wanted ones and opens the Work again.
base::Expected<std::shared_ptr<const std::vector<float>>> DecodedSound(
    const std::vector<std::uint8_t>& bytes, int sampleRate);

struct WantedSound {
    std::string key;
    std::vector<std::uint8_t> bytes;
};
// The sounds asked for and not decoded yet; taking them empties the list.
std::vector<WantedSound> TakeWantedSounds();
// The browser's samples of a wanted sound (interleaved stereo at the rate it was asked at), or
// none when the browser cannot decode it (it is not asked for again).
void ProvideSound(const std::string& key, std::vector<float> stereo, bool decoded);

// The media of the open Work that the browser build cannot play ("movie", "sound", "MIDI"), in
// the order they were met; taking them empties the list.
void NoteRefusedMedium(const std::string& kind);
std::vector<std::string> TakeRefusedMedia();

}  // namespace velmora::platform::web
