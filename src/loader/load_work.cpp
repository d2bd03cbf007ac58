#include "loader/load_work.h"

#include <new>
#include <string>
#include <unordered_map>

#include "base/path.h"
#include "loader/media_file_loaders.h"
#include "loader/working_copy.h"
#include "package/environment_section.h"
#include "package/table_sections.h"
#include "package/work_package.h"

namespace velmora::loader {
namespace fs = std::filesystem;

namespace {

// The exit code of a platform failure while a Work loads.
constexpr int kPlatformErrorExitCode = package::kPlatformErrorExitCode;

void AddMessage(LoadOutcome& outcome, const std::string& message) {
    if (message.empty()) {
        return;
    }
    if (!outcome.message.empty()) {
        outcome.message += "\n";
    }
    outcome.message += message;
}

// A condition that must end the program once the load returns; the first one is kept.
void KeepFatal(LoadOutcome& outcome, std::optional<base::Fatal> fatal) {
    if (fatal && !outcome.fatal) {
        outcome.fatal = std::move(fatal);
    }
}

void CopyEnvironment(const package::EnvironmentSection& environment, TimelineState& timeline,
                     Scene& scene) {
    const package::AppliedEnvironment& applied = environment.applied;
    timeline.lastFrame = applied.lastFrame;
    timeline.msPerFrame = applied.msPerFrame;
    timeline.speed = applied.speed;
    timeline.oneFramePerTick = applied.oneFramePerTick;
    timeline.contentWidth = applied.contentWidth;
    timeline.contentHeight = applied.contentHeight;
    timeline.colourBits = applied.colourBits;
    scene.work.authoredWidth = applied.authoredMode.width;
    scene.work.authoredHeight = applied.authoredMode.height;
    scene.work.authoredBits = applied.authoredMode.bits;
    scene.SyncContext(timeline);
}

// A load the platform failed: the program ends with the platform's exit code once the load
// returns, and nothing else the load said stands.
LoadOutcome PlatformFailure(std::string message) {
    LoadOutcome outcome;
    outcome.code = load_result::kNoScreen;
    outcome.message = message;
    outcome.fatal = base::Fatal{kPlatformErrorExitCode, std::move(message)};
    return outcome;
}

// Deletes the cursor's record; false when the table kept it. A pass starts again after each
// deletion, so a record that stayed would be met, and deleted in vain, for ever.
bool DeleteCurrentRecord(package::TableFileRecordset& table) {
    const int32_t before = table.RecordCount();
    table.Delete();
    return table.RecordCount() < before;
}

// Reads the environment record into the timeline and the scene; false (the outcome says why) when
// the Work cannot be shown.
bool OpenEnvironment(package::EnvironmentSection& environment, const fs::path& tableFile,
                     TimelineState& timeline, Scene& scene, LoadOutcome& outcome) {
    if (auto fatal = environment.Open(tableFile)) {
        outcome.code = load_result::kNoScreen;
        outcome.message = fatal->message;
        outcome.fatal = std::move(fatal);
        return false;
    }
    CopyEnvironment(environment, timeline, scene);
    return true;
}

// The load from the table file on: steps 2 to 18. Table file exceptions pass to the caller.
LoadOutcome LoadTables(const fs::path& shownPath, const fs::path& tableFile,
                       TimelineState& timeline, Scene& scene, const LoadSettings& settings) {
    LoadOutcome outcome;

    package::EnvironmentSection environment(*settings.modes, true);
    environment.scaleToMode = 1;
    if (!OpenEnvironment(environment, tableFile, timeline, scene, outcome)) {
        return outcome;
    }

    auto objects = std::make_unique<package::ObjectTableSection>();
    KeepFatal(outcome, objects->Open(tableFile));
    {
        // Opened here for what the open does to the table (its records renumbered); the track
        // pass reads it afresh, so this cursor, and the table data it keeps in memory, go at once
        // instead of staying beside the objects' pictures.
        package::WorldTableSection world;
        KeepFatal(outcome, world.Open(tableFile));
    }

    // The environment again: the record may have changed meanwhile.
    if (!OpenEnvironment(environment, tableFile, timeline, scene, outcome)) {
        return outcome;
    }

    scene.canvas.reset();
    auto canvas = std::make_unique<render::CSurface>();
    if (canvas->CreateBlank(timeline.contentWidth, timeline.contentHeight, timeline.colourBits) !=
            0 ||
        canvas->result != 0) {
        outcome.code = load_result::kNoScreen;
        return outcome;
    }
    scene.canvas = std::move(canvas);
    scene.items.clear();

    // A Work whose object table had to be made, or whose records cannot be located, cannot be
    // shown; it is refused with a reason instead of ending the program.
    if (objects->openResult != package::kTableFound) {
        outcome.code = load_result::kWorkNotLoadable;
        AddMessage(
            outcome,
            shownPath.string() +
                (objects->openResult == package::kNoRecordLocated
                     ? "\nオブジェクト テーブルのレコードを読み取れないため、この作品を開けません。"
                     : "\nオブジェクト テーブルがないため、この作品を開けません。"));
        return outcome;
    }

    // Objects: an object that cannot be built loses its record, and the pass starts again.
    objects->MoveFirst();
    while (!objects->IsEOF()) {
        auto object = std::make_unique<scene::CSceneObject>(scene.context);
        int32_t built =
            object->LoadFromRecord(objects->id, objects->objectName, objects->objectData,
                                   objects->kind, objects->otherData);
        // What the object needs it holds itself: a large record's bytes (an embedded movie, say)
        // need not stay in memory beside it until the next record is read.
        package::Bytes().swap(objects->objectData);
        if (built != 0) {
            if (!DeleteCurrentRecord(*objects)) {
                return PlatformFailure("cannot delete the record of an object");
            }
            objects->MoveFirst();
            object.reset();
            while (!scene.items.empty()) {
                scene.items.pop_back();
            }
            continue;
        }
        scene.items.push_back(std::move(object));
        objects->MoveNext();
    }

    // The background walks the object table itself, through a cursor of its own; the object pass's
    // cursor (and the table data it keeps in memory) can go first.
    objects.reset();
    if (!scene.background) {
        auto background = std::make_unique<scene::CBackgroundObject>(scene.context);
        background->CreateFromWork(tableFile, timeline.colourBits);
        AddMessage(outcome, background->fileError);
        scene.background = std::move(background);
    }

    while (!scene.tracks.empty()) {
        scene.tracks.pop_back();
    }

    // Tracks: a record naming no object loses its record, and the pass starts again. A failure
    // here keeps the tracks made so far.
    try {
        // The world table is read afresh: the object pass may have moved it in the file, and a
        // section opened before that must not see the bytes it buffered then. Opening it again
        // renumbers it once more.
        auto world = std::make_unique<package::WorldTableSection>();
        KeepFatal(outcome, world->Open(tableFile));
        // The first item of each name, found at once: a walk of the item list per record would
        // make a Work of many objects load in a time that grows with their square.
        std::unordered_map<std::string, scene::CSceneObject*> itemsByName;
        for (const auto& item : scene.items)
            itemsByName.emplace(item->Name(), item.get());
        world->MoveFirst();
        while (!world->IsEOF()) {
            const auto found = itemsByName.find(world->objectName);
            scene::CSceneObject* item = found != itemsByName.end() ? found->second : nullptr;
            if (item == nullptr) {
                // As any failure of this pass: the tracks made so far stay.
                if (!DeleteCurrentRecord(*world)) {
                    AddMessage(outcome, "cannot delete a world record");
                    break;
                }
                while (!scene.tracks.empty()) {
                    scene.tracks.pop_back();
                }
                world->MoveFirst();
                continue;
            }
            auto track = std::make_unique<scene::CKeyTrack>(scene.context);
            scene::WorldObjectRecord record;
            record.id = world->id;
            record.eventName = world->eventName;
            record.objectName = world->objectName;
            record.positionText = world->position;
            record.scriptText = world->program1;
            record.program2 = world->program2;
            track->Load(record, item);
            scene.tracks.push_back(std::move(track));
            world->MoveNext();
        }
    } catch (const package::NoCurrentRecord&) {
        AddMessage(outcome, std::string(package::kNoCurrentRecordText));
    } catch (const std::exception& error) {
        AddMessage(outcome, error.what());
    }

    scene.work.author = environment.author;
    scene.work.appInfo = environment.applicationInfo;
    scene.work.displayMode = environment.displayMode;
    FinishTracks(scene, timeline);
    timeline.currentFrame = 1;
    outcome.code = load_result::kLoaded;
    return outcome;
}

bool IsPackage(const fs::path& path) {
    std::string extension = base::FoldAsciiLower(path.extension().string());
    return extension == ".scr" || extension == ".spv";
}

}  // namespace

LoadOutcome LoadWork(const fs::path& path, TimelineState& timeline, Scene& scene,
                     const LoadSettings& settings) {
    LoadOutcome outcome;
    scene.work = WorkInfo{};
    fs::path tableFile;
    std::optional<WorkingCopy> copy;
    // The package's cache, locked against other processes until this load is done with it.
    std::shared_ptr<package::CacheHold> cacheHold;
    if (IsPackage(path)) {
        auto prepared = package::PrepareTableFile(path, settings.package);
        if (!prepared) {
            outcome.code = load_result::kNoScreen;
            outcome.message = prepared.error().message;
            outcome.fatal = std::move(prepared).error();
            return outcome;
        }
        const auto& table = *prepared;
        if (table.code == package::kPackageMissing) {
            outcome.code = load_result::kPackageMissing;
            return outcome;
        }
        tableFile = table.tableFile;
        scene.work.tableFile = tableFile;
        scene.work.extracted = table.extracted;
        cacheHold = table.hold;
        cacheHold->DiscardUnlessKept();
    } else {
        // The user's own table file: everything the load writes goes to a private copy.
        std::error_code error;
        if (!fs::is_regular_file(path, error)) {
            outcome.code = load_result::kPackageMissing;
            return outcome;
        }
        auto made = WorkingCopy::Make(path);
        if (!made) {
            outcome.code = load_result::kWorkNotLoadable;
            outcome.message = made.error().message;
            return outcome;
        }
        copy.emplace(std::move(made).value());
        tableFile = copy->Path();
        scene.work.tableFile = path;
    }

    timeline.firstFrame = 1;
    if (!HasDisplayModes(settings)) {
        outcome.code = load_result::kNoScreen;
        outcome.message = kNoScreenInformationMessage;
        return outcome;
    }

    std::error_code absoluteError;
    scene.context.paths.besideFolder = fs::absolute(path, absoluteError).parent_path();
    try {
        LoadOutcome loaded = LoadTables(path, tableFile, timeline, scene, settings);
        // Objects the budget refused lost their records in the cache as broken ones do, but
        // they are not broken: such a cache is not kept, and the next open extracts afresh.
        const bool contentRefused =
            scene.context.budget != nullptr && scene.context.budget->Refusals() > 0;
        if (cacheHold && loaded.Loaded() && !contentRefused) {
            cacheHold->KeepCurrent();
        }
        return loaded;
    } catch (const package::TableFileError& error) {
        // A damaged Work fails its own load; the program goes on. Failures of the file system
        // itself end it, as a platform error does.
        using Reason = package::TableFileError::Reason;
        if (error.reason() == Reason::NotTableFile || error.reason() == Reason::Corrupt) {
            outcome.code = load_result::kWorkNotLoadable;
            outcome.message = path.string() + "\n" + error.what();
            return outcome;
        }
        return PlatformFailure(error.what());
    } catch (const package::NoCurrentRecord&) {
        return PlatformFailure(std::string(package::kNoCurrentRecordText));
    } catch (const std::bad_alloc&) {
        return PlatformFailure("メモリが不足しています。");
    } catch (const std::exception& error) {
        // What the standard library itself may raise below (a length or a path it refuses).
        return PlatformFailure(error.what());
    }
}

}  // namespace velmora::loader
