#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "scene/scene_context.h"
#include "scene/scene_object.h"

namespace velmora::loader {

// The object of a picture, movie or sound that the user opened: ID 2, named by its path, of kind
// "bmp", "avi" or "wav". The file is opened in place by its own path: a path of this system is not
// a stored Windows path and needs no resolving. The object's build result is in its loadResult
// (0 built); a failed build leaves it cleared.
std::unique_ptr<scene::CSceneObject> BuildFileObject(const scene::SceneContext& context,
                                                     const std::string& path,
                                                     std::string_view kind);

}  // namespace velmora::loader
