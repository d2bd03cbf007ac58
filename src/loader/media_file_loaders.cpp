/*
 * Turns pictures, movies and sounds into small scenes of one object, one canvas and one track
 * whose key script is made up here. For pictures, LoadPictureFolder fills only the list and the
 * timeline; ShowPicture then builds the scene for the entry at currentFrame and drops entries that
 * fail. LoadSingleMedia builds a movie or sound in one go. Both builders run inside Guarded and
 * keep the same order: object, canvas, background, track. Sizes and frame numbers pass through the
 * timeline, so SyncContext is called again after they change.
 */
#include "loader/media_file_loaders.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <system_error>

#include "loader/file_object.h"
#include "package/work_words.h"

namespace velmora::loader {
namespace fs = std::filesystem;

const char* const kNoScreenInformationMessage =
    "画面の情報が取得できませんでした。\nリソース不足の可能性があります。\nアプリケーションを終了し"
    "ます。";

namespace {

constexpr double kSingleMediaMsPerFrame = 16.0;  // 60 frames per second would be 16.67

LoadOutcome Code(int code) {
    LoadOutcome outcome;
    outcome.code = code;
    return outcome;
}

// The same code as Code(kNoScreen), but with a text for the user; the results made by Code carry
// no message.
LoadOutcome NoScreen() {
    LoadOutcome outcome;
    outcome.code = load_result::kNoScreen;
    outcome.message = kNoScreenInformationMessage;
    return outcome;
}

// The canvas of the content size at the desktop's depth; false when it cannot be made.
bool MakeCanvas(Scene& scene, const TimelineState& timeline) {
    // Held locally until it is known to be good, so a failure leaves scene.canvas untouched. The
    // size and depth come from the timeline, which the caller must have filled in.
    auto canvas = std::make_unique<render::CSurface>();
    if (canvas->CreateBlank(timeline.contentWidth, timeline.contentHeight, timeline.colourBits) !=
            0 ||
        canvas->result != 0) {
        return false;
    }
    scene.canvas = std::move(canvas);
    return true;
}

// Single media get a black colour background, which the engine never draws.
void EnsureDefaultBackground(Scene& scene) {
    // A background already in the scene stays, whatever its kind.
    if (scene.background) {
        return;
    }
    auto background = std::make_unique<scene::CBackgroundObject>(scene.context);
    const uint8_t black[4] = {0, 0, 0, 0};
    background->CreateFromData(package::kBackgroundColourKind, black);
    scene.background = std::move(background);
}

// Makes the track of a single medium for the item named `path`; 22 when there is none.
int AddSingleTrack(Scene& scene, const std::string& path, std::string_view script) {
    // The lookup is by name, so the object must be in scene.items before this is called.
    scene::CSceneObject* item = scene.FindItem(path);
    if (item == nullptr) {
        return load_result::kObjectNotFound;
    }
    auto track = std::make_unique<scene::CKeyTrack>(scene.context);
    scene::WorldObjectRecord record;
    record.id = 2;
    // ShowPictureSteps compares this event name with a picture's path to tell whether that picture
    // is already loaded.
    record.eventName = path;
    record.objectName = path;
    record.scriptText = std::string(script);
    track->Load(record, item);
    scene.tracks.push_back(std::move(track));
    return 0;
}

}  // namespace

std::string SingleMediaScript(int32_t lastFrame) {
    // Even with the widest int32_t value the text stays below 100 characters, so snprintf does not
    // cut it.
    char script[160];
    std::snprintf(script, sizeof script,
                  "key(0,hide,move(0,0))\r\nkey(%d,priority(%d),play(0,%d),show,move(%d,%d),"
                  "mftion(1.0,1.0),)\r\n",
                  1, lastFrame, 0, 0, 0);
    return script;
}

// A null list and an empty one both count as no modes. LoadWork asks this before LoadTables
// dereferences the pointer.
bool HasDisplayModes(const LoadSettings& settings) {
    return settings.modes != nullptr && settings.modes->Count() > 0;
}

LoadOutcome LoadPictureFolder(const fs::path& path, TimelineState& timeline, Scene& scene,
                              const LoadSettings& settings) {
    if (!HasDisplayModes(settings)) {
        return NoScreen();
    }
    std::error_code error;
    fs::path opened = fs::absolute(path, error);
    // On an error fs::absolute returns an empty path, so the path as given is used instead.
    if (error) {
        opened = path;
    }
    // Stays 0 when the opened picture is not found in the list below, so the slideshow then starts
    // at the first one.
    timeline.currentFrame = 0;
    scene.pictureFolders = CollectFolders(opened.parent_path(), settings.withSubfolders);
    scene.pictureList.clear();
    CollectPictures(scene.pictureFolders, scene.pictureList);

    std::string key = PictureKey(opened.string());
    for (size_t i = 0; i < scene.pictureList.size(); ++i) {
        if (scene.pictureList[i].key == key) {
            timeline.currentFrame = static_cast<int32_t>(i);
            break;
        }
    }
    timeline.oneFramePerTick = true;
    timeline.msPerFrame = static_cast<double>(timeline.pictureFrameTime);
    timeline.speed = 1.0;
    // Frames are indexes into pictureList here: five pictures give frames 0 to 4, and an empty
    // list gives a last frame of -1. Movies and sounds count from 1 instead.
    timeline.firstFrame = 0;
    timeline.lastFrame = static_cast<int32_t>(scene.pictureList.size()) - 1;
    return Code(scene.pictureList.empty() ? load_result::kNoScreen : load_result::kLoaded);
}

namespace {

// Each pass returns or removes one entry from the list, so the loop ends at the latest when the
// list is empty.
LoadOutcome ShowPictureSteps(TimelineState& timeline, Scene& scene, const LoadSettings& settings) {
    while (true) {
        if (scene.pictureList.empty()) {
            return Code(load_result::kNoScreen);
        }
        // Must come before the list is indexed: the frame may have been moved past either end
        // since the last call.
        if (timeline.currentFrame < 0 ||
            timeline.currentFrame >= static_cast<int32_t>(scene.pictureList.size())) {
            timeline.currentFrame = 0;
        }
        const std::string p = scene.pictureList[timeline.currentFrame].path;
        if (!scene.tracks.empty() && scene.tracks.front()->EventName() == p) {
            return Code(load_result::kLoaded);
        }
        // The old picture is unloaded before the new one is built, so the scene never holds both.
        scene.canvas.reset();
        scene.DeleteItemsAndTracks();

        timeline.colourBits = settings.desktopBits;
        scene.SyncContext(timeline);
        // Holds the code of the step reached: 20 until the object is built, 21 until the canvas is
        // made, then what AddSingleTrack returns. The caller sees it only if this was the last
        // picture in the list.
        int r = load_result::kNoScreen;
        auto object = BuildFileObject(scene.context, p, "bmp");
        if (object->LoadResult() == 0 && object->Picture()) {
            // Read before the object is moved into scene.items, and set before MakeCanvas, which
            // takes its size from the timeline.
            timeline.contentWidth = object->Picture()->Width();
            timeline.contentHeight = object->Picture()->Height();
            scene.SyncContext(timeline);
            scene.items.push_back(std::move(object));
            r = load_result::kNoCanvas;
            if (MakeCanvas(scene, timeline)) {
                EnsureDefaultBackground(scene);
                r = AddSingleTrack(scene, p, kPictureScript);
                if (r == 0) {
                    FinishTracks(scene, timeline);
                    return Code(load_result::kContentReplaced);
                }
            }
        }
        // The picture cannot be shown: the next one takes its place in the list.
        scene.DeleteItemsAndTracks();
        scene.canvas.reset();
        // Erasing moves the next picture to this same index, so currentFrame need not change. If
        // the last of three fails at frame 2, lastFrame becomes 1 and the check below goes back to
        // firstFrame.
        scene.pictureList.erase(scene.pictureList.begin() + timeline.currentFrame);
        timeline.lastFrame = static_cast<int32_t>(scene.pictureList.size()) - 1;
        if (scene.pictureList.empty()) {
            return Code(r);
        }
        if (timeline.currentFrame > timeline.lastFrame) {
            timeline.currentFrame = timeline.firstFrame;
        }
    }
}

LoadOutcome LoadSingleMediaSteps(const fs::path& path, std::string_view kind,
                                 TimelineState& timeline, Scene& scene,
                                 const LoadSettings& settings) {
    if (!HasDisplayModes(settings)) {
        return NoScreen();
    }
    timeline.speed = 60.0;
    timeline.msPerFrame = kSingleMediaMsPerFrame;
    scene.canvas.reset();
    scene.DeleteItemsAndTracks();

    timeline.colourBits = settings.desktopBits;
    scene.SyncContext(timeline);
    const std::string name = path.string();
    auto object = BuildFileObject(scene.context, name, kind);
    if (object->LoadResult() != 0) {
        return Code(load_result::kNoScreen);
    }
    timeline.contentWidth = object->ContentWidth();
    timeline.contentHeight = object->ContentHeight();
    // A medium with neither width nor height still gets a canvas, of 1 by 1.
    if (timeline.contentWidth <= 0 && timeline.contentHeight <= 0) {
        timeline.contentWidth = 1;
        timeline.contentHeight = 1;
    }
    // The length is taken while `object` still owns the medium; the push_back below empties it.
    // Any kind but "avi" is read as a sound, and a missing movie or sound counts as length 0.
    int32_t length = kind == "avi" ? (object->Movie() ? object->Movie()->Length() : 0)
                                   : (object->Sound() ? object->Sound()->Length() : 0);
    scene.items.push_back(std::move(object));

    int r = load_result::kNoCanvas;
    if (MakeCanvas(scene, timeline)) {
        EnsureDefaultBackground(scene);
        // A length of 10000 gives 10000 / 16 + 1 = 626 frames, and 100 gives 7.25, cut to 7.
        // Length 0 still leaves one frame.
        timeline.lastFrame = static_cast<int32_t>(std::trunc(length / timeline.msPerFrame + 1));
        scene.SyncContext(timeline);
        r = AddSingleTrack(scene, name, SingleMediaScript(timeline.lastFrame));
        if (r == 0) {
            FinishTracks(scene, timeline);
            timeline.oneFramePerTick = false;
            // Frame 1 is where the script shows the medium; its key at frame 0 hides it.
            timeline.firstFrame = 1;
            // The medium opens at its first frame whatever the previous one showed.
            timeline.currentFrame = 1;
            return Code(timeline.lastFrame == -1 ? load_result::kNoScreen : load_result::kLoaded);
        }
    }
    // Reached when the canvas or the track could not be made: the object already added is taken
    // out again, so no half-built scene remains.
    scene.DeleteItemsAndTracks();
    scene.canvas.reset();
    return Code(r);
}

// A platform failure (memory, above all) while a picture or a single medium loads unloads the
// scene and ends the program, after its message.
template <typename Steps>
LoadOutcome Guarded(Scene& scene, Steps steps) {
    // The steps may throw with the scene partly built, so all they could have filled is emptied.
    // With the picture list cleared as well, a later ShowPicture returns 20 at once.
    try {
        return steps();
    } catch (const std::exception& error) {
        scene.DeleteItemsAndTracks();
        scene.canvas.reset();
        scene.background.reset();
        scene.pictureList.clear();
        LoadOutcome outcome;
        outcome.code = load_result::kNoScreen;
        outcome.message = error.what();
        outcome.fatal = base::Fatal{package::kPlatformErrorExitCode, error.what()};
        return outcome;
    }
}

}  // namespace

LoadOutcome ShowPicture(TimelineState& timeline, Scene& scene, const LoadSettings& settings) {
    return Guarded(scene, [&] { return ShowPictureSteps(timeline, scene, settings); });
}

LoadOutcome LoadSingleMedia(const fs::path& path, std::string_view kind, TimelineState& timeline,
                            Scene& scene, const LoadSettings& settings) {
    return Guarded(scene,
                   [&] { return LoadSingleMediaSteps(path, kind, timeline, scene, settings); });
}

}  // namespace velmora::loader
