/*
 * Takes ownership of the output before binding the services' reference to it.
 */
#include "media/media_services.h"

namespace velmora::media {

OwnedMediaServices::OwnedMediaServices(std::unique_ptr<platform::AudioOutput> audio)
    : output(std::move(audio)), services{*output, FoundMediaDevices()} {}

}  // namespace velmora::media
