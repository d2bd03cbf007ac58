// The desktop's device openers, answered by the browser: the default audio device is the page's
// Web Audio graph, and there is no hardware mixer (the software master gain stands in, as on a
// desktop without one).
#include <memory>
#include <string>

#include "platform/capture_audio_sink.h"
#include "platform/linux/sdl_audio_sink.h"
#include "platform/mixer_device.h"

namespace velmora::platform {

base::Expected<std::unique_ptr<AudioSink>> OpenSdlAudioSink(int sampleRate) {
    return std::unique_ptr<AudioSink>(
        std::make_unique<CaptureAudioSink>(sampleRate, false, "Web Audio"));
}

std::unique_ptr<MixerDevice> OpenAlsaMixerDevice() {
    return nullptr;
}

}  // namespace velmora::platform
