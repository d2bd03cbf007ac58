#pragma once

#include <memory>

#include "media/media_devices.h"
#include "platform/audio_output.h"

namespace velmora::media {

// What the movies and sounds of one engine play through: the audio output that mixes them and
// the facts of the devices. A front end makes it and hands it down; engines given different
// services do not hear each other.
struct MediaServices {
    platform::AudioOutput& audio;
    MediaDevices devices;
};

// An audio output together with the services that play through it, for the front end that owns
// the output outright. The devices start as found and may be changed before media are opened.
struct OwnedMediaServices {
    explicit OwnedMediaServices(std::unique_ptr<platform::AudioOutput> output);
    OwnedMediaServices(const OwnedMediaServices&) = delete;
    OwnedMediaServices& operator=(const OwnedMediaServices&) = delete;

    std::unique_ptr<platform::AudioOutput> output;
    MediaServices services;
};

}  // namespace velmora::media
