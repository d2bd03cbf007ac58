#pragma once

// Shared helpers of the scene tests: pictures made by code, objects built from object records
// of the Work writer, and a canvas to draw on.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../render/bmp_file.h"
#include "media/media_services.h"
#include "package/key_script_writer.h"
#include "package/work_writer.h"
#include "platform/audio_output.h"
#include "render/surface.h"
#include "scene/key_track.h"
#include "scene/scene_context.h"
#include "scene/scene_object.h"

namespace velmora::scene::testing {

using render::testing::BmpFile;
using render::testing::SolidBmp;

// key(...) lines of a visual object, the first being the start line at frame 0.
inline std::string VisualScript(const std::vector<package::KeyCommands>& keys) {
    std::string script;
    for (const auto& key : keys)
        script += package::VisualKeyLine(key);
    return script;
}

inline package::KeyCommands Key(int32_t frame) {
    package::KeyCommands k;
    k.frame = frame;
    return k;
}

// A scene: the context, its objects and tracks, a canvas of the content size, and media that
// play nowhere.
struct SceneFixture {
    media::OwnedMediaServices silent{platform::OpenAudioOutput("null")};
    SceneContext context;
    std::vector<std::unique_ptr<CSceneObject>> objects;
    TrackList tracks;
    render::CSurface canvas;
    base::CRandom random{7};

    explicit SceneFixture(int width = 320, int height = 240, double msPerFrame = 100) {
        context.contentWidth = width;
        context.contentHeight = height;
        context.msPerFrame = msPerFrame;
        context.lastFrame = 1000;
        context.random = &random;
        context.media = &silent.services;
        context.paths.useWineDrives = false;
        canvas.CreateBlank(width, height, 32);
        canvas.FillColour(0);
    }

    // Builds an object from a record of the Work writer; null when it does not load.
    CSceneObject* AddObject(const package::ObjectRecord& record, int32_t* result = nullptr) {
        auto object = std::make_unique<CSceneObject>(context);
        int32_t code = object->LoadFromRecord(record.id, record.name, record.data, record.kind,
                                              record.otherData);
        if (result)
            *result = code;
        if (code != 0)
            return nullptr;
        objects.push_back(std::move(object));
        return objects.back().get();
    }

    CKeyTrack* AddTrack(CSceneObject* object, const std::string& script) {
        package::WorldRecord world;
        world.id = static_cast<int32_t>(tracks.size());
        world.objectName = object ? object->Name() : "";
        world.program1 = script;
        WorldObjectRecord record{world.id,       world.eventName, world.objectName,
                                 world.position, world.program1,  world.program2};
        auto track = std::make_unique<CKeyTrack>(context);
        track->Load(record, object);
        tracks.push_back(std::move(track));
        return tracks.back().get();
    }

    void Frame(int32_t frame) {
        canvas.FillColour(0);
        CKeyTrack::EvaluateTracks(tracks, frame, true);
        CKeyTrack::DrawTracks(canvas, tracks, context.contentWidth / 2, context.contentHeight / 2,
                              1.0);
        CKeyTrack::ApplyMediaCommands(tracks);
    }

    uint32_t At(int x, int y) const { return canvas.GetPixel(x, y); }
};

}  // namespace velmora::scene::testing
