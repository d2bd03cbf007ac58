/*
 * Turns the argument list into one CommandLineInfo in a single pass from left to right, and
 * supplies the help and version texts. State carried from one argument to the next, such as a
 * pending print or the values still due after "-pt", decides whether an argument is read as a
 * switch, a printer or a file.
 */
#include "app/command_line.h"

namespace velmora::app {

namespace {

// On this desktop '/' begins a path, so only '-' begins a switch; a lone "-" is a file name.
bool IsSwitch(const QString& argument) {
    return argument.size() >= 2 && argument.startsWith('-');
}

}  // namespace

CommandLineInfo ParseCommandLine(const QStringList& arguments) {
    CommandLineInfo info;
    bool printNext = false;
    int printerArgumentsLeft = 0;
    bool switchesEnded = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Tested before the pending states, so it also works after a print switch: "-p -- -x.sav"
        // prints "-x.sav".
        if (!switchesEnded && argument == "--") {
            switchesEnded = true;
            continue;
        }
        // The count runs 2, 1, 0: in "-pt laser a.sav" the printer is taken at 2 and the file at
        // 1.
        if (printerArgumentsLeft == 2) {
            info.printerName = argument;
            printerArgumentsLeft = 1;
            continue;
        }
        // Right after a print switch the argument is the file even if it starts with '-'.
        if (printerArgumentsLeft == 1 || printNext || switchesEnded || !IsSwitch(argument)) {
            if (info.fileName.isEmpty()) {
                info.fileName = argument;
                // Replaces the default action only, so "-p a.sav" stays FilePrint.
                if (info.action == CommandLineInfo::Action::FileNew) {
                    info.action = CommandLineInfo::Action::FileOpen;
                }
            }
            printerArgumentsLeft = 0;
            printNext = false;
            continue;
        }
        // "-p" and "--p" alike.
        const QString name = argument.mid(argument.startsWith("--") ? 2 : 1).toLower();
        if (name == "p") {
            info.action = CommandLineInfo::Action::FilePrint;
            printNext = true;
        } else if (name == "pt") {
            info.action = CommandLineInfo::Action::FilePrintTo;
            printerArgumentsLeft = 2;
        } else if (name == "dde") {
            info.action = CommandLineInfo::Action::FileDde;
        } else if (name == "embedding" || name == "automation") {
            info.showSplash = false;
        } else if (name == "unregister" || name == "unregserver") {
            info.action = CommandLineInfo::Action::AppUnregister;
        } else if (name == "help" || name == "h" || name == "?") {
            info.action = CommandLineInfo::Action::PrintHelp;
            // Ends the parse at once, so later arguments cannot replace the action.
            return info;
        } else if (name == "version") {
            info.action = CommandLineInfo::Action::PrintVersion;
            return info;
        } else {
            info.error = argument;
        }
    }
    const bool printing = info.action == CommandLineInfo::Action::FilePrint ||
                          info.action == CommandLineInfo::Action::FilePrintTo;
    // A print without a file reports the last argument: "-p" alone gives "-p", and "-pt laser"
    // gives "laser".
    if (printing && info.fileName.isEmpty()) {
        info.error = arguments.value(arguments.size() - 1);
    }
    if (printing) {
        info.showSplash = false;
    }
    return info;
}

QString CommandLineHelpText() {
    return QStringLiteral(
        "Usage: velmora [FILE]\n"
        "Plays a screen-saver Work (.scr, .sav, .spv), a picture slideshow, a movie or a sound.\n"
        "A file given while the player runs is shown by the running player.\n"
        "\n"
        "  -p FILE             print the first frame of FILE and end\n"
        "  -pt PRINTER FILE    print it to PRINTER (a name ending in .pdf prints to that file)\n"
        "  -Embedding          start without the splash window\n"
        "  --screensaver ...   play Works as a screen saver (--screensaver --help tells more)\n"
        "  --install-screensaver\n"
        "                      add the player to the screen savers of ~/.xscreensaver\n"
        "  --help              print this text and end\n"
        "  --version           print the version and end\n");
}

QString VersionText() {
    return QStringLiteral("velmora " VELMORA_VERSION "\n");
}

}  // namespace velmora::app
