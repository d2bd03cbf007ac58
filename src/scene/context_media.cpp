#include "scene/context_media.h"

namespace velmora::scene {
namespace {

template <typename Media>
std::unique_ptr<Media> MakeInContext(const SceneContext& context) {
    if (context.media == nullptr)
        return nullptr;
    auto made = std::make_unique<Media>(*context.media);
    made->SetMemoryBudget(context.budget);
    return made;
}

}  // namespace

std::unique_ptr<media::CMovie> MakeMovie(const SceneContext& context) {
    return MakeInContext<media::CMovie>(context);
}

std::unique_ptr<media::CSound> MakeSound(const SceneContext& context) {
    return MakeInContext<media::CSound>(context);
}

}  // namespace velmora::scene
