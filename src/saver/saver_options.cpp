/*
 * Turns the command line of a screen saver run into a SaverOptions. ParseSaverOptions walks the
 * arguments once, storing plain options as it meets them but only noting the window switches; the
 * window is chosen after the last argument, so the order of those switches does not matter. The
 * first argument it cannot use ends the parse with a message in `error`, before any window has
 * been chosen, so a caller has to test that field before opening one.
 */
#include "saver/saver_options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace velmora::app::screensaver {

namespace {

// "--root" and "-root" are the same switch.
std::string_view SwitchName(std::string_view argument) {
    // Only one dash is cut, so the names compared below all carry a single one. A bare "--" is too
    // short for this and ends as an unknown option.
    if (argument.size() > 2 && argument.substr(0, 2) == "--") {
        return argument.substr(1);
    }
    return argument;
}

}  // namespace

bool ParseWindowId(const std::string& text, unsigned long& id) {
    // strtoul skips leading blanks and accepts a sign, which would turn "-1" into a huge id;
    // asking for a digit first rules out both.
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return false;
    }
    // With base 0 strtoul would read "010" as octal 8; choosing the base here makes it 10.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    errno = 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, hex ? 16 : 10);
    // "12ab" stops at 'a' and a lone "0x", read as decimal, at 'x', so `*end` rejects both. An
    // overflow shows only in errno, hence the reset above. `id` keeps its old value on failure.
    if (errno != 0 || end == text.c_str() || *end != '\0' || value == 0) {
        return false;
    }
    id = value;
    return true;
}

SaverOptions ParseSaverOptions(const std::vector<std::string>& arguments, const char* saverWindow) {
    SaverOptions options;
    bool root = false;
    bool ownWindow = false;
    bool idGiven = false;
    unsigned long id = 0;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const std::string_view name = SwitchName(argument);
        const bool hasValue = i + 1 < arguments.size();
        if (name == "-root") {
            root = true;
        } else if (name == "-window") {
            ownWindow = true;
        } else if (name == "-window-id") {
            if (!hasValue || !ParseWindowId(arguments[i + 1], id)) {
                options.error = "-window-id needs a window id (0x hex or decimal)";
                return options;
            }
            idGiven = true;
            ++i;
        } else if (name == "-display") {
            if (!hasValue) {
                options.error = "-display needs a display name";
                return options;
            }
            // The next argument is the value even if it begins with a dash; stepping `i` keeps it
            // from being read as a switch.
            options.displayName = arguments[++i];
        } else if (name == "-fps") {
            options.showFps = true;
        } else if (name == "-sound") {
            options.sound = true;
        } else if (name == "-dir") {
            if (!hasValue) {
                options.error = "--dir needs a folder";
                return options;
            }
            if (!options.works.empty()) {
                options.error = "more than one Work or folder: " + arguments[i + 1];
                return options;
            }
            options.works = arguments[++i];
        } else if (name == "-help" || name == "-h") {
            options.help = true;
        } else if (!argument.empty() && argument.front() == '-') {
            options.error = "unknown option " + argument;
            return options;
        } else if (options.works.empty()) {
            options.works = argument;
        } else {
            options.error = "more than one Work or folder: " + argument;
            return options;
        }
    }

    using Kind = platform::X11WindowRequest::Kind;
    unsigned long saverId = 0;
    const bool saverWindowGiven = saverWindow != nullptr && ParseWindowId(saverWindow, saverId);
    // With "-root" and a saver window of 0x1c, the third branch is taken and the run draws into
    // window 28, not the root.
    if (idGiven) {
        options.window.kind = Kind::Foreign;
        options.window.windowId = id;
    } else if (ownWindow) {
        options.window.kind = Kind::Own;
    } else if (saverWindowGiven) {
        options.window.kind = Kind::Foreign;
        options.window.windowId = saverId;
    } else if (root) {
        options.window.kind = Kind::Root;
    } else {
        options.window.kind = Kind::Own;
    }
    return options;
}

const char* SaverUsage() {
    return "usage: velmora --screensaver [-root | -window | -window-id ID] [-display NAME]\n"
           "                            [-fps] [-sound] [--dir FOLDER | WORK]\n"
           "Plays a Work, or the Works of a folder in random order, as an X screen saver.\n"
           "Without a Work or folder the Works of the folder in the settings are played,\n"
           "else those of ~/.local/share/velmora/works.\n"
           "       velmora --install-screensaver\n"
           "Adds Velmora to the programs of ~/.xscreensaver.\n";
}

}  // namespace velmora::app::screensaver
