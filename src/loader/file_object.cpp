#include "loader/file_object.h"

namespace velmora::loader {

std::unique_ptr<scene::CSceneObject> BuildFileObject(const scene::SceneContext& context,
                                                     const std::string& path,
                                                     std::string_view kind) {
    auto object = std::make_unique<scene::CSceneObject>(context);
    // Without data the record makes an object of the kind with its settings and motion path,
    // but no content yet.
    if (object->LoadFromRecord(2, path, {}, kind, "") == 0)
        object->LoadContentFile(path);
    return object;
}

}  // namespace velmora::loader
