#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::package {

// The display mode text of the environment record: "横%d, 縦%d, 色ビット%d" (cp932), optionally
// followed by ", OScreenMode横%d, 縦%d, 色ビット%d" naming the mode the Work was authored in.
std::string DisplayModeText(int32_t width, int32_t height, int32_t bits);
std::string AuthoredModeSuffix(int32_t width, int32_t height, int32_t bits);

struct DisplayModeNumbers {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;
};
// Reads the integer after the first "横", "縦" and "色ビット" of `text`; a missing marker reads 0.
// Width and height are given as written (no swap).
DisplayModeNumbers ReadDisplayModeText(std::string_view text);

}  // namespace velmora::package
