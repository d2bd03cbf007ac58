#pragma once

#include "player/presentation_layout.h"

#include <string>
#include <vector>

#include "platform/linux/x11_window_target.h"

namespace velmora::app::screensaver {

// How the screen saver was asked to run. The window switches follow the conventions of X screen
// saver programs: "-window-id ID" (hex with 0x, or decimal) draws into that window and wins over
// everything else; "-root" draws into the window named by $XSCREENSAVER_WINDOW when it is set
// (the saver daemon's window for each monitor) and into the root window otherwise; "-window"
// opens an ordinary window. Without a switch the program draws into $XSCREENSAVER_WINDOW when it
// is set (a saver that passes only that) and opens an ordinary window otherwise. Every switch is
// also accepted with two dashes.
struct SaverOptions {
    platform::X11WindowRequest window;
    std::string displayName;  // "-display NAME"; empty means $DISPLAY
    bool showFps = false;     // "-fps": the measured frame rate in a corner
    bool sound = false;       // "-sound": silent without it
    // A Work to play, or a folder whose Works are played in random order ("--dir FOLDER", or
    // the one argument that is not a switch). Empty: the folder from the settings.
    std::string works;
    bool help = false;
    // From the settings: how the canvas is enlarged into the window.
    player::ScreenScaling scaling = player::ScreenScaling::Nearest;
    std::string error;  // non-empty: the command line cannot be used (the message says why)
};

// `arguments` are the ones after "--screensaver"; `saverWindow` is $XSCREENSAVER_WINDOW or null.
SaverOptions ParseSaverOptions(const std::vector<std::string>& arguments, const char* saverWindow);

// A window id as screen saver programs are given one: "0x" hex or decimal, not zero.
bool ParseWindowId(const std::string& text, unsigned long& id);

// The usage text printed for "-help" and after an unusable command line.
const char* SaverUsage();

}  // namespace velmora::app::screensaver
