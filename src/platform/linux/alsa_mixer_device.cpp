/*
 * Reads and sets the default card's playback volume through ALSA's simple mixer interface. Each
 * operation opens its own Session and lets the destructor close it, so no ALSA handle outlives a
 * call. FindVolumeControl has to run first, because it stores the raw minimum that ReadValues and
 * WriteValues use to shift between ALSA's range and one starting at 0. Failures come back as
 * positive codes, success as 0.
 */
#include <alsa/asoundlib.h>

#include "platform/mixer_device.h"

namespace velmora::platform {

namespace {

// The "Master" playback volume of the default card. Its raw range is shifted to start at 0, so the
// values are unsigned 0 ... maximum as the volume arithmetic expects.
class AlsaMixerDevice : public MixerDevice {
  public:
    std::string Describe() const override { return "alsa:default:Master"; }
    uint32_t MixerCount() const override { return 1; }

    // Fills control only on success; otherwise result holds the negated ALSA error, or 1 when the
    // element is absent, has no playback volume or has an empty range.
    bool FindVolumeControl(VolumeControl& control, uint32_t& result) override {
        Session session;
        result = session.Open();
        if (result != 0)
            return false;
        if (session.element == nullptr || !snd_mixer_selem_has_playback_volume(session.element)) {
            result = 1;
            return false;
        }
        long minimum = 0;
        long maximum = 0;
        snd_mixer_selem_get_playback_volume_range(session.element, &minimum, &maximum);
        if (maximum <= minimum) {
            result = 1;
            return false;
        }
        int channels = 0;
        for (int c = 0; c <= SND_MIXER_SCHN_LAST; ++c) {
            if (snd_mixer_selem_has_playback_channel(session.element,
                                                     static_cast<snd_mixer_selem_channel_id_t>(c)))
                ++channels;
        }
        // A mono element counts as one channel whatever number of positions the loop found.
        if (snd_mixer_selem_is_playback_mono(session.element))
            channels = 1;
        minimum_ = minimum;
        control.controlId = 0;
        control.channels = channels;
        control.minimum = 0;
        // A raw range of -5 to 26 becomes 0 to 31; a raw 10 then reads as 15, and writing 15 sets
        // 10 again.
        control.maximum = static_cast<uint32_t>(maximum - minimum);
        return true;
    }

    // The caller sizes values, and index i doubles as the ALSA channel id. An error part way
    // leaves the entries before it already overwritten.
    uint32_t ReadValues(std::vector<uint32_t>& values) override {
        Session session;
        if (uint32_t code = session.Open(); code != 0)
            return code;
        if (session.element == nullptr)
            return 1;
        for (std::size_t i = 0; i < values.size(); ++i) {
            long value = 0;
            const int code = snd_mixer_selem_get_playback_volume(
                session.element, static_cast<snd_mixer_selem_channel_id_t>(i), &value);
            if (code < 0)
                return static_cast<uint32_t>(-code);
            values[i] = static_cast<uint32_t>(value - minimum_);
        }
        return 0;
    }

    // Channels are set one at a time, so an error on a later one leaves the earlier ones at their
    // new volume.
    uint32_t WriteValues(const std::vector<uint32_t>& values) override {
        Session session;
        if (uint32_t code = session.Open(); code != 0)
            return code;
        if (session.element == nullptr)
            return 1;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int code = snd_mixer_selem_set_playback_volume(
                session.element, static_cast<snd_mixer_selem_channel_id_t>(i),
                static_cast<long>(values[i]) + minimum_);
            if (code < 0)
                return static_cast<uint32_t>(-code);
        }
        return 0;
    }

  private:
    // The mixer is opened and closed around each call.
    struct Session {
        snd_mixer_t* mixer = nullptr;
        snd_mixer_elem_t* element = nullptr;
        // Returns 0 even when there is no element named Master, leaving element null, so callers
        // test that separately. After a failed later step the destructor still closes the opened
        // mixer.
        uint32_t Open() {
            int code = snd_mixer_open(&mixer, 0);
            if (code < 0)
                return static_cast<uint32_t>(-code);
            if ((code = snd_mixer_attach(mixer, "default")) < 0 ||
                (code = snd_mixer_selem_register(mixer, nullptr, nullptr)) < 0 ||
                (code = snd_mixer_load(mixer)) < 0)
                return static_cast<uint32_t>(-code);
            snd_mixer_selem_id_t* id = nullptr;
            snd_mixer_selem_id_alloca(&id);
            snd_mixer_selem_id_set_index(id, 0);
            snd_mixer_selem_id_set_name(id, "Master");
            element = snd_mixer_find_selem(mixer, id);
            return 0;
        }
        ~Session() {
            if (mixer != nullptr)
                snd_mixer_close(mixer);
        }
    };
    long minimum_ = 0;
};

// ALSA prints its own complaints on the standard error stream; a missing card is not an error here.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

std::unique_ptr<MixerDevice> OpenAlsaMixerDevice() {
    snd_lib_error_set_handler(&QuietAlsaErrors);
    auto device = std::make_unique<AlsaMixerDevice>();
    MixerDevice::VolumeControl control;
    uint32_t result = 0;
    // Besides probing for a usable control, this sets minimum_, so a returned device is ready for
    // ReadValues and WriteValues.
    if (!device->FindVolumeControl(control, result))
        return nullptr;
    return device;
}

}  // namespace velmora::platform
