// A whole Work from arbitrary table-file bytes (a .sav) opened by the headless player as a user
// would open it: sections, objects of every kind, background, tracks bound to their key scripts;
// then the first frames played. Everything the other targets reach one by one, together, as the
// loader wires it.
//
// Input: the .sav file's bytes. Checks: the user's file is only read.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>

#include "base/temp_file_list.h"
#include "fuzz_support.h"
#include "package/work_writer.h"
#include "player/headless_player.h"
#include "silent_media.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::SilentMedia();
    velmora::fuzz::ScratchFolder();
    // The user's setting of the per-Work budget, small: content of more than a few megabytes is
    // refused, as the setting asks, and each input stays quick.
    setenv("VELMORA_MEMORY_BUDGET_MB", "16", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path& scratch = velmora::fuzz::ScratchFolder();
    const fs::path work = scratch / "user" / "work.sav";
    std::error_code error;
    fs::create_directories(work.parent_path(), error);
    if (!velmora::fuzz::WriteScratchFile(work, {data, size})) {
        return 0;
    }
    {
        velmora::player::HeadlessPlayer::Options options;
        options.time = 1700000000;
        options.package.programPath = "/usr/bin/velmora";
        options.package.workFolder = scratch;
        options.package.threads = 1;
        // Small displays: every Work's canvas is one of these sizes (at each depth), so each frame
        // clears and draws a few thousand pixels, not the two million of a large screen.
        options.modes = {{160, 120, 16}, {160, 120, 24}, {160, 120, 32},
                         {320, 240, 16}, {320, 240, 24}, {320, 240, 32}};
        velmora::player::HeadlessPlayer player(options, velmora::fuzz::SilentMedia());
        if (player.Open(work.string()).opened) {
            int result = 0;
            for (int32_t frame = 2; frame <= 5 && result == 0; ++frame) {
                player.StepTo(frame, result);
            }
        }
    }
    // The end of the run: its temporary copies go.
    velmora::base::ProcessTempFileList().PurgeTempFiles();
    const auto after = velmora::package::ReadFileBytes(work);
    if (!after || !std::equal(after->begin(), after->end(), data, data + size)) {
        velmora::fuzz::CheckFailed("the user's .sav is never written");
    }
    return 0;
}
