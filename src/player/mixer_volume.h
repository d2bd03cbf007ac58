#pragma once

#include <cstdint>
#include <vector>

#include "platform/mixer_device.h"

namespace velmora::player {

// The speaker volume and balance of the control bar, kept as the per-channel values of the sound
// card's master control, with the arithmetic between both. The record's `values` are the truth
// once read: writes always send them whole.
class MixerVolume {
  public:
    // The request last used to read the values, reused for writing.
    struct ControlDetails {
        uint32_t controlId = 0;
        int32_t channels = 0;
        uint32_t valueSize = 4;
    };

    // Finds the volume control of `device` once; `midiOutCount` is the number of MIDI outputs.
    MixerVolume(platform::MixerDevice& device, uint32_t midiOutCount);
    // A record without a device, for the arithmetic alone.
    MixerVolume() = default;

    uint32_t FindVolumeControl();
    void ReadValues();
    void WriteValues();

    // True when the arithmetic applies: a mixer with a 2-channel volume control.
    bool Usable() const { return mixerCount != 0 && channels == 2 && values.size() == 2; }
    int BalanceFromValues() const;
    int VolumeFromValues() const;
    void ValuesFromVolume(int volume, int balance);
    void ValuesFromBalance(int balance);

    static constexpr uint32_t kNoControl = 0xFFFFFFFFu;

    uint32_t lastResult = 0;
    uint32_t midiOutCount = 0;
    uint32_t mixerId = 0;
    uint32_t mixerCount = 0;
    uint32_t controlId = kNoControl;
    int32_t channels = -1;
    std::vector<uint32_t> values;
    ControlDetails details;
    uint32_t maximum = 0;
    uint32_t minimum = 0;

  private:
    platform::MixerDevice* device_ = nullptr;
};

}  // namespace velmora::player
