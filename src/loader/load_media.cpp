/*
 * Sets up what a load needs, the temporary-file list and the budget for decoded content, and then
 * hands the file to the loader of its kind.
 */
#include "loader/load_media.h"

#include "base/temp_file_list.h"
#include "loader/load_work.h"
#include "loader/media_file_loaders.h"

namespace velmora::loader {

LoadOutcome LoadMedia(MediaKind kind, const std::filesystem::path& path, TimelineState& timeline,
                      Scene& scene, const LoadSettings& settings) {
    // The temporary-file list is opened by the first load of the run.
    base::OpenProcessTempFileList();
    scene.BeginBudget(settings.memoryBudgetBytes != 0 ? settings.memoryBudgetBytes
                                                      : base::MemoryBudget::DefaultLimit());
    switch (kind) {
        case MediaKind::Work:
            return LoadWork(path, timeline, scene, settings);
        case MediaKind::Picture:
            return LoadPictureFolder(path, timeline, scene, settings);
        case MediaKind::Movie:
            // "avi" names the movie kind, not the file's extension: an .mp4 opened as a movie goes
            // this way too, as an .mp3 goes with "wav" below.
            return LoadSingleMedia(path, "avi", timeline, scene, settings);
        case MediaKind::Sound:
            return LoadSingleMedia(path, "wav", timeline, scene, settings);
        // Leaves the switch for the result below, where nothing in the scene has changed but its
        // budget.
        case MediaKind::None:
            break;
    }
    LoadOutcome outcome;
    outcome.code = load_result::kNothingToLoad;
    return outcome;
}

}  // namespace velmora::loader
