/*
 * Keeps three process-wide stores: decoded sounds by key, sounds still wanted, and kinds of media
 * refused. DecodedSound answers from the first or adds to the second; the page takes the wanted
 * list, decodes, and hands samples back through ProvideSound under the same key, so that a later
 * open finds them.
 */
#include <cstdio>
#include <map>
#include <utility>

#include "platform/web/web_media.h"

namespace velmora::platform::web {
namespace {

struct Entry {
    std::shared_ptr<const std::vector<float>> stereo;  // none: the browser could not decode it
};

std::map<std::string, Entry>& Decoded() {
    static std::map<std::string, Entry> decoded;
    return decoded;
}

std::vector<std::string>& Refused() {
    static std::vector<std::string> refused;
    return refused;
}

std::vector<WantedSound>& Wanted() {
    static std::vector<WantedSound> wanted;
    return wanted;
}

// The bytes' FNV-1a hash and length (the rate is part of the key: samples are at one rate).
std::string KeyOf(const std::vector<std::uint8_t>& bytes, int sampleRate) {
    std::uint64_t hash = 1469598103934665603ull;
    for (std::uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
    char key[64];
    // Three bytes asked for at 22050 give sixteen hex digits followed by "-3-22050".
    std::snprintf(key, sizeof key, "%016llx-%zu-%d", static_cast<unsigned long long>(hash),
                  bytes.size(), sampleRate);
    return key;
}

}  // namespace

base::Expected<std::shared_ptr<const std::vector<float>>> DecodedSound(
    const std::vector<std::uint8_t>& bytes, int sampleRate) {
    std::string key = KeyOf(bytes, sampleRate);
    if (auto it = Decoded().find(key); it != Decoded().end()) {
        // An entry without samples records a failed decode, so the sound is refused here and
        // doesn't reach the wanted list again.
        if (!it->second.stereo) {
            NoteRefusedMedium("sound");
            return base::Unexpected{std::string("the browser cannot decode this sound")};
        }
        return it->second.stereo;
    }
    // A sound used several times in one open is listed once, with one copy of its bytes.
    bool listed = false;
    for (const WantedSound& wanted : Wanted())
        listed = listed || wanted.key == key;
    if (!listed)
        Wanted().push_back({key, bytes});
    return base::Unexpected{std::string("the sound is being decoded")};
}

std::vector<WantedSound> TakeWantedSounds() {
    return std::exchange(Wanted(), {});
}

void ProvideSound(const std::string& key, std::vector<float> stereo, bool decoded) {
    // A failure is stored too, as a null pointer; with no entry the sound would count as still
    // being decoded.
    Decoded()[key].stereo =
        decoded ? std::make_shared<const std::vector<float>>(std::move(stereo)) : nullptr;
}

void NoteRefusedMedium(const std::string& kind) {
    Refused().push_back(kind);
}

std::vector<std::string> TakeRefusedMedia() {
    return std::exchange(Refused(), {});
}

}  // namespace velmora::platform::web
