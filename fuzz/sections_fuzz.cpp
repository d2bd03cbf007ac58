// The sections of a Work on arbitrary table-file bytes and display-mode lists: the environment
// (its texts read, the display mode chosen among the display's modes and written back, the
// values applied), then the object and world tables opened and renumbered, then walked.
//
// Input: one byte (bits 0-3 the number of display modes, bit 4 scale to the chosen mode), five
// bytes per mode (width and height as 16 bits, colour bits), then the table file's bytes.
// Checks: the applied values are usable (a positive canvas, a positive finite frame time), and
// opening the environment a second time comes to the same choice.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "fuzz_support.h"
#include "package/environment_section.h"
#include "package/table_sections.h"
#include "render/display_mode_list.h"

namespace {

namespace p = velmora::package;

void Walk(p::TableFileRecordset& table) {
    try {
        table.MoveFirst();
    } catch (const p::NoCurrentRecord&) {
        return;
    }
    for (int32_t steps = 0; !table.IsEOF(); ++steps) {
        if (steps > table.RecordCount()) {
            velmora::fuzz::CheckFailed("the cursor must reach the end after record-count moves");
        }
        table.MoveNext();
    }
}

struct Choice {
    bool made = false;
    p::AppliedEnvironment applied;
};

Choice OpenEnvironment(const std::filesystem::path& file,
                       const velmora::render::DisplayModeList& modes, bool scale) {
    Choice choice;
    p::EnvironmentSection environment(modes, true);
    environment.scaleToMode = scale ? 1 : 0;
    if (environment.Open(file)) {
        return choice;  // no display mode at all
    }
    choice.made = true;
    choice.applied = environment.applied;
    return choice;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::FuzzInput input(data, size);
    const uint8_t control = input.TakeByte();
    std::vector<velmora::render::DisplayMode> reported;
    for (int i = 0; i < (control & 15); ++i) {
        velmora::render::DisplayMode mode;
        mode.width = 1 + input.TakeUint16() % 4096;
        mode.height = 1 + input.TakeUint16() % 4096;
        mode.bits = input.TakeByte();
        reported.push_back(mode);
    }
    const velmora::render::DisplayModeList modes(reported);
    const bool scale = (control & 16) != 0;
    const auto fileBytes = input.Rest();
    const std::filesystem::path file = velmora::fuzz::ScratchFolder() / "sections.sav";
    if (!velmora::fuzz::WriteScratchFile(file, fileBytes)) {
        return 0;
    }

    try {
        const Choice first = OpenEnvironment(file, modes, scale);
        if (first.made) {
            const p::AppliedEnvironment& a = first.applied;
            if (a.contentWidth <= 0 || a.contentHeight <= 0 || !(a.msPerFrame > 0) ||
                !std::isfinite(a.msPerFrame)) {
                velmora::fuzz::CheckFailed("the applied canvas or frame time is unusable");
            }
            const Choice second = OpenEnvironment(file, modes, scale);
            if (!second.made || second.applied.contentWidth != a.contentWidth ||
                second.applied.contentHeight != a.contentHeight ||
                second.applied.colourBits != a.colourBits) {
                velmora::fuzz::CheckFailed("the choice written back is the choice read again");
            }
        }
        p::ObjectTableSection objects;
        objects.Open(file);
        Walk(objects);
        p::WorldTableSection world;
        world.Open(file);
        Walk(world);
    } catch (const p::TableFileError&) {
    } catch (const p::NoCurrentRecord&) {
    }
    return 0;
}
