#pragma once

#include <memory>

#include "media/movie.h"
#include "media/sound.h"
#include "scene/scene_context.h"

namespace velmora::scene {

// A movie or a sound that plays through the context's services and counts against its budget;
// none when the context has no services.
std::unique_ptr<media::CMovie> MakeMovie(const SceneContext& context);
std::unique_ptr<media::CSound> MakeSound(const SceneContext& context);

}  // namespace velmora::scene
