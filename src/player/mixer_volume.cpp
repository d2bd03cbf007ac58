/*
 * Converts between a volume scale of 0 to 1000 with a balance of -100 to 100 and the raw left and
 * right levels of a mixer control. The constructor finds the control and sizes `values`;
 * ReadValues fills them, the ValuesFrom methods change them in memory only, and WriteValues sends
 * them to the device. Without a usable two-channel control the arithmetic returns 0 or changes
 * nothing.
 */
#include "player/mixer_volume.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmora::player {

MixerVolume::MixerVolume(platform::MixerDevice& device, uint32_t midiOutCount)
    : midiOutCount(midiOutCount), device_(&device) {
    mixerCount = device.MixerCount();
    // The levels are zero until ReadValues is called.
    if (FindVolumeControl() != kNoControl)
        values.assign(static_cast<std::size_t>(channels), 0);
}

uint32_t MixerVolume::FindVolumeControl() {
    if (device_ == nullptr)
        return kNoControl;
    platform::MixerDevice::VolumeControl control;
    uint32_t result = 0;
    if (!device_->FindVolumeControl(control, result)) {
        lastResult = result;
        return kNoControl;
    }
    controlId = control.controlId;
    channels = control.channels;
    maximum = control.maximum;
    minimum = control.minimum;
    return controlId;
}

void MixerVolume::ReadValues() {
    if (device_ == nullptr || controlId == kNoControl)
        return;
    details = {controlId, channels, 4};
    lastResult = device_->ReadValues(values);
}

void MixerVolume::WriteValues() {
    if (device_ == nullptr || controlId == kNoControl)
        return;
    lastResult = device_->WriteValues(values);
}

int MixerVolume::BalanceFromValues() const {
    if (!Usable())
        return 0;
    const double left = values[0];
    const double right = values[1];
    // The quieter channel is measured against the louder one: 1000 and 500 give -50, 500 and 1000
    // give 50. Two silent channels give 0.
    if (left > right)
        return left != 0 ? static_cast<int>(std::trunc(right / left * 100 - 100)) : 0;
    return right != 0 ? static_cast<int>(std::trunc(100 - left / right * 100)) : 0;
}

int MixerVolume::VolumeFromValues() const {
    if (!Usable())
        return 0;
    const double loudest = std::max(values[0], values[1]);
    return maximum != 0 ? static_cast<int>(std::trunc(loudest / (maximum * 0.001))) : 0;
}

void MixerVolume::ValuesFromVolume(int volume, int balance) {
    if (!Usable())
        return;
    volume = std::clamp(volume, 0, 1000);
    const double full = std::trunc(maximum * 0.001 * volume + 0.5);
    // A balance past the ends would make the quieter channel negative.
    const double k = 1 - std::min(std::abs(balance), 100) * 0.01;
    // With a maximum of 65535, volume 1000 and balance -50, `full` is 65535 and the right channel
    // gets 32767.
    const auto scaled = static_cast<uint32_t>(std::trunc(full * k));
    if (balance < 0) {
        values[0] = static_cast<uint32_t>(full);
        values[1] = scaled;
    } else {
        values[1] = static_cast<uint32_t>(full);
        values[0] = scaled;
    }
}

void MixerVolume::ValuesFromBalance(int balance) {
    if (!Usable())
        return;
    balance = std::clamp(balance, -100, 100);
    // The louder level is kept and only the other channel drops, so the volume stays put: 40000 on
    // both sides at balance 25 becomes 30000 and 40000.
    const uint32_t loudest = std::max(values[0], values[1]);
    const double d = (1 - std::abs(balance) * 0.01) * loudest;
    if (balance <= 0) {
        values[0] = loudest;
        values[1] = static_cast<uint32_t>(std::trunc(d));
    } else {
        values[0] = static_cast<uint32_t>(std::trunc(d));
        values[1] = loudest;
    }
}

}  // namespace velmora::player
