/*
 * Chooses the mixer anew on each call; a null result from ALSA falls through to the software
 * control.
 */
#include "platform/mixer_device.h"

#include "platform/audio_output.h"

namespace velmora::platform {

std::unique_ptr<MixerDevice> OpenMixerDevice(AudioOutput& output, bool softwareOnly) {
    if (!softwareOnly) {
        if (auto alsa = OpenAlsaMixerDevice())
            return alsa;
    }
    return OpenSoftwareMixerDevice(output);
}

}  // namespace velmora::platform
