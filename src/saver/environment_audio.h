#pragma once

#include <memory>

#include "platform/audio_output.h"

namespace velmora::app::screensaver {

// CI=true: a machine of continuous integration, where no one listens and no sound device or
// mixer of the machine is touched.
bool OnContinuousIntegration();

// The audio output the user's environment asks for: $VELMORA_AUDIO when it is set (a choice of
// platform::OpenAudioOutput), else silence on a machine of continuous integration, else the sound
// device. Its notice, when it has one, is written to the standard error stream.
std::unique_ptr<platform::AudioOutput> OpenEnvironmentAudioOutput();

}  // namespace velmora::app::screensaver
