// The display-mode text of the environment record ("横%d, 縦%d, 色ビット%d", optionally with the
// authored mode after it), read from arbitrary bytes.

#include <cstdint>

#include "fuzz_support.h"
#include "package/display_mode_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velmora::package::DisplayModeNumbers mode = velmora::package::ReadDisplayModeText(text);
    // What was read must read back the same once written out again.
    const std::string again = velmora::package::DisplayModeText(mode.width, mode.height, mode.bits);
    const velmora::package::DisplayModeNumbers reread =
        velmora::package::ReadDisplayModeText(again);
    if (reread.width != mode.width || reread.height != mode.height || reread.bits != mode.bits) {
        velmora::fuzz::CheckFailed("the mode read does not read back the same");
    }
    return 0;
}
