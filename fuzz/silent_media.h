#pragma once

// What the targets' movies and sounds play through: a null output, one for the process.

#include "media/media_services.h"
#include "platform/audio_output.h"

namespace velmora::fuzz {

inline const media::MediaServices& SilentMedia() {
    static const media::OwnedMediaServices silent(platform::OpenAudioOutput("null"));
    return silent.services;
}

}  // namespace velmora::fuzz
