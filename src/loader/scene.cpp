/*
 * Finds and deletes a scene's objects, hands them their budget and timeline values through the
 * shared context, and restarts the tracks once a pass ends.
 */
#include "loader/scene.h"

namespace velmora::loader {

scene::CSceneObject* Scene::FindItem(const std::string& name) const {
    for (const auto& item : items) {
        if (item->Name() == name) {
            return item.get();
        }
    }
    return nullptr;
}

void Scene::DeleteItemsAndTracks() {
    // Popping from the back fixes the order of destruction, which vector's clear() does not
    // promise.
    while (!items.empty()) {
        items.pop_back();
    }
    while (!tracks.empty()) {
        tracks.pop_back();
    }
}

void Scene::BeginBudget(std::uint64_t limitBytes) {
    // While an item, a track or the background remains, the old budget keeps its old limit and
    // limitBytes is ignored.
    if (!budget || (items.empty() && tracks.empty() && !background)) {
        budget = std::make_unique<base::MemoryBudget>(limitBytes);
    }
    context.budget = budget.get();
}

void Scene::SyncContext(const TimelineState& timeline) {
    // The context holds copies, so a later timeline change reaches it only through another call.
    context.msPerFrame = timeline.msPerFrame;
    context.contentWidth = timeline.contentWidth;
    context.contentHeight = timeline.contentHeight;
    context.lastFrame = timeline.lastFrame;
    context.colourDepth = timeline.colourBits;
}

void FinishTracks(Scene& scene, const TimelineState& timeline) {
    if (scene.tracks.empty()) {
        return;
    }
    for (const auto& track : scene.tracks) {
        track->RestartMotion(timeline.lastFrame, {timeline.contentWidth, timeline.contentHeight});
    }
    scene::CKeyTrack::ResetAllTracks(scene.tracks);
}

}  // namespace velmora::loader
