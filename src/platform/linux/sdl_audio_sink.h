#pragma once

#include <memory>
#include <string>

#include "base/expected.h"
#include "platform/audio_sink.h"

namespace velmora::platform {

// The sound device through SDL2 audio (stereo float, at `sampleRate` or what the device gives).
// The sink, or why there is no device.
base::Expected<std::unique_ptr<AudioSink>> OpenSdlAudioSink(int sampleRate);

}  // namespace velmora::platform
