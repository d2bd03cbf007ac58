#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::package {

// Two strings of an executable's version information, read straight from a PE32 or PE32+ file:
// resource directory -> RT_VERSION -> VS_VERSIONINFO -> StringFileInfo -> the language block.
// The values are converted from UTF-16LE to cp932.
struct VersionStrings {
    std::optional<std::string> fileDescription;
    std::optional<std::string> productName;
};

inline constexpr std::string_view kJapaneseUnicodeBlock = "041104b0";

// Nothing when the file is not a PE file, has no version information or is cut short anywhere
// on the way to it.
std::optional<VersionStrings> ReadVersionStrings(
    const std::filesystem::path& path, std::string_view languageBlock = kJapaneseUnicodeBlock);

// True when the executable at `path` is a screen saver made by the authoring tool: its
// FileDescription is one of the two descriptions and its ProductName is the product name.
bool IsWorkPackage(const std::filesystem::path& path);

// The strings that mark such a screen saver (cp932).
inline constexpr std::string_view kProjectDescription = "Project Screen Saver Application";
inline constexpr std::string_view kScreenSaverDescription = "Quillon Screen Saver Application";
// "Screen Saver  ｱﾌﾟﾘｹｰｼｮﾝ": two spaces, then half-width katakana.
inline constexpr std::string_view kScreenSaverProductName =
    "Screen Saver  \xB1\xCC\xDF\xD8\xB9\xB0\xBC\xAE\xDD";

}  // namespace velmora::package
