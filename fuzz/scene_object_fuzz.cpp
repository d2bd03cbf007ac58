// Scene objects from object-record values: any kind word with any settings text and any data
// ("圧縮データ" data, package and RIFF wrappers, stored paths, picture files, CONG sequences,
// text and clock data), and backgrounds from their kind and data; then a frame of each drawn.
//
// Input: one byte choosing the kind, the settings text, the separator "\xff\xfe", then the data.

#include <array>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "package/work_words.h"
#include "render/surface.h"
#include "scene/background_object.h"
#include "scene/scene_context.h"
#include "scene/scene_object.h"
#include "silent_media.h"

namespace {

namespace p = velmora::package;
namespace s = velmora::scene;

constexpr std::array<std::string_view, 16> kKinds = {
    "bmp",
    ".JPG",
    "gif",
    "png",
    "wav",
    "avi",
    "mpg",
    "mov",
    p::kTextKind,
    p::kClockKind,
    p::kSequenceKind,
    p::kBackgroundColourKind,
    p::kBackgroundPictureKind,
    p::kBackgroundMovieKind,
    p::kBackgroundScreenSaverKind,
    "unknown",
};

constexpr uint64_t kBudgetBytes = 16ull << 20;

const s::SceneContext& Context() {
    static const s::SceneContext context = [] {
        s::SceneContext made;
        made.contentWidth = 64;
        made.contentHeight = 48;
        made.lastFrame = 100;
        made.now = [] { return int64_t{1700000000}; };
        // Stored paths are looked for in the scratch folder only, never on the machine.
        made.paths.useWineDrives = false;
        made.paths.besideFolder = velmora::fuzz::ScratchFolder();
        made.media = &velmora::fuzz::SilentMedia();
        // A Work's content counts against its budget; this one is small, so that a damaged record
        // that inflates to megabytes of pixels (a text in a huge font) is refused at once instead
        // of drawn, and each input stays quick.
        static velmora::base::MemoryBudget budget(kBudgetBytes);
        made.budget = &budget;
        return made;
    }();
    return context;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::SilentMedia();
    velmora::fuzz::ScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::FuzzInput input(data, size);
    const std::string_view kind = kKinds[input.TakeByte() % kKinds.size()];
    const std::string_view settings = velmora::fuzz::AsText(input.TakePart());
    const auto bytes = input.Rest();

    velmora::render::CSurface canvas;
    if (canvas.CreateBlank(64, 48, 32) != 0) {
        return 0;
    }
    if (s::CBackgroundObject::BackgroundKindOf(kind) >= 0) {
        s::CBackgroundObject background(Context());
        background.CreateFromData(kind, bytes);
        for (int32_t frame : {1, 2, 50}) {
            background.DrawFrame(frame, canvas, 0, 0, 1.0);
        }
        return 0;
    }
    s::CSceneObject object(Context());
    if (object.LoadFromRecord(7, "object", bytes, kind, settings) != s::object_result::kLoaded) {
        return 0;
    }
    object.ContentWidth();
    object.ContentHeight();
    const velmora::render::Rect all{0, 0, 64, 48};
    for (velmora::render::CSurface* content :
         {static_cast<velmora::render::CSurface*>(object.Picture()),
          static_cast<velmora::render::CSurface*>(object.Text())}) {
        if (content) {
            content->DrawSurface(canvas, all, {0, 0, content->Width(), content->Height()},
                                 object.BlackTransparent() != 0);
        }
    }
    if (object.Clock()) {
        object.Clock()->Refresh(1700000000);
        object.Clock()->Refresh(1700003601);
    }
    if (object.Sequence()) {
        for (int32_t i = 0; i < object.Sequence()->Count() && i < 4; ++i) {
            object.Sequence()->Draw(canvas, all, all, false, 0.5f, i, 0, 0);
        }
    }
    return 0;
}
