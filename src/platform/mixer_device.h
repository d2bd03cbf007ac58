#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora::platform {

class AudioOutput;

// The speaker line's volume control of the sound card: per-channel unsigned values between
// `minimum` and `maximum`. Every call opens and closes the device; nothing is held between calls.
// Result codes are 0 on success, else a backend's error number.
class MixerDevice {
  public:
    struct VolumeControl {
        uint32_t controlId = 0;
        int32_t channels = 0;
        uint32_t minimum = 0;
        uint32_t maximum = 0;
    };

    virtual ~MixerDevice() = default;
    virtual std::string Describe() const = 0;
    // Number of mixer devices (0: none).
    virtual uint32_t MixerCount() const = 0;
    // Finds the volume control of the speaker line; false (and the code in `result`) when there
    // is none or it is disabled.
    virtual bool FindVolumeControl(VolumeControl& control, uint32_t& result) = 0;
    // Reads/writes one value per channel ([0] left, [1] right) of the control found.
    virtual uint32_t ReadValues(std::vector<uint32_t>& values) = 0;
    virtual uint32_t WriteValues(const std::vector<uint32_t>& values) = 0;
};

// The ALSA simple-mixer element "Master" of the default card, or nullptr when there is none.
std::unique_ptr<MixerDevice> OpenAlsaMixerDevice();
// A master control of our own (2 channels, 0 ... 65535, both full at first) applied as the gain of
// `output`, for machines without a hardware mixer.
std::unique_ptr<MixerDevice> OpenSoftwareMixerDevice(AudioOutput& output);
// Fixed values kept in memory; `mixerCount` 0 simulates a machine without a mixer.
std::unique_ptr<MixerDevice> OpenFixedMixerDevice(uint32_t mixerCount, int32_t channels,
                                                  uint32_t maximum, std::vector<uint32_t> values);

// The mixer the user's controls act on: the ALSA "Master" element when there is one and the
// front end does not ask for `softwareOnly`, else the software control of `output`.
std::unique_ptr<MixerDevice> OpenMixerDevice(AudioOutput& output, bool softwareOnly);

}  // namespace velmora::platform
