#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "loader/picture_collection.h"
#include "loader/timeline_state.h"
#include "render/surface.h"
#include "scene/background_object.h"
#include "scene/key_track.h"
#include "scene/scene_context.h"
#include "scene/scene_object.h"

namespace velmora::loader {

// What a Work's load tells about the Work beside its scene.
struct WorkInfo {
    std::string author;       // "[製作者]", cp932
    std::string appInfo;      // "[アプリケーション情報]", cp932
    std::string displayMode;  // "[画像ピクセル数]" after the load, cp932
    // The mode the Work was authored in when it is shown in another one, else 0, 0, 0.
    int32_t authoredWidth = 0;
    int32_t authoredHeight = 0;
    int32_t authoredBits = 0;
    std::filesystem::path tableFile;  // the table file the scene was read from
    bool extracted = false;           // the package was inflated by this load
};

// The loaded medium: canvas, objects, tracks and background, with the context they read. The
// loaders fill it; the engine plays and finally unloads it. It must not move while objects live
// (they keep a pointer to its context).
struct Scene {
    Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Declared first so that it outlives every reservation the objects below hold on it.
    std::unique_ptr<base::MemoryBudget> budget;
    scene::SceneContext context;
    std::unique_ptr<render::CSurface> canvas;
    std::vector<std::unique_ptr<scene::CSceneObject>> items;
    scene::TrackList tracks;
    std::unique_ptr<scene::CBackgroundObject> background;

    // The slideshow's folders and pictures.
    std::vector<std::filesystem::path> pictureFolders;
    std::vector<PictureEntry> pictureList;

    WorkInfo work;

    // The first item named `name` byte for byte, in list order.
    scene::CSceneObject* FindItem(const std::string& name) const;
    // Deletes the items and the tracks, each from the last to the first.
    void DeleteItemsAndTracks();
    // A new budget of `limitBytes` for the medium about to load. The budget in use stays while
    // objects that may hold reservations on it are still there.
    void BeginBudget(std::uint64_t limitBytes);
    // Hands the objects what they read of the timeline.
    void SyncContext(const TimelineState& timeline);
};

// The end of a pass for the loaders, which never wait for a stream: every track restarts its
// motion for the Work's frame count and canvas, then all are reset (which also stops their media).
void FinishTracks(Scene& scene, const TimelineState& timeline);

}  // namespace velmora::loader
