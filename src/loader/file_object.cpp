/*
 * Builds one scene object from a picture, movie or sound file opened directly by its path. The
 * record loader runs first, without data, to set the object up by kind; the file is then opened
 * into the member that matches that kind. One code runs through both stages, and its final value
 * decides whether the object keeps its path or is cleared.
 */
#include "loader/file_object.h"

#include "scene/content_budget.h"

namespace velmora::loader {

std::unique_ptr<scene::CSceneObject> BuildFileObject(const scene::SceneContext& context,
                                                     const std::string& path,
                                                     std::string_view kind) {
    auto object = std::make_unique<scene::CSceneObject>(context);
    // Without data the record makes an object of the kind with its settings and motion path,
    // but no content yet.
    int32_t code = object->LoadFromRecord(2, path, {}, kind, "");
    if (code == 0) {
        if (object->objectKind == scene::CSceneObject::kPicture) {
            object->picture = std::make_unique<render::CSurface>();
            code = object->picture->LoadPictureFile(path, context.colourDepth);
            if (code == 0) {
                // The reservation takes the loaded surface, so it has to follow the load; a
                // refused one turns a good load into a failure. Movies and sounds get the budget
                // before they open.
                object->pictureReservation =
                    scene::ReservePicture(context.budget, *object->picture);
                if (!object->pictureReservation.Held())
                    code = render::surface_result::kFileOrMemory;
            }
        } else if (object->objectKind == scene::CSceneObject::kMovie) {
            object->movie = std::make_unique<media::CMovie>();
            object->movie->SetMemoryBudget(context.budget);
            code = object->movie->OpenFile(path);
        } else if (object->objectKind == scene::CSceneObject::kSound) {
            object->sound = std::make_unique<media::CSound>();
            object->sound->SetMemoryBudget(context.budget);
            code = object->sound->OpenFile(path);
        } else {
            code = scene::object_result::kUnreadable;
        }
    }
    if (code != 0) {
        object->Clear();
    } else {
        object->sourcePath = path;
    }
    // Stored last, so the caller reads this build's code even after Clear().
    object->loadResult = code;
    return object;
}

}  // namespace velmora::loader
