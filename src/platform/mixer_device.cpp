/*
 * Picks the mixer backend anew at each call. ALSA is not even tried when the environment asks for
 * software, and both variables must match exactly: CI=1 does not count.
 */
#include "platform/mixer_device.h"

#include <cstdlib>
#include <string_view>

#include "platform/audio_output.h"

namespace velmora::platform {

std::unique_ptr<MixerDevice> OpenMixerDevice() {
    const char* ci = std::getenv("CI");
    const char* choice = std::getenv("VELMORA_MIXER");
    const bool software = (ci != nullptr && std::string_view(ci) == "true") ||
                          (choice != nullptr && std::string_view(choice) == "software");
    if (!software) {
        if (auto alsa = OpenAlsaMixerDevice())
            return alsa;
    }
    return OpenSoftwareMixerDevice(ProcessAudioOutput());
}

}  // namespace velmora::platform
