#pragma once

namespace velmora::platform {
class SettingsStore;
}

namespace velmora::app::screensaver {

// "velmora --screensaver ..." and "velmora --install-screensaver": both run before any Qt
// application object exists, and without one.
bool IsScreenSaverCommand(int argc, char** argv);

// Runs the command and gives the process's exit code. `settings` (may be null) names the
// default folder of Works.
int RunScreenSaverCommand(int argc, char** argv, const platform::SettingsStore* settings);

// The setting that names the folder of Works a screen saver plays when none is given.
inline constexpr const char* kScreenSaverFolderSetting = "ScreenSaverFolder";

}  // namespace velmora::app::screensaver
