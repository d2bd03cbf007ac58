#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/expected.h"

namespace velmora::app::screensaver {

// The command the saver daemon runs for Velmora; "-root" makes it take the daemon's window.
inline constexpr std::string_view kSaverCommand = "velmora --screensaver -root";

// The text of a ~/.xscreensaver with `command` listed in its "programs:" resource. The resource
// is a run of lines joined by a trailing backslash, one program per line ending in "\n\". The
// entry goes in as the first line of the list; every other byte stays as it was. A list that
// already names the command (also a disabled "- ..." entry: the user switched it off) is left
// alone, and so is the whole text. A file without the resource gets one at its end.
std::string AddProgramsEntry(const std::string& text, std::string_view command);

enum class ProgramsEntry { Added, AlreadyListed };

// Lists Velmora in `file` (normally ~/.xscreensaver), creating the file when it is missing. The
// new text replaces the old one in a single rename, keeping the file's permissions. Whether the
// entry was added, or why the file cannot be read or written.
base::Expected<ProgramsEntry> InstallProgramsEntry(const std::filesystem::path& file);

}  // namespace velmora::app::screensaver
