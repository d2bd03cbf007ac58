/*
 * Acts as a two-channel volume control whose values live in memory and drive the master gain of an
 * AudioOutput. A write clamps and stores the values, then sets the gain; a read returns the stored
 * values without asking the output.
 */
#include "platform/audio_output.h"
#include "platform/mixer_device.h"

namespace velmora::platform {

namespace {

constexpr uint32_t kMaximum = 65535;

class SoftwareMixerDevice : public MixerDevice {
  public:
    explicit SoftwareMixerDevice(AudioOutput& output) : output_(output) {}
    std::string Describe() const override { return "software master"; }
    uint32_t MixerCount() const override { return 1; }
    bool FindVolumeControl(VolumeControl& control, uint32_t& result) override {
        control = {0, 2, 0, kMaximum};
        result = 0;
        return true;
    }
    uint32_t ReadValues(std::vector<uint32_t>& values) override {
        for (std::size_t i = 0; i < values.size() && i < 2; ++i)
            values[i] = values_[i];
        return 0;
    }
    uint32_t WriteValues(const std::vector<uint32_t>& values) override {
        for (std::size_t i = 0; i < values.size() && i < 2; ++i) {
            values_[i] = values[i] > kMaximum ? kMaximum : values[i];
        }
        // Both gains come from the stored values, so a write of one value changes the left and
        // sends the right again as it was. 65535 gives exactly 1, and 32768 about 0.5.
        output_.SetMasterGain(static_cast<float>(values_[0]) / kMaximum,
                              static_cast<float>(values_[1]) / kMaximum);
        return 0;
    }

  private:
    // Not owned: the output must outlive this device.
    AudioOutput& output_;
    uint32_t values_[2] = {kMaximum, kMaximum};
};

}  // namespace

std::unique_ptr<MixerDevice> OpenSoftwareMixerDevice(AudioOutput& output) {
    return std::make_unique<SoftwareMixerDevice>(output);
}

}  // namespace velmora::platform
