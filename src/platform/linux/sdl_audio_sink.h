#pragma once

#include <memory>
#include <string>

#include "platform/audio_sink.h"

namespace velmora::platform {

// The sound device through SDL2 audio (stereo float, at `sampleRate` or what the device gives).
// nullptr with `error` set when there is no device.
std::unique_ptr<AudioSink> OpenSdlAudioSink(int sampleRate, std::string& error);

}  // namespace velmora::platform
