/*
 * Runs the two screen saver commands from start to exit code. One adds an entry to ~/.xscreensaver
 * and returns; the other installs the stop handlers, merges arguments, environment and settings
 * into one SaverOptions, and hands it to PlayScreenSaver, which returns when the run is over.
 * RunScreenSaverCommand reads argv[1] unchecked, so it may be called only after
 * IsScreenSaverCommand has returned true.
 */
#include "saver/screensaver_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/temp_file_list.h"
#include "platform/settings_store.h"
#include "player/stored_settings.h"
#include "saver/saver_options.h"
#include "saver/saver_player.h"
#include "saver/stop_signal.h"
#include "saver/work_playlist.h"
#include "saver/xscreensaver_programs.h"

namespace velmora::app::screensaver {

namespace {

int InstallScreenSaver() {
    const char* home = std::getenv("HOME");
    // A relative HOME is refused as well, since the path would then depend on the working
    // directory.
    if (home == nullptr || home[0] != '/') {
        std::fprintf(stderr, "velmora: HOME is not set, so ~/.xscreensaver cannot be found\n");
        return 1;
    }
    const std::filesystem::path file = std::filesystem::path(home) / ".xscreensaver";
    const auto installed = InstallProgramsEntry(file);
    if (!installed) {
        std::fprintf(stderr, "velmora: %s\n", installed.error().c_str());
        return 1;
    }
    std::printf(*installed == ProgramsEntry::Added
                    ? "Velmora is now in the screen savers of %s\n"
                    : "Velmora is already in the screen savers of %s\n",
                file.c_str());
    return 0;
}

}  // namespace

bool IsScreenSaverCommand(int argc, char** argv) {
    return argc > 1 && (std::strcmp(argv[1], "--screensaver") == 0 ||
                        std::strcmp(argv[1], "--install-screensaver") == 0);
}

int RunScreenSaverCommand(int argc, char** argv, const platform::SettingsStore* settings) {
    if (std::strcmp(argv[1], "--install-screensaver") == 0) {
        if (argc > 2) {
            std::fprintf(stderr, "velmora: --install-screensaver takes no arguments\n");
            return 1;
        }
        return InstallScreenSaver();
    }
    // As early as possible: a saver daemon may end the program while it is still starting.
    if (!InstallStopSignals()) {
        std::fprintf(stderr,
                     "velmora: no thread can be started to end a slow stop; a stop waits for the "
                     "Work being loaded\n");
    }
    base::PurgeLeftoverTempFiles();
    // IsScreenSaverCommand guarantees argc of at least 2, so with no further arguments this range
    // is empty.
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    SaverOptions options = ParseSaverOptions(arguments, std::getenv("XSCREENSAVER_WINDOW"));
    if (settings != nullptr) {
        options.scaling = player::ScreenScalingFromSetting(
            settings->ReadInt(player::setting::kSection, player::setting::kFullScreenScaling));
    }
    // Help is tested before the error: "-help -bogus" prints the usage to stdout and gives 0. In
    // "-bogus -help" the parse stops before it sees the help switch, so that gives 1.
    if (options.help) {
        std::fputs(SaverUsage(), stdout);
        return 0;
    }
    if (!options.error.empty()) {
        std::fprintf(stderr, "velmora: %s\n%s", options.error.c_str(), SaverUsage());
        return 1;
    }
    std::filesystem::path works = options.works;
    // The settings' folder counts only when the command line named nothing. Without settings, or
    // without that entry, DefaultWorksFolder gets an empty string and tries the environment.
    if (works.empty()) {
        std::string folder;
        if (settings != nullptr) {
            folder = settings->ReadString(player::setting::kSection, kScreenSaverFolderSetting)
                         .value_or("");
        }
        works = DefaultWorksFolder(folder);
    }
    const int code = PlayScreenSaver(options, works, FindDemoWork());
    // Reached only when playing returns by itself; if the grace period after a stop runs out
    // first, the thread in stop_signal.cpp cleans up and ends the process instead.
    base::ProcessTempFileList().PurgeTempFiles();
    return code;
}

}  // namespace velmora::app::screensaver
