#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::render {

// The installed families to ask fontconfig for, best first, for a face name stored in a Work
// (UTF-8). The usual Japanese Windows faces, written in full-width or ASCII letters, map to the
// IPA fonts and then to Noto CJK; any other name is asked for as it is, followed by the Gothic or
// Mincho family that its pitch-and-family byte suggests.
std::vector<std::string> FontFamiliesFor(std::string_view faceName, uint8_t pitchAndFamily);

// The face name folded for comparison: full-width ASCII to ASCII, ASCII to lower case, spaces
// (ASCII and ideographic) removed.
std::string FoldFaceName(std::string_view faceName);

}  // namespace velmora::render
