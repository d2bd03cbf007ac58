/*
 * Keeps a mixer's channel values in a vector, so that users of the MixerDevice interface can run
 * without sound hardware. A mixer count of zero makes the search, the reads and the writes all
 * give error code 1.
 */
#include "platform/mixer_device.h"

namespace velmora::platform {

namespace {

class FixedMixerDevice : public MixerDevice {
  public:
    FixedMixerDevice(uint32_t mixerCount, int32_t channels, uint32_t maximum,
                     std::vector<uint32_t> values)
        : mixerCount_(mixerCount),
          channels_(channels),
          maximum_(maximum),
          values_(std::move(values)) {
        // From here on there is one value per channel: missing ones become 0 and surplus ones are
        // dropped. With 2 channels, {5} becomes {5, 0}; a zero or negative count leaves none.
        values_.resize(channels_ > 0 ? static_cast<std::size_t>(channels_) : 0);
    }
    std::string Describe() const override { return "fixed"; }
    uint32_t MixerCount() const override { return mixerCount_; }
    bool FindVolumeControl(VolumeControl& control, uint32_t& result) override {
        if (mixerCount_ == 0 || channels_ <= 0) {
            result = 1;
            return false;
        }
        control = {0, channels_, 0, maximum_};
        result = 0;
        return true;
    }
    uint32_t ReadValues(std::vector<uint32_t>& values) override {
        if (mixerCount_ == 0)
            return 1;
        // The caller sizes `values` beforehand. Only the part both lists have is copied, so
        // entries past the channel count keep what they held.
        for (std::size_t i = 0; i < values.size() && i < values_.size(); ++i)
            values[i] = values_[i];
        return 0;
    }
    uint32_t WriteValues(const std::vector<uint32_t>& values) override {
        if (mixerCount_ == 0)
            return 1;
        // A shorter list changes only the leading channels; the others keep their values.
        for (std::size_t i = 0; i < values.size() && i < values_.size(); ++i)
            values_[i] = values[i];
        return 0;
    }

  private:
    uint32_t mixerCount_;
    int32_t channels_;
    uint32_t maximum_;
    std::vector<uint32_t> values_;
};

}  // namespace

std::unique_ptr<MixerDevice> OpenFixedMixerDevice(uint32_t mixerCount, int32_t channels,
                                                  uint32_t maximum, std::vector<uint32_t> values) {
    return std::make_unique<FixedMixerDevice>(mixerCount, channels, maximum, std::move(values));
}

}  // namespace velmora::platform
